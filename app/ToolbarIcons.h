#pragma once
// The images of the toolbar, the menus and the windows, drawn in code at any
// size (44 × 44 is the toolbar's size). Images are known by their resource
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

// Whether an image id is one of ours.
bool HasToolbarImage(int imageId);
