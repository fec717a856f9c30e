#include "CSCTdlg.h"

#include "Color.h"
#include "GdiPaint.h"
#include "KestrelDoc.h"
#include "PixelMath.h"
#include "ScreenFont.h"
#include "StringTable.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// Rewritten by each drawLabels call; after a paint it holds the fourth side's word.
QString g_strColorWord;

namespace {
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

QFont panelFont() { return ScreenFont(QStringLiteral("宋体"), 13, 200); }

// The colour of every text of the panel.
constexpr COLORREF kTextColour = RGB(8, 8, 16);
} // namespace

// Converts 0..255 channels to hue, saturation and lightness in 0..1. E.g. (255, 0, 0) gives mx =
// 1, mn = 0, l = 0.5 and s = 1 / (2 - 1) = 1; since r is the maximum, hue = dB - dG = 0.6667 -
// 0.6667 = 0.
void RgbToHsl(int red, int green, int blue, float& hue, float& saturation, float& lightness)
{
    const float r = float(red) / 255.0f, g = float(green) / 255.0f, b = float(blue) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    lightness = (mx + mn) / 2.0f;
    // Equal channels have no hue or saturation.
    if (mx == mn) {
        hue = saturation = 0.0f;
        return;
    }
    const float d = mx - mn;
    saturation = lightness < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    const float dR = ((mx - r) / 6.0f + d / 2.0f) / d;
    const float dG = ((mx - g) / 6.0f + d / 2.0f) / d;
    const float dB = ((mx - b) / 6.0f + d / 2.0f) / d;
    if (r == mx)
        hue = dB - dG;
    else if (g == mx)
        hue = kThird + dR - dB;
    else
        hue = kTwoThirds + dG - dR;
    // Wraps the hue back into 0..1 after the one-third and two-thirds sector offsets.
    if (hue < 0.0f)
        hue += 1.0f;
    if (hue > 1.0f)
        hue -= 1.0f;
}

// Wraps t into 0..1, then the channel rises linearly from p to q over the first sixth, holds q up
// to one half, falls back to p by two thirds, and stays p after.
float HueToRgb(float p, float q, float t)
{
    if (t < 0.0f)
        t += 1.0f;
    if (t > 1.0f)
        t -= 1.0f;
    if (6.0f * t < 1.0f)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (kTwoThirds - t) * 6.0f;
    return p;
}

void HslToRgb(float hue, float saturation, float lightness, int& red, int& green, int& blue)
{
    // Zero saturation gives a grey at the lightness, as for the black input of the L* bar.
    if (saturation == 0.0f) {
        red = green = blue = PixelTrunc(lightness * 255.0f);
        return;
    }
    const float q = lightness < 0.5f ? lightness * (1.0f + saturation)
                                     : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    red = PixelTrunc(HueToRgb(p, q, hue + kThird) * 255.0f);
    green = PixelTrunc(HueToRgb(p, q, hue) * 255.0f);
    blue = PixelTrunc(HueToRgb(p, q, hue - kThird) * 255.0f);
}

CSCTdlg::CSCTdlg(QWidget* parent)
    : CChartPanel(parent)
{
}

void CSCTdlg::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    OnPaint(dc);
}

void CSCTdlg::OnPaint(QPainter& dc)
{
    gdi::FillRect(dc, 0, 0, width(), height(), m_crBackground);
    dc.setPen(QPen(Qt::black, 1));
    DrawLightnessScale(dc);
    DrawDifferencePlane(dc);
    DrawDifferencePoint(dc);
    DrawLightnessMarkers(dc);
}

