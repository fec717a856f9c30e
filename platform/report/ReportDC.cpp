/*
 * Draws report pages through a QPainter while keeping device-context state: font, pen, brush, text
 * colour, background mode, alignment and current position. The Select and Set calls only swap a
 * value and return the old one; each drawing call applies the state just before it paints, mapping
 * integer units through ToDevice. Fonts become QFonts through a per-context cache, and text
 * measurement reuses one QFontMetricsF until the selected font changes.
 */
#include "ReportDC.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {

// The default font of a fresh context, in units.
constexpr int kDefaultFontHeight = 16;

// Key of the QtFont cache; escapement, width, orientation and charset are left out, as TextOut
// applies escapement by rotating the painter.
QString fontKey(const LOGFONTW& f)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(f.lfHeight).arg(f.lfWeight).arg(int(f.lfItalic))
        .arg(int(f.lfUnderline)).arg(int(f.lfStrikeOut)).arg(f.lfFaceName);
}

} // namespace

QString ReportFontFamily()
{
    return QStringLiteral("AR PL UMing CN");
}

CReportDC::CReportDC(QPainter& painter, double devicePerUnit, QPointF origin)
    : m_p(&painter), m_s(devicePerUnit), m_origin(origin)
{
    BeginPage();
}

void CReportDC::BeginPage()
{
    m_font = LOGFONTW{};
    m_pen = ReportPen{};
    m_brush = ReportBrush{};
    m_textColor = 0;
    m_bkMode = OPAQUE;
    m_align = TA_LEFT | TA_TOP;
    m_pos = QPoint();
    m_p->setRenderHint(QPainter::Antialiasing, false);
}

LOGFONTW CReportDC::SelectFont(const LOGFONTW& font)
{
    LOGFONTW old = m_font;
    m_font = font;
    return old;
}

ReportPen CReportDC::SelectPen(const ReportPen& pen)
{
    ReportPen old = m_pen;
    m_pen = pen;
    return old;
}

ReportBrush CReportDC::SelectBrush(const ReportBrush& brush)
{
    ReportBrush old = m_brush;
    m_brush = brush;
    return old;
}

COLORREF CReportDC::SetTextColor(COLORREF color)
{
    COLORREF old = m_textColor;
    m_textColor = color;
    return old;
}

int CReportDC::SetBkMode(int mode)
{
    int old = m_bkMode;
    m_bkMode = mode;
    return old;
}

unsigned CReportDC::SetTextAlign(unsigned align)
{
    unsigned old = m_align;
    m_align = align;
    return old;
}

// Cached per key, so each distinct font is sized once. A positive height sets the cell: lfHeight
// 20 at m_s 2 aims at 40 pixels; if a 40-pixel font measures 46 high, the size becomes
// round(40·40/46) = 35.
QFont CReportDC::QtFont(const LOGFONTW& lf)
{
    const QString key = fontKey(lf);
    auto it = m_fonts.constFind(key);
    if (it != m_fonts.constEnd())
        return *it;
    QString face = lf.lfFaceName;
    if (face.isEmpty() || face == QStringLiteral("宋体") || face == QStringLiteral("SimSun"))
        face = ReportFontFamily();
    QFont f(face);
    f.setStyleStrategy(QFont::PreferOutline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    const int weight = lf.lfWeight <= 0 ? 400 : qBound(1, lf.lfWeight, 1000);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    // Positive heights are cell heights (ascent + descent), negative ones
    // the em height; both in units.
    const int h = lf.lfHeight == 0 ? kDefaultFontHeight : lf.lfHeight;
    const double target = std::abs(double(h)) * m_s;
    int px = qMax(1, qRound(target));
    f.setPixelSize(px);
    if (h > 0) {
        QFontMetricsF fm(f, m_p->device());
        if (fm.height() > 0.0) {
            px = qMax(1, qRound(target * target / fm.height()));
            f.setPixelSize(px);
        }
    }
    m_fonts.insert(key, f);
    return f;
}

// Text takes only the text colour. A pen width of zero or less draws 1.0 wide without scaling;
// other widths are units times m_s.
void CReportDC::applyPen(bool forText)
{
    if (forText) {
        m_p->setPen(QPen(ToQColor(m_textColor)));
        return;
    }
    if (m_pen.style == PS_NULL) {
        m_p->setPen(Qt::NoPen);
        return;
    }
    const double w = m_pen.width <= 0 ? 1.0 : double(m_pen.width) * m_s;
    QPen pen(ToQColor(m_pen.color), w);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // Styled pens draw solid when they are wider than one unit.
    if (m_pen.width <= 1 && m_pen.style == PS_DOT)
        pen.setStyle(Qt::DotLine);
    else if (m_pen.width <= 1 && m_pen.style == PS_DASH)
        pen.setStyle(Qt::DashLine);
    m_p->setPen(pen);
}

void CReportDC::applyBrush()
{
    if (m_brush.null)
        m_p->setBrush(Qt::NoBrush);
    else
        m_p->setBrush(ToQColor(m_brush.color));
}

void CReportDC::MoveTo(int x, int y)
{
    m_pos = QPoint(x, y);
}

void CReportDC::LineTo(int x, int y)
{
    applyPen();
    // Draws from the current position and moves it to the end, so LineTo calls chain.
    m_p->drawLine(ToDevice(m_pos.x(), m_pos.y()), ToDevice(x, y));
    m_pos = QPoint(x, y);
}

void CReportDC::Line(int x1, int y1, int x2, int y2)
{
    MoveTo(x1, y1);
    LineTo(x2, y2);
}

// Outline only, with the pen; no brush fills it as in Rectangle.
void CReportDC::FrameLines(int l, int t, int r, int b)
{
    MoveTo(l, t);
    LineTo(r, t);
    LineTo(r, b);
    LineTo(l, b);
    LineTo(l, t);
}

void CReportDC::Polyline(const QPoint* pts, int n)
{
    if (n < 2)
        return;
    QPolygonF poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i)
        poly << ToDevice(pts[i].x(), pts[i].y());
    applyPen();
    m_p->drawPolyline(poly);
}

