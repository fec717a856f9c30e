// The plots of the graphics-and-text report: a*b* chart, spectral curves and
// chromaticity diagram.

#include "KestrelView.h"
#include "ReportDC.h"

#include "Chromaticity.h"
#include "KestrelDoc.h"
#include "Norm.h"
#include "PixelMath.h"
#include "ReportCommon.h"

#include <QImage>
#include <cmath>
#include <vector>

namespace {

// The chart's standard colour: the current colour's standard, else the
// current colour; a copy under set 1, never compared, so its marks sit on
// the centre.
std::unique_ptr<CColor> chartStandard(const CKestrelDoc& doc)
{
    // Returns null when the document has no current colour; callers then draw no standard marks or
    // curves and skip the CMC weights.
    const CColor* current = doc.m_pCurrentColor;
    if (!current)
        return nullptr;
    const CColor* s = current->GetStandard() ? current->GetStandard() : current;
    // Built from the CSourceColor part of the chosen colour with index 0 of m_nDegreeMode and
    // m_nGyType and a null standard.
    return std::make_unique<CColor>(static_cast<const CSourceColor&>(*s), doc.m_nDegreeMode[0],
                                    doc.m_nGyType[0], nullptr);
}

// Every sample under set 1 against a copy of the document's standard.
template <typename F>
void forEachSample(const CKestrelDoc& doc, F&& f)
{
    // One standard copy serves every sample; it is passed to each sample's colour by pointer and
    // kept alive for the whole loop.
    std::unique_ptr<CColor> standard = report::StandardCopy(doc, doc.m_nDegreeMode[0], doc.m_nGyType[0]);
    for (int k = 0; k < doc.m_listSamples.size(); ++k) {
        std::unique_ptr<CColor> c = report::SampleColorOf(doc, *doc.m_listSamples[k], standard.get());
        // k is the sample's index in m_listSamples, which callers use to pick the sample's drawing
        // colour.
        f(k, *c);
    }
}

// Rounds to two decimals away from zero, through a single-precision product.
float roundTwo(float v)
{
    // Example: 2.347 gives (2.347 + 0.005) × 100 = 235.2, truncated to 235, so 2.35; -2.347 gives
    // -2.35 by the sign.
    const float sign = v < 0.0f ? -1.0f : 1.0f;
    const float product = (std::fabs(v) + 0.005f) * 100.0f;
    // Infinity or NaN comes back unchanged; DrawLabMark drops a NaN afterwards.
    if (!std::isfinite(product))
        return v;
    return sign * std::trunc(product) / 100.0f;
}

// CMC weights SC and SH of a chroma and hue angle.
void cmcWeights(float C, float h, double& SC, double& SH)
{
    // SC grows with chroma from 0.638 at C = 0; for example C = 20 gives 1.276 / 1.262 + 0.638 ≈
    // 1.649.
    const double c = C;
    SC = 0.0638 * c / (1.0 + 0.0131 * c) + 0.638;
    const double rad = M_PI / 180.0;
    // The hue term of the CMC l:c formula: for hues above 345 or below 164 degrees it is the
    // 0.36/0.4 form offset by 35°, otherwise the 0.56/0.2 form offset by 168°.
    const double T = (h > 345.0f || h < 164.0f) ? 0.36 + std::fabs(0.4 * std::cos((h + 35.0) * rad))
                                                : 0.56 + std::fabs(0.2 * std::cos((h + 168.0) * rad));
    const double c4 = c * c * c * c;
    // F goes from 0 at C = 0 towards 1 at high chroma, so SH blends from SC (F = 0) to SC·T (F =
    // 1).
    const double F = std::sqrt(c4 / (c4 + 1900.0));
    SH = SC * (F * T + 1.0 - F);
}

} // namespace

float CKestrelView::MaxAbs(float a, float b)
{
    // Returns the larger absolute value; if either is NaN the comparison is false and the second
    // absolute value comes back.
    const float x = std::fabs(a), y = std::fabs(b);
    return x > y ? x : y;
}