void CSCTdlg::DrawShadeBar(QPainter& dc, int red, int green, int blue, int left, int top,
                           int right, int bottom, bool bFrame, bool bVertical)
{
    float h = 0, s = 0, l = 0;
    RgbToHsl(std::min(red, 255), std::min(green, 255), std::min(blue, 255), h, s, l);
    const float step = float(bVertical ? bottom - top : right - left) / 30.0f;
    // Draws 120 bands at lightness 0 to 238/240. Band k = i/8 spans k to k+1 steps of extent/30
    // from the bottom (or right) edge, so each band advances a quarter step and the next, lighter
    // one overpaints three quarters of it. With extent 150 the step is 5, and the last band, k =
    // 29.75, is clamped at the top or left edge.
    for (int i = 0; i < 240; i += 2) {
        int r = 0, g = 0, b = 0;
        HslToRgb(h, s, float(i) / 240.0f, r, g, b);
        const float k = float(i) / 8.0f;
        if (bVertical) {
            const int y0 = std::max(bottom - PixelTrunc((k + 1.0f) * step), top);
            gdi::FillRect(dc, left, y0, right, bottom - PixelTrunc(k * step), RGB(r, g, b));
        } else {
            const int x0 = std::max(right - PixelTrunc((k + 1.0f) * step), left);
            gdi::FillRect(dc, x0, top, right - PixelTrunc(k * step), bottom, RGB(r, g, b));
        }
    }
    // The frame uses whatever pen the painter holds.
    if (bFrame) {
        gdi::Line(dc, left, top, right, top);
        gdi::Line(dc, right, top, right, bottom);
        gdi::Line(dc, right, bottom, left, bottom);
        gdi::Line(dc, left, bottom, left, top);
    }
}

void CSCTdlg::DrawLightnessScale(QPainter& dc)
{
    const int T = m_nTop, S = m_nSize, B = T + S;
    dc.setBackgroundMode(Qt::TransparentMode);
    DrawShadeBar(dc, 0, 0, 0, m_nBarLeft, T, m_nBarLeft + 12, B, true, true);

    dc.setFont(panelFont());
    const QPen textPen(ToQColor(kTextColour));
    dc.setPen(textPen);
    // Legend: I: with a red stroke and E: with a green one, the colours the points and markers use
    // for SCI and SCE.
    gdi::TextOut(dc, 2, 0, QStringLiteral("I:"));
    gdi::TextOut(dc, 2, 15, QStringLiteral("E:"));
    dc.setPen(QPen(Qt::red, 5));
    gdi::Line(dc, 17, 7, 22, 7);
    dc.setPen(QPen(QColor(0, 255, 0), 5));
    gdi::Line(dc, 17, 22, 22, 22);

    const int ax = m_nBarLeft + 17;
    dc.setPen(QPen(Qt::black, 1));
    gdi::Line(dc, ax, T, ax, B);
    int h = 0;
    // Six ticks run from 100 at the top to 0 at the bottom, every S/5 pixels (30 at the default
    // size 150).
    for (int k = 0; k <= 5; ++k) {
        const int y = T + k * S / 5;
        dc.setPen(QPen(Qt::black, 1));
        gdi::Line(dc, ax, y, ax + m_nTickLen / 2, y);
        const QString label = QString::number(100 - 20 * k);
        h = gdi::TextExtent(dc, label).height();
        dc.setPen(textPen);
        gdi::TextOut(dc, ax + 7 + m_nTickLen / 2, y - h / 2, label);
    }
    // h is the height of the last tick label, used to place +L* above the axis.
    gdi::TextOut(dc, ax - 5, T - 7 - h, QStringLiteral("+L*"));
    gdi::TextOut(dc, ax - 5, B + 7, QStringLiteral("L*"));
}

