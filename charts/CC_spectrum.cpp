/*
 * Draws the current colour's spectral curves, double buffered. paintEvent renders OnPaint into an
 * image of the widget's size and copies it to the screen. OnPaint clears the panel and draws the
 * axes. LoadSpectraAndScale then fills m_fSpectra and m_fMaxValue, which ValueToY and ScaleLabel
 * read, so it must run before any curve is drawn. The curves are chosen by test mode, followed by
 * the legend and m_strReadout. Mouse moves rewrite m_strReadout and repaint. The scroll handlers
 * move each scroll state's position and scroll the widget's contents.
 */
#include "CC_spectrum.h"

#include "Color.h"
#include "GdiPaint.h"
#include "KestrelDoc.h"
#include "NumberFormat.h"
#include "PixelMath.h"
#include "ScreenFont.h"
#include "StringTable.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {
QFont textFont() { return ScreenFont(QStringLiteral("宋体"), 14, 400); }
}

CC_spectrum::CC_spectrum(QWidget* parent)
    : CChartPanel(parent)
{
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

// The offset is in pixels from the y axis at x = 60; drawCurve passes multiples of 7.
int CC_spectrum::WavelengthToX(int offset) const
{
    return 60 + offset;
}

int CC_spectrum::ValueToY(float value) const
{
    // A colour not built from spectra has no largest value: scale as for 50.
    const float top = (m_fMaxValue == 0.0f ? 50.0f : m_fMaxValue) * 12.0f / 10.0f;
    // Example: m_fMaxValue 50 gives a top of 60. A value of 0 lands on the x axis at 170, and a
    // value of 60 gives 150 - 151.5 + 20 = 18.5 before PixelTrunc.
    return PixelTrunc(150.0f - value * (10000.0f / top) / 66.0f + 20.0f);
}

float CC_spectrum::XToWavelength(int x) const
{
    // About 1.433 nm a pixel from 360 nm at the y axis; for example, x = 130 gives 460.3 nm.
    return float(x - 60) * 1.4333333f + 360.0f;
}

float CC_spectrum::YToValue(int y) const
{
    // Inverts the scale: y = 170 gives 0, and y = 20 gives the top value, 1.2 x m_fMaxValue.
    return ((150.0f - float(y - 20)) / 150.0f) * (m_fMaxValue * 12.0f / 10.0f);
}

void CC_spectrum::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_RGB32);
    {
        // The painter is closed at the end of this scope, before the image is copied to the
        // screen.
        QPainter mem(&buffer);
        OnPaint(mem);
    }
    QPainter dc(this);
    dc.drawImage(0, 0, buffer);
}

void CC_spectrum::OnPaint(QPainter& dc)
{
    gdi::FillRect(dc, 0, 0, width(), height(), kPanelBackground);
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setBackground(ToQColor(kPanelBackground));
    DrawSpectrumAxes(dc);
    LoadSpectraAndScale(dc);
    const CKestrelDoc* doc = Document();
    const CColor* c = doc ? doc->m_pCurrentColor : nullptr;
    if (!c)
        return;
    // Rows 0 and 1 hold the standard when there is one and the colour itself otherwise, so the
    // "Std" curves are drawn in either case. Rows 2 and 3 exist only with a standard.
    const bool hasStandard = c->GetStandard() != nullptr;
    switch (c->m_nTestMode) {
    case 0:
        DrawStdSciCurve(dc);
        if (hasStandard)
            DrawSmpSciCurve(dc);
        break;
    case 1:
        DrawStdSceCurve(dc);
        if (hasStandard)
            DrawSmpSceCurve(dc);
        break;
    case 2:
        DrawStdSciCurve(dc);
        if (hasStandard)
            DrawSmpSciCurve(dc);
        DrawStdSceCurve(dc);
        if (hasStandard)
            DrawSmpSceCurve(dc);
        break;
    default:
        break;
    }
    DrawLegend(dc);
    DrawReadout(dc);
}