QPoint CKestrelView::RotatedEllipsePoint(int cx, int cy, int a, int b, int px, int py, double theta, double t)
{
    // Takes the point at parameter t on the axis-aligned ellipse with centre (cx, cy) and
    // semi-axes a, b, measures it from the pivot (px, py), rotates it by theta and moves it back.
    const double ex = cx + a * std::cos(t) - px;
    const double ey = cy + b * std::sin(t) - py;
    return QPoint(PixelTrunc(ex * std::cos(theta) - ey * std::sin(theta) + px),
                  PixelTrunc(ey * std::cos(theta) + ex * std::sin(theta) + py));
}

void CKestrelView::DrawRotatedEllipse(CReportDC& dc, int cx, int cy, int a, int b, int px, int py, double angle)
{
    const double theta = angle * M_PI / 180.0;
    const QPoint start = RotatedEllipsePoint(cx, cy, a, b, px, py, theta, 0.0);
    dc.MoveTo(start.x(), start.y());
    // Steps of 0.02 radians up to 6.30, just past 2π, give 315 segments, so the last point passes
    // the start and the outline closes; only lines are drawn, so the brush never fills it.
    for (int i = 1; i * 0.02 <= 6.3031852; ++i) {
        const QPoint q = RotatedEllipsePoint(cx, cy, a, b, px, py, theta, i * 0.02);
        dc.LineTo(q.x(), q.y());
    }
}