void CSCTdlg::DrawDifferencePlane(QPainter& dc)
{
    const int S = m_nSize, L = m_nLeft, T = m_nTop;
    const int cx = L + S / 2, cy = T + S / 2, half = m_nTickLen / 2;
    const QPen textPen = dc.pen();
    dc.setPen(QPen(Qt::black, 1));
    gdi::Line(dc, L, T, L + S, T);
    gdi::Line(dc, L + S, T, L + S, T + S);
    gdi::Line(dc, L + S, T + S, L, T + S);
    gdi::Line(dc, L, T + S, L, T);
    gdi::Line(dc, L, cy, L + S, cy);
    gdi::Line(dc, cx, T, cx, T + S);
    // One tick every S/10 pixels, 15 at the default size; index 5 is the centre axis and gets
    // none.
    const int tick = S / 10;
    for (int i = 0; i < 10; ++i) {
        if (i == 5)
            continue;
        gdi::Line(dc, L + tick * i, cy - half, L + tick * i, cy + half);
        gdi::Line(dc, cx - half, T + tick * i, cx + half, T + tick * i);
    }
    // The four half-axes and their ticks are redrawn in colour: green toward -a (left), red toward
    // +a, yellow toward +b (up), blue toward -b. Tick 0 lies on the frame and stays black.
    const QPen red(QColor(255, 0, 0), 1), green(QColor(0, 255, 0), 1), blue(QColor(0, 0, 255), 1),
        yellow(QColor(255, 255, 0), 1);
    dc.setPen(green);
    gdi::Line(dc, cx, cy, L, cy);
    dc.setPen(red);
    gdi::Line(dc, cx, cy, L + S, cy);
    dc.setPen(yellow);
    gdi::Line(dc, cx, cy, cx, T);
    dc.setPen(blue);
    gdi::Line(dc, cx, cy, cx, T + S);
    for (int i = 1; i < 10; ++i) {
        if (i == 5)
            continue;
        dc.setPen(i < 5 ? green : red);
        gdi::Line(dc, L + tick * i, cy - half, L + tick * i, cy + half);
        dc.setPen(i < 5 ? yellow : blue);
        gdi::Line(dc, cx - half, T + tick * i, cx + half, T + tick * i);
    }
    // Restores the pen held on entry before drawing the scale-0 labels. DrawDifferencePoint paints
    // over these with the real scale when a colour is shown.
    dc.setPen(textPen);
    drawLabels(dc, 0);
}

void CSCTdlg::drawLabels(QPainter& dc, int scale)
{
    const int S = m_nSize, L = m_nLeft, T = m_nTop, cy = T + S / 2;
    struct Side { const char* pattern; int word; int r, g, b; };
    // One entry per side in drawing order: top, bottom, left, right. The RGB is the hue of that
    // side's shade bar and matches its half-axis colour.
    static const Side sides[4] = {
        {"[+△b, +<100>,", 32852, 255, 255, 0},
        {"[-△b, -<100>,", 32853, 0, 0, 255},
        {"[-△a, -<100>,", 32854, 0, 255, 0},
        {"[+△a, +<100>,", 32855, 255, 0, 0},
    };
    dc.setFont(panelFont());
    dc.setPen(QPen(ToQColor(kTextColour)));
    for (int k = 0; k < 4; ++k) {
        const Side& side = sides[k];
        g_strColorWord = LoadResString(side.word);
        QString text = QString::fromUtf8(side.pattern) + g_strColorWord + u']';
        // The scale replaces <100>, and every D becomes d, including in the colour word.
        text.replace(QStringLiteral("<100>"), QString::number(scale));
        text.replace(u'D', u'd');
        const QSize ext = gdi::TextExtent(dc, text);
        const int w = ext.width(), h = ext.height();
        // Top and bottom bars are horizontal, with the text centred over the square's width. Left
        // and right bars are vertical, and their text goes through TextOutUp starting w/2 below
        // the square's middle row.
        switch (k) {
        case 0:
            DrawShadeBar(dc, side.r, side.g, side.b, L, T - h - 10, L + S, T - h + 10, false, false);
            gdi::TextOut(dc, (S - w) / 2 + L, T - h - 7, text);
            break;
        case 1:
            DrawShadeBar(dc, side.r, side.g, side.b, L, T + S + 4, L + S, T + S + 24, false, false);
            gdi::TextOut(dc, (S - w) / 2 + L, T + S + 7, text);
            break;
        case 2:
            DrawShadeBar(dc, side.r, side.g, side.b, L - h - 10, T, L - h + 10, T + S, false, true);
            gdi::TextOutUp(dc, L - h - 7, cy + w / 2, text);
            break;
        default:
            DrawShadeBar(dc, side.r, side.g, side.b, L + S + 4, T, L + S + 24, T + S, false, true);
            gdi::TextOutUp(dc, L + S + 7, cy + w / 2, text);
            break;
        }
    }
}

bool CSCTdlg::shownGeometries(bool& sci, bool& sce) const
{
    const CKestrelDoc* doc = Document();
    if (!doc || doc->IsHazeModel() || !doc->m_pCurrentColor)
        return false;
    const int mode = doc->m_pCurrentColor->m_nTestMode;
    // Mode 0 is SCI only, 1 SCE only, 2 both; any other value draws nothing.
    if (mode < 0 || mode > 2)
        return false;
    sci = mode == 0 || mode == 2;
    sce = mode == 1 || mode == 2;
    return true;
}

