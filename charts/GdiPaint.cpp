/*
 * Implements pixel-exact drawing on a QPainter. Thin lines are walked pixel by pixel so their end
 * point is left out. Boxes are built from solid fills, and text is placed by its top-left corner
 * using the font's metrics. Ellipses and polygons set a 1-pixel pen and the brush between save and
 * restore, so the caller's painter state is as before afterwards.
 */
#include "GdiPaint.h"

#include <QFontMetrics>
#include <QPolygon>
#include <cstdlib>

namespace gdi {

void Line(QPainter& p, QPoint a, QPoint b)
{
    if (p.pen().style() == Qt::NoPen)
        return;
    // Wide pens draw the whole segment, b included; the flat cap keeps the stroke from reaching
    // past either end.
    if (p.pen().width() > 1) {
        QPen pen = p.pen();
        pen.setCapStyle(Qt::FlatCap);
        p.save();
        p.setPen(pen);
        p.drawLine(a, b);
        p.restore();
        return;
    }
    // Bresenham, stopping before b.
    const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    if (dx == 0 && dy == 0)
        return;
    // Axis-parallel lines in one call.
    const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    // For example, (0,0) to (5,0) draws x 0..4 in one call.
    if (dy == 0) {
        p.drawLine(a.x(), a.y(), b.x() - sx, a.y());
        return;
    }
    if (dx == 0) {
        p.drawLine(a.x(), a.y(), a.x(), b.y() - sy);
        return;
    }
    QPolygon points;
    // A walk that leaves out b visits exactly max(dx, dy) pixels.
    points.reserve(std::max(dx, dy));
    ForEachLinePixel(a, b, [&](int x, int y) { points.append(QPoint(x, y)); });
    p.drawPoints(points);
}

void FillRect(QPainter& p, int l, int t, int r, int b, COLORREF c)
{
    if (r > l && b > t)
        p.fillRect(QRect(l, t, r - l, b - t), ToQColor(c));
}

void Rectangle(QPainter& p, int l, int t, int r, int b, COLORREF pen, COLORREF brush)
{
    // Boxes under 2 pixels wide or high have no inside, so they are filled wholly in the pen
    // colour.
    if (r - l < 2 || b - t < 2) {
        FillRect(p, l, t, r, b, pen);
        return;
    }
    // With l = 0 and r = 4, the inside spans x 1..2 and the edges lie at x 0 and 3.
    FillRect(p, l + 1, t + 1, r - 1, b - 1, brush);
    FillRect(p, l, t, r, t + 1, pen);
    FillRect(p, l, b - 1, r, b, pen);
    FillRect(p, l, t, l + 1, b, pen);
    FillRect(p, r - 1, t, r, b, pen);
}

void Ellipse(QPainter& p, int l, int t, int r, int b, COLORREF pen, COLORREF brush)
{
    p.save();
    p.setPen(QPen(ToQColor(pen), 1));
    p.setBrush(ToQColor(brush));
    // Width and height are one less because a 1-pixel outline reaches one pixel past the
    // rectangle; the ellipse then fits [l, r) x [t, b).
    p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    p.restore();
}

void Polygon(QPainter& p, const QPoint* pts, int n, COLORREF pen, COLORREF brush)
{
    p.save();
    p.setPen(QPen(ToQColor(pen), 1));
    p.setBrush(ToQColor(brush));
    p.drawPolygon(pts, n);
    p.restore();
}

void TextOut(QPainter& p, int x, int y, const QString& text)
{
    const QFontMetrics fm(p.font(), p.device());
    // In opaque background mode the text's box, as wide as its advance and as high as the font, is
    // filled first.
    if (p.backgroundMode() == Qt::OpaqueMode)
        p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), p.background());
    // drawText places the baseline, so the ascent is added to put the top of the text at y.
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

void TextOutUp(QPainter& p, int x, int y, const QString& text)
{
    p.save();
    p.translate(x, y);
    p.rotate(-90);
    TextOut(p, 0, 0, text);
    p.restore();
}

QSize TextExtent(const QPainter& p, const QString& text)
{
    const QFontMetrics fm(p.font(), p.device());
    return QSize(fm.horizontalAdvance(text), fm.height());
}

} // namespace gdi