void CKestrelView::DrawLabMark(CReportDC& dc, int cx, int cy, float units, float da, float db, unsigned char r,
                               unsigned char g, unsigned char b, unsigned char geometry)
{
    // The differences are rounded to two decimals before scaling, and y adds db because the page's
    // y grows upwards.
    da = roundTwo(da);
    db = roundTwo(db);
    const float px = float(cx) + da * units;
    const float py = float(cy) + db * units;
    // A difference that is no number has no place.
    if (std::isnan(px) || std::isnan(py))
        return;
    const COLORREF c = RGB(r, g, b);
    // Outline and fill use the same colour; the caller's pen and brush are put back at the end.
    const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, c});
    const ReportBrush oldBrush = dc.SelectBrush(ReportBrush{false, c});
    // Geometry 0 draws a circle 6 units across from the unrounded centre; any other value draws a
    // 6-unit square around the truncated centre.
    if (geometry == 0) {
        dc.Ellipse(PixelTrunc(px - 3), PixelTrunc(py + 3), PixelTrunc(px + 3), PixelTrunc(py - 3));
    } else {
        const int ix = PixelTrunc(px), iy = PixelTrunc(py);
        dc.Rectangle(ix - 3, iy - 3, ix + 3, iy + 3);
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

void CKestrelView::DrawLabChart(CReportDC& dc, int x, int y, signed char size)
{
    CKestrelDoc& doc = *m_pDoc;
    // The plot keeps a 20-unit margin on every side; y decreases down the page, so top is y - 20
    // and bottom is y - S + 20.
    const int S = report::ChartSide(size);
    const int left = x + 20, right = x + S - 20, top = y - 20, bottom = y - S + 20;
    const int cx = x + S / 2, cy = y - S / 2;
    // A tenth of the plot width, so five ticks fit on each side of the centre.
    const float spacing = float(S - 40) / 10.0f;

    std::unique_ptr<CColor> standard = chartStandard(doc);

    // Largest value.
    float m = 0.0f;
    // m starts at 0 and only grows; a NaN never replaces it because v > m is false.
    auto keep = [&m](float v) { if (v > m) m = v; };
    forEachSample(doc, [&](int, CColor& c) {
        // Test mode 0 uses the Sci result, 1 the Sce result and 2 both; any other mode adds
        // nothing.
        if (c.m_nTestMode == 0)
            keep(MaxAbs(c.m_resSci.m_fDa, c.m_resSci.m_fDb));
        else if (c.m_nTestMode == 1)
            keep(MaxAbs(c.m_resSce.m_fDa, c.m_resSce.m_fDb));
        else if (c.m_nTestMode == 2) {
            keep(MaxAbs(c.m_resSce.m_fDa, c.m_resSce.m_fDb));
            keep(MaxAbs(c.m_resSci.m_fDa, c.m_resSci.m_fDb));
        }
    });
    const CNorm& norm = *doc.m_pNorm;
    // The tolerance shapes that will be drawn are measured too, so each fits inside the range
    // chosen below.
    if (m_bPrintDeltaLab == 1)
        keep(MaxAbs(norm.m_fTolA, norm.m_fTolB));
    if (m_bPrintDeltaE == 1)
        keep(std::fabs(norm.m_fTolDEab));
    double SC[2] = {}, SH[2] = {};
    const int stdMode = standard ? standard->m_nTestMode : -1;
    // g = 0 is the Sci geometry and g = 1 the Sce one; SC and SH stay 0 for a geometry the
    // standard lacks and are used again for the CMC ellipses.
    for (int g = 0; g < 2; ++g) {
        if (!standard || !(g == 0 ? report::HasSci(stdMode) : report::HasSce(stdMode)))
            continue;
        const CColorResult& res = standard->Result(g);
        cmcWeights(res.m_fC, res.m_fHue, SC[g], SH[g]);
        // The larger CMC half-axis counts toward the range only when that ellipse is printed.
        if (m_bPrintDEcmc == 1) {
            const float tol = norm.m_fTolDEcmc;
            keep(MaxAbs(float(tol * SC[g]), float(tol * SH[g])));
        }
    }

    // Range; beyond 120 the ranges go on in steps of 120.
    static const double kRanges[12] = {0.1, 0.3, 0.5, 0.7, 1, 3, 5, 10, 20, 30, 60, 120};
    // The range is the first entry not below m; for example m = 2.4 picks 3, and m = 0 picks 0.1.
    double range = 0.0;
    for (double r : kRanges) {
        if (r >= double(m)) {
            range = r;
            break;
        }
    }
    // Beyond the table, m = 250 gives ceil(250 / 120) = 3, so the range is 360; an infinite m
    // leaves the range at 0.
    if (range == 0.0 && std::isfinite(m))
        range = 120.0 * std::ceil(double(m) / 120.0);
    // U is page units per colour unit: half the plot width over the range, e.g. a 300-unit plot
    // with range 3 gives 50. A zero range gives U = 0, and the tick labels are then skipped.
    const float U = range > 0.0 ? float(double(S - 40) / (2.0 * range)) : 0.0f;

    // Quadrants.
    auto triangle = [&dc](COLORREF c, QPoint a, QPoint b, QPoint d) {
        // Each triangle is filled and outlined in its own colour, and the caller's pen and brush
        // are restored after each one.
        const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, c});
        const ReportBrush oldBrush = dc.SelectBrush(ReportBrush{false, c});
        const QPoint pts[3] = {a, b, d};
        dc.Polygon(pts, 3);
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
    };
    // The bottom, left, top and right triangles meet at the centre, under the Blue, Green, Yellow
    // and Red names drawn later; the top one is inset by 2 and 1 units.
    triangle(RGB(221, 227, 251), {right, bottom}, {left, bottom}, {cx, cy});
    triangle(RGB(225, 251, 221), {left, top}, {left, bottom}, {cx, cy});
    triangle(RGB(251, 248, 221), {left + 2, top - 1}, {right - 2, top - 1}, {cx, cy});
    triangle(RGB(251, 221, 228), {right, bottom}, {right, top}, {cx, cy});

    // Frame and axes.
    const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, RGB(100, 100, 100)});
    dc.FrameLines(left, top, right, bottom);
    dc.Line(cx, top, cx, bottom);
    dc.Line(left, cy, right, cy);

    // Ticks and labels (in the font the page header left selected).
    float d = 0.0f;
    // Four ticks each way at whole-unit offsets, labelled (j + 1) · range / 5; range 3 gives 0.60,
    // 1.20, 1.80 and 2.40.
    for (int j = 0; j < 4; ++j) {
        d = float(PixelTrunc(d + spacing));
        const int id = int(d);
        const double value = (j + 1) * range / 5.0;
        const QString pos = QString::asprintf("%.2f", value);
        const QString neg = QString::asprintf("-%.2f", value);
        // Ticks across the horizontal axis are labelled at the bottom edge; ticks on the vertical
        // axis are labelled left of the frame, moved back by the label's measured width.
        dc.Line(cx - id, cy + 5, cx - id, cy - 5);
        if (range > 0.0)
            dc.TextOut(cx - id, bottom, neg);
        dc.Line(cx + id, cy + 5, cx + id, cy - 5);
        if (range > 0.0)
            dc.TextOut(cx + id, bottom, pos);
        dc.Line(cx - 5, cy + id, cx + 5, cy + id);
        if (range > 0.0)
            dc.TextOut(left - dc.GetTextExtent(pos).width(), cy + id, pos);
        dc.Line(cx - 5, cy - id, cx + 5, cy - id);
        if (range > 0.0)
            dc.TextOut(left - dc.GetTextExtent(neg).width(), cy - id, neg);
    }
    dc.SelectPen(oldPen);

    // Tolerance shapes.
    const ReportBrush oldBrush = dc.SelectBrush(ReportBrush{true, 0});
    // A null brush was selected just above, so these shapes are outlines. The box's half-widths
    // come from the a and b tolerances times U.
    if (m_bPrintDeltaLab == 1) {
        const ReportPen p0 = dc.SelectPen(ReportPen{PS_SOLID, 1, RGB(88, 41, 32)});
        const int hx = PixelTrunc(U * std::fabs(norm.m_fTolA)), hy = PixelTrunc(U * std::fabs(norm.m_fTolB));
        dc.FrameLines(cx - hx, cy + hy, cx + hx, cy - hy);
        dc.SelectPen(p0);
    }
    if (m_bPrintDeltaE == 1) {
        const ReportPen p0 = dc.SelectPen(ReportPen{PS_SOLID, 1, RGB(200, 69, 75)});
        const int rr = PixelTrunc(U * std::fabs(norm.m_fTolDEab));
        dc.Ellipse(cx - rr, cy + rr, cx + rr, cy - rr);
        dc.SelectPen(p0);
    }
    if (m_bPrintDEcmc == 1 && standard) {
        const float tol = std::fabs(norm.m_fTolDEcmc);
        for (int g = 0; g < 2; ++g) {
            if (!(g == 0 ? report::HasSci(stdMode) : report::HasSce(stdMode)))
                continue;
            // When the standard has both geometries (mode 2), the Sci ellipse is drawn 3 units
            // wide so it stays distinct from the 1-unit Sce one.
            const int width = (g == 0 && stdMode == 2) ? 3 : 1;
            const COLORREF c = g == 0 ? RGB(36, 136, 50) : RGB(55, 71, 166);
            const ReportPen p0 = dc.SelectPen(ReportPen{PS_SOLID, width, c});
            // The semi-axes are SC·tol and SH·tol in page units; the ellipse is turned by the
            // standard's hue angle about the centre.
            const int a = PixelTrunc(U * SC[g] * tol), b = PixelTrunc(U * SH[g] * tol);
            DrawRotatedEllipse(dc, cx, cy, a, b, cx, cy, standard->Result(g).m_fHue);
            dc.SelectPen(p0);
        }
    }
    dc.SelectBrush(oldBrush);

    // Axis names.
    dc.SelectFont(m_lfReport[16]);
    // Font 16 is used for the names at top and bottom and font 17 for those at left and right. The
    // transparent mode and centred top alignment remain in the canvas after the chart; only the
    // text colour is restored.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const COLORREF oldText = dc.SetTextColor(RGB(200, 200, 0));
    // Yellow is raised by its own height above the top edge so it sits outside the plot.
    dc.TextOut(cx, top + dc.GetTextExtent(QStringLiteral("Yellow")).height(), QStringLiteral("Yellow"));
    dc.SetTextColor(RGB(0, 0, 255));
    dc.TextOut(cx, bottom, QStringLiteral("Blue"));
    dc.SelectFont(m_lfReport[17]);
    dc.SetTextColor(RGB(0, 255, 0));
    dc.TextOut(left - dc.GetTextExtent(QStringLiteral("Green")).height(), cy, QStringLiteral("Green"));
    dc.SetTextColor(RGB(255, 0, 0));
    dc.TextOut(right, cy, QStringLiteral("Red"));
    dc.SetTextColor(oldText);

    // Marks.
    auto marks = [&](const CColor& c, COLORREF color) {
        // Sci marks are circles and Sce marks are squares, both in one colour per entry: red for
        // the standard and the index colour for each sample.
        const unsigned char r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
        if (report::HasSci(c.m_nTestMode))
            DrawLabMark(dc, cx, cy, U, c.m_resSci.m_fDa, c.m_resSci.m_fDb, r, g, b, 0);
        if (report::HasSce(c.m_nTestMode))
            DrawLabMark(dc, cx, cy, U, c.m_resSce.m_fDa, c.m_resSce.m_fDb, r, g, b, 1);
    };
    // The standard is drawn first, so sample marks cover it.
    if (standard)
        marks(*standard, RGB(255, 0, 0));
    forEachSample(doc, [&](int k, CColor& c) { marks(c, report::SampleColor(k)); });
}

