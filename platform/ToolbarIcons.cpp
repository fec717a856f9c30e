/*
 * Draws toolbar images and menu bitmaps in code with QPainter instead of loading image files. Each
 * picture is a function that draws on a fixed grid, 44 units for the toolbar and 16 for menus, and
 * it is found by an integer id in one of two static tables. paintOn makes a transparent square
 * pixmap, scales the painter from the grid to the requested pixel size and calls the function.
 * ToolbarIcon and MenuBitmapIcon put several sizes of each picture into a QIcon, each with a
 * greyed copy for the disabled state, and keep the result in a function-static cache per id.
 */
#include "ToolbarIcons.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

// Every image is drawn on a 44 × 44 grid and scaled.
constexpr qreal kGrid = 44.0;

const QColor kOutline(0x2E, 0x3A, 0x46);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kPaperShade(0xE4, 0xEA, 0xF1);
const QColor kBlue(0x2F, 0x7F, 0xE0);
const QColor kBlueDark(0x1F, 0x5F, 0xB0);
const QColor kGreen(0x22, 0xA6, 0x5A);
const QColor kRed(0xE0, 0x44, 0x4A);
const QColor kAmber(0xF4, 0xB4, 0x1E);
const QColor kAmberDark(0xD8, 0x92, 0x0A);
const QColor kGrey(0x8A, 0x95, 0xA5);
const QColor kGreyLight(0xC9, 0xD1, 0xDB);
const QColor kTeal(0x1C, 0xA3, 0xA8);

