#pragma once
// The images of the toolbar, the menus and the windows, drawn in code at any
// size (44 × 44 is the toolbar's size, 16 × 16 the menu bitmaps'). Images are known by their resource
// ids: 128 the program, 132 new, 133 set as standard, 134 open, 136 print,
// 138 save, 139 measure standard, 140 measure sample, 141 delete, 142 add to
// the standard database, 179 tolerances, 182 standard database, 187
// instrument, 188 0% calibration, 189 haze calibration.

#include <QIcon>
#include <QPixmap>

// The image drawn at size × size device pixels; an unknown id gives a
// transparent image.
QPixmap PaintToolbarImage(int imageId, int size);

// The image as an icon for the toolbar (44 and 88 pixels) and menus (16, 32).
QIcon ToolbarIcon(int imageId);

// The menu bitmaps, ids 236 to 247: 236 0% calibration, 237 standard
// database, 238 delete, 239 add to the standard database, 240 new,
// 241 tolerances, 242 set as standard, 243 open, 244 print, 245 save,
// 246 measure, 247 haze calibration. An unknown id gives a transparent image.
QPixmap PaintMenuBitmap(int bitmapId, int size);
// The bitmap as a menu item's icon (16 and 32 pixels).
QIcon MenuBitmapIcon(int bitmapId);