void CKestrelView::DrawSpectrumCurve(CReportDC& dc, int x0, int y0, float side, float top, const float* sci,
                                     const float* sce, unsigned char r, unsigned char g, unsigned char b,
                                     unsigned char geometry)
{
    // Geometry 0 plots the Sci values with a 2-unit solid pen; any other value plots the Sce
    // values with a 1-unit dotted pen.
    const float* values = geometry == 0 ? sci : sce;
    const ReportPen old = dc.SelectPen(geometry == 0 ? ReportPen{PS_SOLID, 2, RGB(r, g, b)}
                                                     : ReportPen{PS_DOT, 1, RGB(r, g, b)});
    // One polyline of the 43 points; a value that is no number breaks it.
    QPoint pts[43];
    int n = 0;
    // The extra pass at i = 43 feeds a NaN that flushes the last run, and each NaN value draws the
    // run gathered so far and starts a new one. Points are side / 42 apart, so 43 points span the
    // plot exactly; a value of 50 with a top of 100 sits halfway up.
    for (int i = 0; i <= 43; ++i) {
        const float v = i < 43 ? float(y0) + values[i] * side / top : NAN;
        if (!std::isnan(v)) {
            pts[n++] = QPoint(PixelTrunc(float(x0) + float(i) * side / 42.0f), PixelTrunc(v));
            continue;
        }
        dc.Polyline(pts, n);
        n = 0;
    }
    dc.SelectPen(old);
}