// The width is in grid units and scales with the painter: the default 1.6 becomes 3.2 px at size
// 88, where the scale is 88/44 = 2. Round joins and caps keep corners soft when scaled down.
QPen outlinePen(qreal width = 1.6)
{
    QPen pen(kOutline, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A round badge with a white plus, bottom right.
void plusBadge(QPainter& p, QPointF centre, qreal r, const QColor& colour)
{
    // The white rim separates the badge from the shape beneath it. Each arm of the plus reaches
    // 0.52·r from the centre, so with r = 8.5 it spans 4.42 units on each side.
    p.setPen(QPen(kPaper, 1.6));
    p.setBrush(colour);
    p.drawEllipse(centre, r, r);
    QPen white(kPaper, 2.6);
    white.setCapStyle(Qt::RoundCap);
    p.setPen(white);
    const qreal a = r * 0.52;
    p.drawLine(QPointF(centre.x() - a, centre.y()), QPointF(centre.x() + a, centre.y()));
    p.drawLine(QPointF(centre.x(), centre.y() - a), QPointF(centre.x(), centre.y() + a));
}

// Ten points alternate between the outer and inner radius, one every 36° (π/5). The first angle,
// −π/2, puts the first tip straight up, because y grows downward. For example, i = 1 is an inner
// point at −54°.
QPainterPath starPath(QPointF c, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2) ? inner : outer;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void star(QPainter& p, QPointF c, qreal outer)
{
    // The inner radius is 0.45 of the outer one, and the rim is a darker shade of the fill.
    p.setPen(QPen(kAmberDark.darker(115), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kAmber);
    p.drawPath(starPath(c, outer, outer * 0.45));
}

// A page with a folded corner.
void page(QPainter& p, const QRectF& r, qreal fold)
{
    // The outline cuts the top-right corner diagonally by fold units. The shaded triangle is drawn
    // after it, so it lies over the cut corner.
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(kPaper);
    p.drawPath(path);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.setBrush(kPaperShade);
    p.drawPath(corner);
}

// Every second line ends 4 units short. With top 17, step 5.5 and count 3, the lines lie at y 17,
// 22.5 and 28 and end at right, right−4 and right.
void textLines(QPainter& p, qreal left, qreal right, qreal top, int count, qreal step,
               const QColor& colour = kGreyLight)
{
    p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right - (i % 2) * 4, top + i * step));
}

// A database cylinder of three discs.
void cylinder(QPainter& p, qreal left, qreal top, qreal width, qreal height)
{
    // The cap height is 0.32 of the width, and the body runs from the middle of the top cap to the
    // middle of the bottom cap. For width 28, top 5 and height 34: capH is 8.96, bodyTop is 9.48
    // and bodyBottom is 34.52.
    const qreal capH = width * 0.32;
    const qreal bodyTop = top + capH / 2;
    const qreal bodyBottom = top + height - capH / 2;
    QLinearGradient g(left, 0, left + width, 0);
    g.setColorAt(0, kBlueDark);
    g.setColorAt(0.45, kBlue);
    g.setColorAt(1, kBlueDark);
    QPainterPath body;
    body.moveTo(left, bodyTop);
    body.lineTo(left, bodyBottom);
    // Starts at 180° (the left end) and sweeps 180° through the bottom of the ellipse to its right
    // end, which rounds the base.
    body.arcTo(QRectF(left, bodyBottom - capH / 2, width, capH), 180, 180);
    body.lineTo(left + width, bodyTop);
    body.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(g);
    p.drawPath(body);
    // Bands between the discs.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.4));
    // The body is split into thirds, and a pale band is drawn at the 1/3 and 2/3 marks.
    const qreal third = (bodyBottom - bodyTop) / 3;
    for (int i = 1; i <= 2; ++i) {
        const qreal y = bodyTop + i * third;
        // drawArc takes angles in 1/16 degree. The arc runs from 200° to 340°, which is only the
        // lower front of each band's ellipse, so it curves like a disc seen from above.
        p.drawArc(QRectF(left + 1, y - capH / 2, width - 2, capH), 200 * 16, 140 * 16);
    }
    // Top cap.
    p.setPen(outlinePen());
    p.setBrush(QColor(0x8F, 0xC1, 0xF5));
    // The cap is drawn last so that its full ellipse covers the flat top edge of the body.
    p.drawEllipse(QRectF(left, top, width, capH));
}

void paintNew(QPainter& p)
{
    // The page occupies the left side and leaves the bottom-right free for the badge, which
    // overlaps it.
    page(p, QRectF(8, 4, 25, 34), 8);
    textLines(p, 12.5, 26, 17, 3, 5.5);
    plusBadge(p, QPointF(32, 32), 8.5, kGreen);
}

void paintOpen(QPainter& p)
{
    // Back of the folder with its tab.
    QPainterPath back;
    back.moveTo(4, 11);
    back.lineTo(15, 11);
    back.lineTo(18.5, 14.5);
    back.lineTo(36, 14.5);
    back.lineTo(36, 37);
    back.lineTo(4, 37);
    back.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(kAmberDark);
    // Layers are painted back to front: folder back, then the sheet, then the front flap, which
    // hides the lower part of the sheet.
    p.drawPath(back);
    // A sheet inside.
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 9, 22, 18));
    textLines(p, 12, 27, 14, 2, 5);
    // Front flap, opened towards the viewer.
    QPainterPath front;
    front.moveTo(4, 37);
    front.lineTo(10, 20);
    // The flap's top edge runs past the folder back (41 against 36), so the flap appears tilted
    // towards the viewer.
    front.lineTo(41, 20);
    front.lineTo(35, 37);
    front.closeSubpath();
    QLinearGradient g(0, 20, 0, 37);
    g.setColorAt(0, QColor(0xFB, 0xD5, 0x6B));
    g.setColorAt(1, kAmber);
    p.setPen(outlinePen());
    p.setBrush(g);
    p.drawPath(front);
}

