#pragma once
// Drawing as the hand-drawn panels were designed for: integer device
// pixels, lines that leave out their end point, rectangles and ellipses whose
// box excludes its right and bottom edges, text placed by its top-left
// corner. All on a QPainter without antialiasing.

#include "GdiTypes.h"

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <cstdlib>

namespace gdi {

// Calls plot(x, y) for each pixel of the aliased line from a to b, b left
// out (Bresenham's walk).
template <typename Plot>
void ForEachLinePixel(QPoint a, QPoint b, Plot&& plot)
{
    int x = a.x(), y = a.y();
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    while (x != b.x() || y != b.y()) {
        plot(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// A 1-pixel line from a to b without b (any slope). Wider pens draw the
// whole segment with flat ends.
void Line(QPainter& p, QPoint a, QPoint b);
inline void Line(QPainter& p, int x1, int y1, int x2, int y2) { Line(p, QPoint(x1, y1), QPoint(x2, y2)); }

// Solid fill of [l, r) x [t, b).
void FillRect(QPainter& p, int l, int t, int r, int b, COLORREF c);

// Box [l, r) x [t, b): outline in the pen's colour, inside in the brush's.
void Rectangle(QPainter& p, int l, int t, int r, int b, COLORREF pen, COLORREF brush);
void Ellipse(QPainter& p, int l, int t, int r, int b, COLORREF pen, COLORREF brush);
// Filled polygon with a 1-pixel outline.
void Polygon(QPainter& p, const QPoint* pts, int n, COLORREF pen, COLORREF brush);

// Text with its top-left corner at (x, y), in the painter's font and pen.
void TextOut(QPainter& p, int x, int y, const QString& text);
// Text turned 90 degrees, running upwards from (x, y); its top faces left.
void TextOutUp(QPainter& p, int x, int y, const QString& text);
// Width and height of the text in the painter's font.
QSize TextExtent(const QPainter& p, const QString& text);

} // namespace gdi