void CKestrelView::DrawSpectrumChart(CReportDC& dc, int x, int y, signed char size)
{
    CKestrelDoc& doc = *m_pDoc;
    const int S = report::ChartSide(size);
    // 30-unit margins; W is the plot width, major a fifth of it for the value lines, and minor a
    // thirtieth for the wavelength grid.
    const int left = x + 30, right = x + S - 30, top = y - 30, bottom = y - S + 30;
    const int cx = x + S / 2, cy = y - S / 2;
    const int W = S - 60, major = W / 5, minor = W / 30;

    std::unique_ptr<CColor> standard = chartStandard(doc);
    // The scale comes from the standard's Sci and Sce values alone; with no standard it stays at
    // 100.
    float m = 0.0f;
    if (standard)
        for (int i = 0; i < 43; ++i)
            m = std::max({m, std::fabs(standard->m_fSci[i]), std::fabs(standard->m_fSce[i])});
    // Above 200 the top is the next multiple of 100.
    int topValue = 100, firstLabel = 80, step = 20;
    // Example: a peak of 150 gives a top of 200 with labels 160, 120, 80 and 40; a peak of 250
    // gives 300, with labels from 240 in steps of 60.
    if (m > 100.0f && m <= 120.0f) {
        topValue = 120; firstLabel = 96; step = 24;
    } else if (m > 120.0f && m <= 200.0f) {
        topValue = 200; firstLabel = 160; step = 40;
    } else if (m > 200.0f && std::isfinite(m)) {
        // The 1e9 cap keeps the conversion to int in range.
        topValue = int(std::min(std::ceil(double(m) / 100.0) * 100.0, 1e9));
        firstLabel = topValue * 4 / 5;
        step = topValue / 5;
    }

    const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, RGB(100, 100, 100)});
    dc.FrameLines(left, top, right, bottom);

    dc.SelectFont(m_lfReport[16]);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const COLORREF oldText = dc.SetTextColor(0);
    QString t = QString::asprintf("%d", 360);
    // The two ends are 360 and 780 nm; 420 nm over five divisions gives 84 nm each, so the inner
    // labels read 444, 528, 612 and 696.
    dc.TextOut(left - dc.GetTextExtent(t).width() / 2, bottom, t);
    for (int k = 1; k <= 4; ++k) {
        t = QString::asprintf("%d", firstLabel - (k - 1) * step);
        const QSize sz = dc.GetTextExtent(t);
        // Each value label sits at its major line, lifted by half its height and moved left by
        // half its width plus 2.
        dc.TextOut(left - sz.width() / 2 - 2, top - k * major + sz.height() / 2, t);
        // The wavelength where the curves put this line.
        dc.TextOut(left + k * major, bottom, QString::asprintf("%d", 360 + 84 * k));
    }
    dc.SelectPen(ReportPen{PS_SOLID, 1, RGB(200, 200, 200)});
    for (int k = 1; k <= 4; ++k) {
        dc.Line(left + 1, top - k * major, right, top - k * major);
    }
    // Every sixth minor line lands on a major division and is solid; the other minor lines are
    // dotted.
    for (int n = 1; n <= 29; ++n) {
        dc.SelectPen(ReportPen{n % 6 == 0 ? PS_SOLID : PS_DOT, 1, RGB(200, 200, 200)});
        const int gx = left + n * minor;
        dc.Line(gx, top - 1, gx, bottom);
    }
    // The caller's pen is restored before the remaining labels; font 17 is used for the vertical
    // axis name.
    dc.SelectPen(oldPen);
    t = QString::asprintf("%d", 780);
    dc.TextOut(right + dc.GetTextExtent(t).width() / 2, bottom, t);
    const QString wl = QStringLiteral("WaveLength(nm)");
    dc.TextOut(cx, bottom - dc.GetTextExtent(wl).height(), wl);
    dc.SelectFont(m_lfReport[17]);
    dc.TextOut(right, cy, QStringLiteral("%R(or%T)"));
    dc.SetTextColor(oldText);

    // Both curves of one colour share that colour: Sci solid and Sce dotted.
    auto curves = [&](const CColor& c, COLORREF color) {
        if (report::HasSci(c.m_nTestMode))
            DrawSpectrumCurve(dc, left, bottom, float(W), float(topValue), c.m_fSci, c.m_fSce, GetRValue(color),
                              GetGValue(color), GetBValue(color), 0);
        if (report::HasSce(c.m_nTestMode))
            DrawSpectrumCurve(dc, left, bottom, float(W), float(topValue), c.m_fSci, c.m_fSce, GetRValue(color),
                              GetGValue(color), GetBValue(color), 1);
    };
    if (standard)
        curves(*standard, RGB(255, 0, 0));
    forEachSample(doc, [&](int k, CColor& c) { curves(c, report::SampleColor(k)); });
}