void paintSave(QPainter& p)
{
    QPainterPath body;
    body.moveTo(6, 9);
    body.quadTo(6, 6, 9, 6);
    body.lineTo(32, 6);
    body.lineTo(38, 12);
    body.lineTo(38, 35);
    body.quadTo(38, 38, 35, 38);
    body.lineTo(9, 38);
    body.quadTo(6, 38, 6, 35);
    body.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(kBlue);
    p.drawPath(body);
    // Metal shutter with its window.
    p.setBrush(kGreyLight);
    // The shutter starts at the top edge of the body, y 6, so it sits flush with it.
    p.drawRect(QRectF(12, 6, 17, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    // With no pen, the small window is a plain dark fill inside the shutter.
    p.drawRect(QRectF(22.5, 8.5, 4, 6));
    // Label.
    p.setPen(outlinePen(1.2));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(11, 23, 22, 15), 1.5, 1.5);
    textLines(p, 14, 30, 28, 2, 5);
}

void paintPrint(QPainter& p)
{
    // Paper going in.
    p.setPen(outlinePen());
    p.setBrush(kPaper);
    // The incoming sheet is drawn before the body, so the body covers its lower edge.
    p.drawRect(QRectF(12, 5, 20, 13));
    // Body.
    QLinearGradient g(0, 15, 0, 32);
    g.setColorAt(0, QColor(0xA9, 0xB3, 0xC1));
    g.setColorAt(1, QColor(0x74, 0x80, 0x91));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4, 15, 36, 17), 3, 3);
    // Status light.
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(34.5, 20.5), 1.8, 1.8);
    // Paper coming out.
    p.setPen(outlinePen());
    p.setBrush(kPaper);
    // The outgoing sheet is drawn after the body, so it lies in front of it.
    p.drawRect(QRectF(11, 26, 22, 14));
    textLines(p, 14, 30, 31, 2, 4.5, kBlue);
}

void paintInstrument(QPainter& p)
{
    QLinearGradient g(0, 10, 0, 36);
    g.setColorAt(0, QColor(0xF4, 0xF6, 0xF9));
    g.setColorAt(1, kGreyLight);
    p.setPen(outlinePen());
    p.setBrush(g);
    // A vertical gradient, light at the top and grey at the bottom, shades the case.
    p.drawRoundedRect(QRectF(4, 10, 36, 26), 4, 4);
    // Display.
    p.setBrush(QColor(0x1B, 0x26, 0x31));
    p.drawRoundedRect(QRectF(8, 14.5, 17, 12), 1.5, 1.5);
    // Two short bright strokes on the dark display stand for its readout.
    p.setPen(QPen(QColor(0x5E, 0xE0, 0x9A), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 18.5), QPointF(20, 18.5));
    p.drawLine(QPointF(11, 22.5), QPointF(17, 22.5));
    // Keys.
    p.setPen(outlinePen(1.2));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(32, 20.5), 4, 4);
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(28, 28, 8, 3.5), 1.5, 1.5);
    // Feet.
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    // The feet are drawn at y 36, just below the case, which ends at 10 + 26 = 36.
    p.drawRect(QRectF(8, 36, 5, 2.5));
    p.drawRect(QRectF(31, 36, 5, 2.5));
}

void paintBlackCalibration(QPainter& p)
{
    // The light centre sits up and to the left of the square's middle, giving a lit corner.
    QRadialGradient g(QPointF(18, 16), 26);
    g.setColorAt(0, QColor(0x4A, 0x55, 0x63));
    g.setColorAt(1, QColor(0x10, 0x15, 0x1B));
    p.setPen(outlinePen());
    p.setBrush(g);
    p.drawRoundedRect(QRectF(5, 5, 34, 34), 6, 6);
    // The pixel size is in grid units, so the "0%" text scales with the image. QFont substitutes
    // another family when this one is not installed.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(kPaper);
    p.drawText(QRectF(5, 5, 34, 34), Qt::AlignCenter, QStringLiteral("0%"));
}