void CSCTdlg::DrawDifferencePoint(QPainter& dc)
{
    bool sci = false, sce = false;
    if (!shownGeometries(sci, sce))
        return;
    const CColor& c = *Document()->m_pCurrentColor;
    // largest is the biggest |Δa| or |Δb| under 50 over the shown geometries.
    float largest = 0.0f;
    bool beyond = false;   // a difference that no bound holds (NaN included)
    auto consider = [&](const CColorResult& r) {
        for (float v : {r.m_fDa, r.m_fDb}) {
            const float a = std::fabs(v);
            if (!(a < 50.0f))
                beyond = true;
            else
                largest = std::max(largest, a);
        }
    };
    if (sci)
        consider(c.m_resSci);
    if (sce)
        consider(c.m_resSce);
    // The scale is the first of 5, 10, 20, 50 strictly above largest, else 100. E.g. Δa = -7.3, Δb
    // = 2 gives 10, and exactly 5 also gives 10.
    m_nScale = 100;
    if (!beyond) {
        for (int bound : {5, 10, 20, 50}) {
            if (largest < float(bound)) {
                m_nScale = bound;
                break;
            }
        }
    }
    drawLabels(dc, m_nScale);

    // The point is neither clipped nor held inside the square: a difference
    // beyond the scale lies over the labels or outside the panel. A
    // difference that is no number (NaN) marks the centre.
    const int S = m_nSize, cx = m_nLeft + S / 2, cy = m_nTop + S / 2;
    // Half the square's side stands for the scale. With S = 150 and scale 10, Δa = -7.3 gives 150
    // × -7.3 / 20 = -54.75 before PixelTrunc, left of centre. Each point is a filled square with a
    // cross through it.
    auto point = [&](const CColorResult& r, COLORREF fill) {
        const int px = cx + PixelTrunc(float(S) * r.m_fDa / float(2 * m_nScale));
        const int py = cy - PixelTrunc(float(S) * r.m_fDb / float(2 * m_nScale));
        gdi::Rectangle(dc, px - 5, py - 5, px + 6, py + 6, RGB(0, 0, 0), fill);
        dc.setPen(QPen(Qt::black, 1));
        gdi::Line(dc, px - 8, py, px + 9, py);
        gdi::Line(dc, px, py - 8, px, py + 9);
    };
    // SCE is drawn second and covers SCI where they meet.
    if (sci)
        point(c.m_resSci, RGB(255, 0, 0));
    if (sce)
        point(c.m_resSce, RGB(0, 255, 0));
    dc.setPen(QPen(ToQColor(kTextColour)));
}

void CSCTdlg::DrawTriangle(QPainter& dc, QPoint a, QPoint b, QPoint c, COLORREF color)
{
    const QPoint pts[3] = {a, b, c};
    gdi::Polygon(dc, pts, 3, RGB(0, 0, 0), color);
}

void CSCTdlg::DrawLightnessMarkers(QPainter& dc)
{
    bool sci = false, sce = false;
    if (!shownGeometries(sci, sce))
        return;
    const CColor& c = *Document()->m_pCurrentColor;
    const int B = m_nTop + m_nSize;
    auto markers = [&](float lightness, COLORREF color) {
        // L* 0..100 maps onto the bar's height from the bottom: L* = 60 with S = 150 sits 90
        // pixels up. A triangle on each side points at that row, its apex at m_nBarLeft - 2 on the
        // left and m_nBarLeft + 19 on the right.
        const int y = B - PixelTrunc(double(m_nSize) * double(lightness) / 100.0);
        DrawTriangle(dc, QPoint(m_nBarLeft - 2, y), QPoint(m_nBarLeft - 8, y + 6),
                     QPoint(m_nBarLeft - 8, y - 6), color);
        DrawTriangle(dc, QPoint(m_nBarLeft + 19, y), QPoint(m_nBarLeft + 25, y + 6),
                     QPoint(m_nBarLeft + 25, y - 6), color);
    };
    if (sci)
        markers(c.m_resSci.m_fL, RGB(255, 0, 0));
    if (sce)
        markers(c.m_resSce.m_fL, RGB(0, 255, 0));
}