// Bitmap 231: the spectral-locus area on black, 340 pixels per unit, the
// diagram's origin at the top-left pixel and y growing downwards.
const QImage& ChromaticityBitmap()
{
    // Built once on first use and then shared; C++ makes the initialisation of a static local
    // happen once even with several threads.
    static const QImage image = [] {
        constexpr int kW = 308, kH = 327;
        QImage img(kW, kH, QImage::Format_RGB888);
        img.fill(Qt::black);
        std::vector<QPointF> locus;
        // The locus points from 380 to 700 nm form a polygon, and the test below closes it from
        // the last point back to the first.
        for (int nm = 380; nm <= 700; ++nm) {
            float x = 0, y = 0;
            SpectralLocusXy(nm, x, y);
            locus.emplace_back(x, y);
        }
        auto inside = [&locus](double x, double y) {
            bool in = false;
            // Even-odd ray test: each edge that the horizontal line through y crosses to the right
            // of x flips the result.
            for (size_t i = 0, j = locus.size() - 1; i < locus.size(); j = i++) {
                const QPointF& a = locus[i];
                const QPointF& b = locus[j];
                if ((a.y() > y) != (b.y() > y) && x < (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()) + a.x())
                    in = !in;
            }
            return in;
        };
        for (int py = 0; py < kH; ++py) {
            for (int px = 0; px < kW; ++px) {
                // Pixel centres map to chromaticity at 1/340 per pixel, so pixel (0, 0) stands for
                // x = y = 0.5/340.
                const double x = (px + 0.5) / 340.0, y = (py + 0.5) / 340.0;
                if (!inside(x, y))
                    continue;
                float c[3];
                XyToRgb(float(x), float(y), c[0], c[1], c[2]);
                for (float& v : c)
                    v = std::clamp(v, 0.0f, 1.0f);
                // Each inside pixel is scaled so its largest channel is 255, giving every hue full
                // brightness; pixels with no positive channel stay black.
                const float mx = std::max({c[0], c[1], c[2]});
                if (!(mx > 0.0f))
                    continue;
                auto chan = [mx](float v) { return std::clamp(PixelTrunc(v * 255.0f / mx), 0, 255); };
                img.setPixelColor(px, py, QColor(chan(c[0]), chan(c[1]), chan(c[2])));
            }
        }
        return img;
    }();
    return image;
}