void paintHazeCalibration(QPainter& p)
{
    // A white reference plate under a light beam.
    QRadialGradient g(QPointF(20, 24), 20);
    g.setColorAt(0, kPaper);
    g.setColorAt(1, QColor(0xDD, 0xE6, 0xF0));
    p.setPen(outlinePen());
    p.setBrush(g);
    p.drawEllipse(QPointF(22, 25), 15, 15);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kBlue, 2.2));
    p.drawEllipse(QPointF(22, 25), 9.5, 9.5);
    p.setPen(QPen(QColor(0x8F, 0xC1, 0xF5), 1.6, Qt::DotLine, Qt::RoundCap));
    p.drawEllipse(QPointF(22, 25), 5, 5);
    // Rays.
    p.setPen(QPen(kAmberDark, 2.0, Qt::SolidLine, Qt::RoundCap));
    // Three short rays fan down towards the plate from above it.
    p.drawLine(QPointF(22, 2.5), QPointF(22, 7.5));
    p.drawLine(QPointF(8.5, 7), QPointF(11.5, 10.5));
    p.drawLine(QPointF(35.5, 7), QPointF(32.5, 10.5));
}

// A target of red and white rings, outer radius r.
void target(QPainter& p, QPointF c, qreal r, const QPen& outline)
{
    p.setPen(outline);
    p.setBrush(kRed);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    // Discs are drawn from the outside in, white, red and white, over a red base. With r = 16 the
    // radii are 11.04, 6.56 and 2.56.
    const qreal rings[] = {0.69, 0.41, 0.16};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i % 2 ? kRed : kPaper);
        p.drawEllipse(c, r * rings[i], r * rings[i]);
    }
}

void paintTolerance(QPainter& p)
{
    // The target is placed up and to the left, so the badge at (33.5, 33.5) overlaps its lower
    // right.
    target(p, QPointF(20, 22), 16, outlinePen());
    // Plus-minus badge.
    p.setPen(QPen(kPaper, 1.6));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(33.5, 33.5), 8, 8);
    QPen white(kPaper, 2.2);
    white.setCapStyle(Qt::RoundCap);
    p.setPen(white);
    // A plus (the first two lines) above a minus (the third line) forms the ± sign.
    p.drawLine(QPointF(29.5, 31.5), QPointF(37.5, 31.5));
    p.drawLine(QPointF(33.5, 27.8), QPointF(33.5, 35.2));
    p.drawLine(QPointF(29.5, 38.2), QPointF(37.5, 38.2));
}

void paintStdDatabase(QPainter& p)
{
    // This cylinder fills most of the grid, with no badge beside it.
    cylinder(p, 8, 5, 28, 34);
}

void paintAddToDatabase(QPainter& p)
{
    // A slightly smaller cylinder, shifted left, leaves room for the plus badge at the bottom
    // right.
    cylinder(p, 5, 4, 26, 32);
    plusBadge(p, QPointF(32, 32), 8.5, kGreen);
}

void paintDelete(QPainter& p)
{
    // Bin.
    QPainterPath bin;
    // The bin tapers from 24 units wide at the top to 19 at the bottom.
    bin.moveTo(10, 13);
    bin.lineTo(34, 13);
    bin.lineTo(31.5, 39);
    bin.lineTo(12.5, 39);
    bin.closeSubpath();
    QLinearGradient g(10, 0, 34, 0);
    g.setColorAt(0, QColor(0xF0, 0x6A, 0x6F));
    g.setColorAt(1, QColor(0xC8, 0x33, 0x3A));
    p.setPen(outlinePen());
    p.setBrush(g);
    p.drawPath(bin);
    p.setPen(QPen(QColor(255, 255, 255, 190), 1.8, Qt::SolidLine, Qt::RoundCap));
    // The outer ribs lean inwards by 0.6 units to follow the tapering sides.
    p.drawLine(QPointF(17, 18), QPointF(17.6, 34));
    p.drawLine(QPointF(22, 18), QPointF(22, 34));
    p.drawLine(QPointF(27, 18), QPointF(26.4, 34));
    // Lid and handle.
    p.setPen(outlinePen());
    p.setBrush(kRed.darker(110));
    // The lid is drawn after the bin and overlaps its top edge at y 13.
    p.drawRoundedRect(QRectF(7, 8.5, 30, 4.5), 1.5, 1.5);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(17, 4.5, 10, 4), 1.5, 1.5);
}