void CReportDC::Rectangle(int l, int t, int r, int b)
{
    applyPen();
    applyBrush();
    m_p->drawRect(QRectF(ToDevice(l, t), ToDevice(r, b)).normalized());
}

void CReportDC::Ellipse(int l, int t, int r, int b)
{
    const QRectF box = QRectF(ToDevice(l, t), ToDevice(r, b)).normalized();
    const double penWidth = m_pen.style == PS_NULL ? 0.0 : (m_pen.width <= 0 ? 1.0 : m_pen.width * m_s);
    // For example, a 3-unit pen at m_s 2 is 6 wide; on a 5 × 5 box it paints a disc in the pen
    // colour, grown by 3 on each side.
    if (penWidth >= std::min(box.width(), box.height())) {
        // A pen as wide as the shape covers it whole (a stroker would leave
        // a hole where its two edges cross).
        const double h = penWidth / 2.0;
        m_p->setPen(Qt::NoPen);
        m_p->setBrush(ToQColor(m_pen.color));
        m_p->drawEllipse(box.adjusted(-h, -h, h, h));
        return;
    }
    applyPen();
    applyBrush();
    m_p->drawEllipse(box);
}

void CReportDC::Polygon(const QPoint* pts, int n)
{
    if (n < 2)
        return;
    QPolygonF poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i)
        poly << ToDevice(pts[i].x(), pts[i].y());
    applyPen();
    applyBrush();
    m_p->drawPolygon(poly);
}

// Rebuilt only when the selected font differs from the one they were made for; m_metricsQFont
// holds the matching QFont for TextOut.
const QFontMetricsF& CReportDC::metrics()
{
    if (!m_metrics || !(m_metricsFont == m_font)) {
        m_metricsFont = m_font;
        m_metricsQFont = QtFont(m_font);
        m_metrics.emplace(m_metricsQFont, m_p->device());
    }
    return *m_metrics;
}

QSize CReportDC::GetTextExtent(const QString& text)
{
    const QFontMetricsF& fm = metrics();
    // Device sizes are divided by the scale and rounded: a 61-pixel advance at m_s 2 gives 31
    // units.
    return QSize(qRound(fm.horizontalAdvance(text) / m_s), qRound(fm.height() / m_s));
}

void CReportDC::TextOut(int x, int y, const QString& text)
{
    if (text.isEmpty())
        return;
    const QFontMetricsF& fm = metrics();
    const QFont f = m_metricsQFont;
    const double w = fm.horizontalAdvance(text);
    double dx = 0.0;
    // Mask 6 picks left, centre or right about x, and mask 24 picks top, baseline or bottom about
    // y; text is drawn at its baseline, so top alignment moves it down by the ascent.
    if ((m_align & 6u) == TA_CENTER)
        dx = -w / 2.0;
    else if ((m_align & 6u) == TA_RIGHT)
        dx = -w;
    double dy = fm.ascent();   // top
    if ((m_align & 24u) == TA_BASELINE)
        dy = 0.0;
    else if ((m_align & 24u) == TA_BOTTOM)
        dy = -fm.descent();

    m_p->save();
    m_p->translate(ToDevice(x, y));
    // Qt turns positive angles clockwise, hence the sign: -900 becomes a quarter turn clockwise,
    // reading downwards.
    if (m_font.lfEscapement != 0)
        m_p->rotate(-double(m_font.lfEscapement) / 10.0);
    // The white box spans the text's width and one line height, under the same rotation.
    if (m_bkMode == OPAQUE)
        m_p->fillRect(QRectF(dx, dy - fm.ascent(), w, fm.height()), Qt::white);
    m_p->setFont(f);
    applyPen(true);
    m_p->drawText(QPointF(dx, dy), text);
    m_p->restore();
}

void CReportDC::StretchBlt(int x, int y, int w, int h, const QImage& image, int sx, int sy, int sw, int sh)
{
    // A zero-sized target or a source part without width or height draws nothing; negative target
    // sizes flip the image instead.
    if (w == 0 || h == 0 || sw <= 0 || sh <= 0)
        return;
    QImage part = image.copy(sx, sy, sw, sh);
    // A positive height runs upwards on the page: the first row is the
    // bottom one there, so the picture is turned over (never the painter).
    if (h > 0)
        part = part.mirrored(false, true);
    if (w < 0)
        part = part.mirrored(true, false);
    // After the flips the corners may come in any order, hence normalized.
    const QRectF target = QRectF(ToDevice(x, y), ToDevice(x + w, y + h)).normalized();
    m_p->drawImage(target, part);
}