// Outlined in the pen's current colour and filled with color.
void CC_spectrum::DrawArrowHead(QPainter& dc, QPoint a, QPoint b, QPoint c, COLORREF color)
{
    const QPoint pts[3] = {a, b, c};
    gdi::Polygon(dc, pts, 3, FromQColor(dc.pen().color()), color);
}

void CC_spectrum::DrawSpectrumAxes(QPainter& dc)
{
    dc.setPen(QPen(Qt::black, 1));
    gdi::Line(dc, 60, 20, 60, 170);
    gdi::Line(dc, 60, 170, 270, 170);
    DrawArrowHead(dc, {60, 10}, {55, 20}, {65, 20}, RGB(0, 0, 0));
    DrawArrowHead(dc, {280, 170}, {270, 165}, {270, 175}, RGB(0, 0, 0));
    // Ticks at y 50, 80, 110 and 140 divide the axis from 20 to 170 into five steps.
    for (int i = 1; i <= 4; ++i)
        gdi::Line(dc, 55, 20 + 30 * i, 65, 20 + 30 * i);
}

// With no colour, only the scale is reset to 50, and m_fSpectra keeps its earlier contents.
void CC_spectrum::LoadSpectraAndScale(QPainter& dc)
{
    const CKestrelDoc* doc = Document();
    const CColor* c = doc ? doc->m_pCurrentColor : nullptr;
    if (!c) {
        m_fMaxValue = 50.0f;
    } else if (const CColor* s = c->GetStandard()) {
        m_fMaxValue = float(std::max(s->m_fMaxReflectance, c->m_fMaxReflectance));
        std::copy_n(s->m_fSci, 43, m_fSpectra[0]);
        std::copy_n(s->m_fSce, 43, m_fSpectra[1]);
        std::copy_n(c->m_fSci, 43, m_fSpectra[2]);
        std::copy_n(c->m_fSce, 43, m_fSpectra[3]);
    } else {
        m_fMaxValue = float(c->m_fMaxReflectance);
        std::copy_n(c->m_fSci, 43, m_fSpectra[0]);
        std::copy_n(c->m_fSce, 43, m_fSpectra[1]);
    }
    dc.setFont(textFont());
    dc.setPen(Qt::black);
    // Each label's top is 10 pixels above its tick line, at 10, 40, 70, 100 and 130.
    for (int k = 0; k <= 4; ++k)
        gdi::TextOut(dc, 0, 30 * k + 10, ScaleLabel(k));
}

QString CC_spectrum::ScaleLabel(int k) const
{
    // Example: m_fMaxValue 50 gives a step of 12, so the labels read 60.00 down to 12.00, and the
    // tick at 140 is indeed 12 by ValueToY.
    const float step = m_fMaxValue * 12.0f / 10.0f / 5.0f;
    return FormatFixed(double(float(5 - k) * step), 2);
}

void CC_spectrum::drawCurve(QPainter& dc, int row, COLORREF color)
{
    dc.setPen(QPen(ToQColor(color), 1));
    // 30 segments join points 0..30 of the row, every 7 pixels from x 60 to 270. Values 31..42 are
    // not drawn.
    for (int i = 0; i < 30; ++i)
        gdi::Line(dc, WavelengthToX(7 * i), ValueToY(m_fSpectra[row][i]),
                  WavelengthToX(7 * i + 7), ValueToY(m_fSpectra[row][i + 1]));
}

void CC_spectrum::DrawStdSciCurve(QPainter& dc) { drawCurve(dc, 0, RGB(255, 0, 0)); }
void CC_spectrum::DrawStdSceCurve(QPainter& dc) { drawCurve(dc, 1, RGB(0, 255, 0)); }
void CC_spectrum::DrawSmpSciCurve(QPainter& dc) { drawCurve(dc, 2, RGB(0, 0, 255)); }
void CC_spectrum::DrawSmpSceCurve(QPainter& dc) { drawCurve(dc, 3, RGB(0, 255, 255)); }