// A colour swatch: a square of three colour bands.
void swatch(QPainter& p, const QRectF& r, const QColor& a, const QColor& b)
{
    // A diagonal gradient runs from a at the top-left corner to b at the bottom-right corner.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.setPen(outlinePen());
    p.setBrush(g);
    p.drawRoundedRect(r, 3, 3);
}

void paintSetStandard(QPainter& p)
{
    swatch(p, QRectF(5, 9, 26, 26), QColor(0x7E, 0xC8, 0xF7), kBlueDark);
    // The star overlaps the swatch's lower right.
    star(p, QPointF(31, 30), 11);
}

// The measuring head with its beam on a swatch.
void measureHead(QPainter& p)
{
    // Beam.
    QPainterPath beam;
    // The beam is drawn before the head, so the head covers its narrow top. Its alpha falls from
    // 230 to 60 downward, so it fades out towards the swatch.
    beam.moveTo(17, 14);
    beam.lineTo(27, 14);
    beam.lineTo(33, 30);
    beam.lineTo(11, 30);
    beam.closeSubpath();
    QLinearGradient bg(0, 14, 0, 30);
    bg.setColorAt(0, QColor(0xFF, 0xE6, 0x7A, 230));
    bg.setColorAt(1, QColor(0xFF, 0xE6, 0x7A, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(beam);
    // Head.
    QLinearGradient hg(12, 0, 32, 0);
    hg.setColorAt(0, QColor(0x3B, 0x48, 0x57));
    hg.setColorAt(0.5, QColor(0x5A, 0x69, 0x7B));
    hg.setColorAt(1, QColor(0x3B, 0x48, 0x57));
    QPainterPath head;
    head.moveTo(12, 3);
    head.lineTo(32, 3);
    head.lineTo(32, 10);
    // The head's lower corners are bevelled down to the beam's width, from x 17 to 27.
    head.lineTo(27, 15);
    head.lineTo(17, 15);
    head.lineTo(12, 10);
    head.closeSubpath();
    p.setPen(outlinePen(1.3));
    p.setBrush(hg);
    p.drawPath(head);
}

void paintMeasureStandard(QPainter& p)
{
    measureHead(p);
    // The swatch starts at y 29, just above the beam's foot at y 30, so the beam appears to land
    // on it.
    swatch(p, QRectF(6, 29, 32, 12), QColor(0xF9, 0xD3, 0x6A), kAmberDark);
    // The small star is centred on the swatch, which is drawn first.
    star(p, QPointF(22, 35), 5.2);
}

void paintMeasureSample(QPainter& p)
{
    measureHead(p);
    swatch(p, QRectF(6, 29, 32, 12), QColor(0x6F, 0xD8, 0xD2), kTeal);
    p.setPen(QPen(kPaper, 1.8, Qt::SolidLine, Qt::RoundCap));
    // A white stroke across the swatch marks the sample, where the standard shows a star.
    p.drawLine(QPointF(12, 35), QPointF(32, 35));
}

void paintProgram(QPainter& p)
{
    // Three overlapping colour discs under a haze veil.
    p.setPen(Qt::NoPen);
    // Alpha 210 lets the overlapping discs show through one another.
    p.setBrush(QColor(0xE0, 0x44, 0x4A, 210));
    p.drawEllipse(QPointF(16, 17), 11, 11);
    p.setBrush(QColor(0x22, 0xA6, 0x5A, 210));
    p.drawEllipse(QPointF(28, 17), 11, 11);
    p.setBrush(QColor(0x2F, 0x7F, 0xE0, 210));
    p.drawEllipse(QPointF(22, 27), 11, 11);
    // A faint white veil of radius 19 covers all three discs. The outline at 19.5 is drawn just
    // outside it.
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(22, 22), 19, 19);
    p.setBrush(Qt::NoBrush);
    p.setPen(outlinePen(1.4));
    p.drawEllipse(QPointF(22, 22), 19.5, 19.5);
}

using Painter = void (*)(QPainter&);

// Maps each toolbar image id to the function that draws it. The table is built once, on the first
// call.
const QHash<int, Painter>& painters()
{
    static const QHash<int, Painter> table = {
        {128, paintProgram},          {132, paintNew},
        {133, paintSetStandard},      {134, paintOpen},
        {136, paintPrint},            {138, paintSave},
        {139, paintMeasureStandard},  {140, paintMeasureSample},
        {141, paintDelete},           {142, paintAddToDatabase},
        {179, paintTolerance},        {182, paintStdDatabase},
        {187, paintInstrument},       {188, paintBlackCalibration},
        {189, paintHazeCalibration},
    };
    return table;
}

// --- menu bitmaps ---------------------------------------------------------------
// Drawn on a 16 × 16 grid: fewer, bolder shapes than the toolbar's, legible
// at the size of a menu's check area.

constexpr qreal kMenuGrid = 16.0;

// With a default width of 1.0 on the 16-unit grid, the line is 1 px at size 16 and 2 px at size
// 32.
QPen menuPen(qreal width = 1.0)
{
    QPen pen(kOutline, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Flat caps end the arms exactly at ±2 units, inside the disc of radius 3.6.
void menuPlus(QPainter& p, QPointF c, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 3.6, 3.6);
    QPen white(kPaper, 1.4);
    white.setCapStyle(Qt::FlatCap);
    p.setPen(white);
    p.drawLine(QPointF(c.x() - 2, c.y()), QPointF(c.x() + 2, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 2), QPointF(c.x(), c.y() + 2));
}

void menuCylinder(QPainter& p, qreal left, qreal width)
{
    p.setPen(menuPen());
    p.setBrush(kBlue);
    // The x radius follows the width (width 10 gives about 4.17), which rounds the body's top and
    // bottom into near-elliptic ends.
    p.drawRoundedRect(QRectF(left, 3, width, 11), width / 2.4, 2.2);
    p.setBrush(QColor(0x8F, 0xC1, 0xF5));
    // The top ellipse is drawn over the body, so it reads as the lid of the cylinder.
    p.drawEllipse(QRectF(left, 1.5, width, 4));
    p.setPen(QPen(QColor(255, 255, 255, 170), 0.9));
    p.drawLine(QPointF(left + 1.5, 8.5), QPointF(left + width - 1.5, 8.5));
}

void menuNew(QPainter& p)
{
    p.setPen(menuPen());
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 1.5, 8.5, 12));
    p.setPen(QPen(kGreyLight, 1.0));
    p.drawLine(QPointF(4.5, 5), QPointF(9, 5));
    p.drawLine(QPointF(4.5, 7.5), QPointF(8, 7.5));
    // The badge overlaps the page's bottom-right corner, as in the toolbar image.
    menuPlus(p, QPointF(11.8, 11.8), kGreen);
}

