#pragma once
// Fonts of the hand-drawn panels and charts, given as the drawing code names
// them (face, cell height in pixels, weight 0..1000, escapement in tenths of
// a degree). "宋体" and an empty face resolve to the screen's CJK font.

#include <QFont>
#include <QString>

QFont ScreenFont(const QString& face, int pixelHeight, int weight = 400, bool underline = false);
// The family that stands for "宋体" on screen.
QString ScreenCjkFamily();