void CC_spectrum::DrawLegend(QPainter& dc)
{
    dc.setFont(textFont());
    // Every swatch starts 2 pixels after the width of "S-SCI:", so all four line up.
    const QSize ext = gdi::TextExtent(dc, QStringLiteral("S-SCI:"));
    const int w = ext.width(), h = ext.height();
    struct Row { const char* text; int y; COLORREF color; };
    static const Row rows[4] = {{"S-SCI:", 145, RGB(255, 0, 0)}, {"T-SCI:", 160, RGB(0, 0, 255)},
                                {"S-SCE:", 175, RGB(0, 255, 0)}, {"T-SCE:", 190, RGB(0, 255, 255)}};
    for (const Row& r : rows) {
        dc.setPen(Qt::black);
        gdi::TextOut(dc, 0, r.y, QString::fromLatin1(r.text));
        dc.setPen(QPen(ToQColor(r.color), 5));
        gdi::Line(dc, w + 2, r.y + h / 2, w + 7, r.y + h / 2);
    }
    dc.setPen(Qt::black);
    const QString title = LoadResString(32860) + QStringLiteral("(%1---%2)").arg(360).arg(790);
    const QSize t = gdi::TextExtent(dc, title);
    // Centred over the 210-pixel x axis, which starts at 60, with the top half a line below the
    // axis.
    gdi::TextOut(dc, (210 - t.width()) / 2 + 60, t.height() / 2 + 170, title);
}

void CC_spectrum::DrawReadout(QPainter& dc)
{
    const QSize ext = gdi::TextExtent(dc, m_strReadout);
    // Centred over the axis with its bottom at y = 20, the top of the plot.
    gdi::TextOut(dc, (210 - ext.width()) / 2 + 60, 20 - ext.height(), m_strReadout);
}

void CC_spectrum::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
}

void CC_spectrum::OnMouseMove(QPoint point)
{
    if (!rect().contains(point))
        return;
    // The pointer is shifted 17 pixels right and down before mapping. Outside the plot the
    // previous read-out stays, but the panel still repaints.
    const int x = point.x() + 17, y = point.y() + 17;
    if (x > 59 && x <= 270 && y > 19 && y <= 170) {
        const float v = YToValue(y);
        float nm = XToWavelength(x);
        // Wavelengths from 400 to 705 are snapped to whole tens; for example, 463.2 gives
        // PixelTrunc(46.82) x 10 = 460, and up to 405 gives 400. Others are shown unrounded.
        if (nm >= 400.0f && nm <= 705.0f)
            nm = nm <= 405.0f ? 400.0f : float(PixelTrunc((nm + 5.0f) / 10.0f) * 10);
        m_strReadout = LoadResString(32858) + QString::asprintf(":%1.2f", double(v)) +
                       LoadResString(32859) + QString::asprintf(":%1.0f", double(nm));
    }
    update();
}

// by is the opposite of the position change, so the contents scroll against the bar. Page steps
// are 6. A thumb drag moves by the difference from the old position, and SB_TOP moves back by the
// whole old position. When by is zero, nothing scrolls.
void CC_spectrum::scroll(ScrollState& s, int code, int newPos, bool vertical)
{
    const int pos = s.pos;
    int by = 0;
    bool move = false;
    switch (code) {
    case SB_LINEUP:
        if (pos != 0) { s.pos = pos - 1; by = 1; move = true; }
        break;
    case SB_LINEDOWN:
        if (pos + s.page < s.maximum) { s.pos = pos + 1; by = -1; move = true; }
        break;
    case SB_PAGEUP:
        if (pos + s.page > 0) { s.pos = pos - 6; by = 6; move = true; }
        break;
    case SB_PAGEDOWN:
        if (pos + s.page < s.maximum) { s.pos = pos + 6; by = -6; move = true; }
        break;
    case SB_THUMBTRACK:
        by = pos - newPos;
        s.pos = newPos;
        move = true;
        break;
    case SB_TOP:
        s.pos = 0;
        by = pos;
        move = true;
        break;
    default:
        break;
    }
    if (move && by != 0)
        QWidget::scroll(vertical ? 0 : by, vertical ? by : 0);
}

void CC_spectrum::OnHScroll(int code, int newPos) { scroll(m_hScroll, code, newPos, false); }
void CC_spectrum::OnVScroll(int code, int newPos) { scroll(m_vScroll, code, newPos, true); }