void menuOpen(QPainter& p)
{
    p.setPen(menuPen());
    p.setBrush(kAmberDark);
    p.drawRect(QRectF(1.5, 3.5, 11, 10));
    p.setBrush(kAmber);
    QPainterPath flap;
    flap.moveTo(1.5, 13.5);
    flap.lineTo(4, 7);
    flap.lineTo(15, 7);
    flap.lineTo(12.5, 13.5);
    flap.closeSubpath();
    // The flap is drawn over the back rectangle and reaches past it to x 15, so it appears open.
    p.drawPath(flap);
}

void menuSave(QPainter& p)
{
    p.setPen(menuPen());
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2, 2, 12, 12), 1.2, 1.2);
    p.setBrush(kGreyLight);
    p.drawRect(QRectF(4.5, 2, 6, 4));
    p.setBrush(kPaper);
    // The label covers the body's lower half, and the shutter sits at its top edge.
    p.drawRect(QRectF(4, 8.5, 8, 5.5));
}

void menuPrint(QPainter& p)
{
    p.setPen(menuPen());
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 4));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(1.5, 5, 13, 6.5), 1.2, 1.2);
    p.setBrush(kPaper);
    // The output sheet is drawn last, overlapping the lower part of the body.
    p.drawRect(QRectF(4, 9, 8, 5.5));
}