void CKestrelView::DrawChromaticityChart(CReportDC& dc, int X, int Y)
{
    CKestrelDoc& doc = *m_pDoc;
    // One pixel per unit: the bitmap's first row lies along y = Y and the rest lie above it, so
    // the diagram's y grows upwards on the page and covers 0 to 300/340 in x and y.
    dc.StretchBlt(X, Y, 300, 300, ChromaticityBitmap(), 0, 0, 300, 300);

    const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, 0});
    // The y axis up the left side and the x axis along the bottom, both in black.
    dc.Line(X, Y + 300, X, Y);
    dc.Line(X - 1, Y, X + 300, Y);

    dc.SelectFont(m_lfReport[4]);
    const COLORREF oldText = dc.SetTextColor(0);
    dc.TextOut(X - 20, Y, QStringLiteral("0.0"));
    static const char* const kLabels[3] = {"0.2", "0.4", "0.6"};
    // 68 units is 0.2 in chromaticity (340 × 0.2), so the labels sit at 68, 136 and 204.
    for (int k = 1; k <= 3; ++k) {
        dc.TextOut(X + 68 * k - 10, Y - 2, QLatin1String(kLabels[k - 1]));
        dc.TextOut(X - 25, Y + 68 * k - 5, QLatin1String(kLabels[k - 1]));
    }
    dc.TextOut(X + 290, Y - 2, QStringLiteral("x"));
    dc.TextOut(X - 10, Y + 300, QStringLiteral("y"));

    dc.SelectPen(ReportPen{PS_SOLID, 1, RGB(200, 200, 200)});
    // Grid lines every 34 units (0.1), drawn as 8-unit dashes every 16 units.
    for (int i = 1; i <= 8; ++i) {
        for (int j = 0; 16 * j < 300; ++j) {
            dc.Line(X + 34 * i, Y + 296 - 16 * j, X + 34 * i, Y + 288 - 16 * j);
            dc.Line(X - 4 + 16 * j, Y + 34 * i, X + 4 + 16 * j, Y + 34 * i);
        }
    }

    dc.SelectPen(ReportPen{PS_SOLID, 1, 0});
    forEachSample(doc, [&](int, CColor& c) {
        for (int g = 0; g < 2; ++g) {
            if (!(g == 0 ? report::HasSci(c.m_nTestMode) : report::HasSce(c.m_nTestMode)))
                continue;
            const CColorResult& res = c.Result(g);
            if (std::isnan(res.m_fx) || std::isnan(res.m_fy))
                continue;
            // Uses the bitmap's scale of 340; points outside 0 to 300 are skipped so the marks
            // stay on the diagram.
            const int px = PixelTrunc(340.0f * res.m_fx), py = PixelTrunc(340.0f * res.m_fy);
            if (px < 0 || px > 300 || py < 0 || py > 300)
                continue;
            // Only samples are marked, each with two circles 2 and 4 units across in the black pen
            // and whatever brush the caller left selected.
            dc.Ellipse(X + px, Y + py, X + px + 2, Y + py + 2);
            dc.Ellipse(X + px - 1, Y + py - 1, X + px + 3, Y + py + 3);
        }
    });
    dc.SelectPen(oldPen);
    dc.SetTextColor(oldText);
}