void menuBlackCalibration(QPainter& p)
{
    p.setPen(menuPen());
    p.setBrush(QColor(0x1B, 0x22, 0x2B));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    p.setPen(QPen(kPaper, 1.5));
    p.setBrush(Qt::NoBrush);
    // The ellipse is taller than it is wide (2.6 by 3.8), so it reads as a "0".
    p.drawEllipse(QPointF(8, 8), 2.6, 3.8);
}

void menuHazeCalibration(QPainter& p)
{
    p.setPen(menuPen());
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(8, 9.5), 5.5, 5.5);
    p.setPen(QPen(kBlue, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 9.5), 2.8, 2.8);
    p.setPen(QPen(kAmberDark, 1.3, Qt::SolidLine, Qt::RoundCap));
    // Three short rays sit above the plate, as in the toolbar version.
    p.drawLine(QPointF(8, 0.8), QPointF(8, 2.6));
    p.drawLine(QPointF(2.2, 2.6), QPointF(3.4, 3.8));
    p.drawLine(QPointF(13.8, 2.6), QPointF(12.6, 3.8));
}

void menuTolerance(QPainter& p)
{
    // This reuses the toolbar target with the thinner menu pen, scaled to a radius of 6.5.
    target(p, QPointF(8, 8), 6.5, menuPen());
}

void menuStdDatabase(QPainter& p)
{
    // The cylinder is 10 units wide, centred on the 16-unit grid (3 + 10 + 3).
    menuCylinder(p, 3, 10);
}

void menuAddToDatabase(QPainter& p)
{
    // This cylinder is narrower and moved left, so the plus at (11.8, 11.8) overlaps only its
    // corner.
    menuCylinder(p, 1.5, 9.5);
    menuPlus(p, QPointF(11.8, 11.8), kGreen);
}

void menuDelete(QPainter& p)
{
    // The stroke is wide (2.4) so that the cross stays bold at 16 px.
    QPen pen(kRed, 2.4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

// A pennant on its pole with a star: this record becomes the standard.
void menuSetStandard(QPainter& p)
{
    p.setPen(QPen(kOutline, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 1.5), QPointF(3, 14.5));
    QPainterPath flag;
    flag.moveTo(3.6, 2);
    flag.lineTo(14, 5.5);
    flag.lineTo(3.6, 9);
    flag.closeSubpath();
    p.setPen(menuPen(0.9));
    p.setBrush(kBlue);
    p.drawPath(flag);
    // The star's radii, 2.4 and 1.05, keep roughly the toolbar star's inner-to-outer proportion,
    // centred on the flag.
    p.setPen(QPen(kAmberDark, 0.6));
    p.setBrush(kAmber);
    p.drawPath(starPath(QPointF(6.8, 5.5), 2.4, 1.05));
}

void menuMeasure(QPainter& p)
{
    p.setPen(menuPen());
    p.setBrush(QColor(0x4A, 0x57, 0x67));
    QPainterPath head;
    head.moveTo(4, 1.5);
    head.lineTo(12, 1.5);
    head.lineTo(12, 4.5);
    head.lineTo(10, 6.5);
    head.lineTo(6, 6.5);
    head.lineTo(4, 4.5);
    head.closeSubpath();
    p.drawPath(head);
    p.setPen(Qt::NoPen);
    // A semi-transparent beam runs from the head down to the sample strip at y 11.
    p.setBrush(QColor(0xFF, 0xD8, 0x4A, 200));
    QPainterPath beam;
    beam.moveTo(6.5, 6.5);
    beam.lineTo(9.5, 6.5);
    beam.lineTo(12, 11);
    beam.lineTo(4, 11);
    beam.closeSubpath();
    p.drawPath(beam);
    p.setPen(menuPen());
    p.setBrush(kTeal);
    p.drawRect(QRectF(1.5, 11, 13, 3.5));
}

const QHash<int, Painter>& menuPainters()
{
    // Maps each menu bitmap id to its drawing function. It uses its own id range, separate from
    // the toolbar ids.
    static const QHash<int, Painter> table = {
        {236, menuBlackCalibration}, {237, menuStdDatabase}, {238, menuDelete},
        {239, menuAddToDatabase},    {240, menuNew},         {241, menuTolerance},
        {242, menuSetStandard},      {243, menuOpen},        {244, menuPrint},
        {245, menuSave},             {246, menuMeasure},     {247, menuHazeCalibration},
    };
    return table;
}

QPixmap paintOn(Painter paint, qreal grid, int size)
{
    // Filling with transparent first means an unknown id still yields a clean empty square of the
    // requested size.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    if (!paint)
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The scale is size divided by the grid: 88/44 = 2, 16/44 ≈ 0.36, and 32/16 = 2 for menus. The
    // drawing code therefore only ever deals in grid units.
    p.scale(size / grid, size / grid);
    paint(p);
    return pixmap;
}

} // namespace

QPixmap PaintMenuBitmap(int bitmapId, int size)
{
    // value() returns nullptr for an id not in the table, and paintOn then returns a blank pixmap.
    return paintOn(menuPainters().value(bitmapId, nullptr), kMenuGrid, size);
}

QPixmap PaintToolbarImage(int imageId, int size)
{
    return paintOn(painters().value(imageId, nullptr), kGrid, size);
}

namespace {

// A disabled command's image: the same shapes in grey, still legible.
QPixmap disabledImage(const QPixmap& pixmap)
{
    // Converting to ARGB32 lets each scanline be read and written as QRgb values.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // Maps each pixel's grey level 0..255 into 96..236, so black becomes 96 and white
            // becomes 236, keeping shapes distinguishable. The alpha is cut to three quarters, so
            // 255 becomes 191.
            const int grey = 96 + qGray(c) * 140 / 255;
            line[x] = qRgba(grey, grey, grey, qAlpha(c) * 3 / 4);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

QIcon ToolbarIcon(int imageId)
{
    // One cache per process, never emptied. An unknown id is cached too, as an icon of blank
    // pixmaps.
    static QHash<int, QIcon> cache;
    auto it = cache.constFind(imageId);
    if (it != cache.constEnd())
        return it.value();
    QIcon icon;
    // Four sizes let QIcon pick an exact match for the common toolbar sizes and for high-DPI
    // screens. Each size gets its own greyed copy for QIcon::Disabled.
    for (int size : {16, 32, 44, 88}) {
        const QPixmap image = PaintToolbarImage(imageId, size);
        icon.addPixmap(image);
        icon.addPixmap(disabledImage(image), QIcon::Disabled);
    }
    cache.insert(imageId, icon);
    return icon;
}

QIcon MenuBitmapIcon(int bitmapId)
{
    // This works like ToolbarIcon, with its own cache, since menu and toolbar ids are looked up in
    // different tables.
    static QHash<int, QIcon> cache;
    auto it = cache.constFind(bitmapId);
    if (it != cache.constEnd())
        return it.value();
    QIcon icon;
    // Only 16 and 32 px are painted, which covers the menu check area at normal and doubled scale.
    for (int size : {16, 32}) {
        const QPixmap image = PaintMenuBitmap(bitmapId, size);
        icon.addPixmap(image);
        icon.addPixmap(disabledImage(image), QIcon::Disabled);
    }
    cache.insert(bitmapId, icon);
    return icon;
}
