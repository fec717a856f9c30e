// The current-data page: its grid, the difference table of the current
// colour and the small difference plot.

#include "KestrelView.h"
#include "ReportDC.h"

#include "KestrelDoc.h"
#include "PixelMath.h"
#include "PrintIds.h"
#include "ReportCommon.h"
#include "StringTable.h"

#include <cmath>
#include <optional>
#include <tuple>

namespace {

// Centres of the five value columns, each 126 units wide between the grid's verticals at 120, 246,
// 372, 498, 624 and 750. put allows 61 units either side, keeping 2 units clear of each line.
constexpr int kValueX[5] = {183, 309, 435, 561, 687};
// Value lines of the halves: [block][geometry][k < 5 ? 0 : 1].
constexpr int kValueLines[2][2][2] = {{{-314, -378}, {-442, -506}}, {{-602, -666}, {-730, -794}}};

// Range of a difference: the labels' number and units per colour unit.
// Beyond 120 the ranges go on in steps of 120.
void differenceRange(float m, int& range, float& factor)
{
    // Picks the smallest fixed range not below m. For example, 7 gives 10 and factor 6, so a
    // full-range value lands 60 units from the plot centre, on its edge.
    static const int kRanges[6] = {5, 10, 20, 30, 60, 120};
    range = 0;
    for (int r : kRanges) {
        if (m <= float(r)) {
            range = r;
            break;
        }
    }
    if (range == 0) {
        // Past 120 the range rounds up to a multiple of 120, so 250 gives 360. NaN fails every
        // comparison above and, like infinity, takes the 1e6 cap, which keeps the int product in
        // range.
        const double steps = std::isfinite(m) ? std::ceil(double(m) / 120.0) : 1e6;
        range = int(std::min(steps, 1e6)) * 120;
    }
    factor = 60.0f / float(range);
}

} // namespace

void CKestrelView::DrawDifferencePlot(CReportDC& dc, int x, int y, int kind, float da, float db, float L)
{
    // A 120-unit square set 30 units right of and below (x, y), with page y falling downwards, and
    // the L* bar 50 units to its right.
    const int left = x + 30, right = x + 150, top = y - 30, bottom = y - 150;
    const int cx = x + 90, cy = y - 90;
    const int lx = x + 205;
    const int geom[8] = {cx, cy, bottom, top, left, right, bottom, lx};
    // Stores the centre, the box edges, the L* bar's bottom and its axis for plotCross and lTick,
    // which read only this array. The frame must therefore be drawn before any plotting call.
    std::copy(geom, geom + 8, m_nDiffPlotGeom);

    dc.FrameLines(left, top, right, bottom);
    dc.Line(left, cy, right, cy);
    dc.Line(cx, top, cx, bottom);
    // Four ticks 12 units apart along each half of both axes, leaving the centre and the edges
    // unticked.
    for (int i = 1; i <= 4; ++i) {
        for (int tx : {left + 12 * i, cx + 12 * i}) {
            dc.Line(tx, cy + 2, tx, cy - 2);
        }
        for (int ty : {top - 12 * i, cy - 12 * i}) {
            dc.Line(cx - 2, ty, cx + 2, ty);
        }
    }
    dc.TextOut(left - 15, cy + 8, QStringLiteral("-Da*"));
    dc.TextOut(right + 15, cy + 8, QStringLiteral("+Da*"));
    dc.TextOut(cx, top + 15, QStringLiteral("+Db*"));
    dc.TextOut(cx, bottom, QStringLiteral("-Db*"));

    dc.FrameLines(x + 200, top, x + 220, bottom);
    dc.Line(lx, top, lx, bottom);
    // Five ticks per half of the L* bar, counted from the top and from the middle; the bar's 120
    // units cover L* 0 to 100.
    for (int j = 0; j <= 4; ++j) {
        for (int t : {top - 12 * j, cy - 12 * j}) {
            dc.Line(lx, t, lx + 3, t);
        }
    }
    dc.TextOut(x + 210, top + 15, QStringLiteral("+L*"));
    dc.TextOut(x + 230, top + 15, QStringLiteral(" 100"));
    dc.TextOut(x + 210, bottom, QStringLiteral("L*"));
    dc.TextOut(x + 230, bottom, QStringLiteral(" 0"));

    // Kinds 0 and 1 plot the given difference, as a crosshair or as a crosshair with a dot. Kinds
    // 3 to 5 plot a zero difference at the centre. Any other kind, such as 2, leaves just the
    // empty frame.
    switch (kind) {
    case 0: PlotDifferenceCross(dc, da, db, L); break;
    case 1: PlotDifferencePoint(dc, da, db, L); break;
    case 3: PlotDifferenceCross(dc, 0, 0, L); break;
    case 4: PlotDifferencePoint(dc, 0, 0, L); break;
    case 5:
        PlotDifferencePoint(dc, 0, 0, L);
        PlotDifferenceCross(dc, 0, 0, L);
        break;
    default: break;
    }
}

namespace {

// Range labels, crosshair and the point; returns the pen in force before.
ReportPen plotCross(CKestrelView& v, CReportDC& dc, float da, float db, std::optional<QPoint>* point)
{
    const int* g = v.m_nDiffPlotGeom;
    const int cx = g[0], cy = g[1], bottom = g[2], top = g[3], left = g[4], right = g[5];
    int range = 0;
    float factor = 0.0f;
    differenceRange(CKestrelView::MaxAbs(da, db), range, factor);
    // The range labels are written even when no point can be placed.
    dc.TextOut(left + 90, top + 15, QStringLiteral("+%1").arg(range));
    dc.TextOut(left + 90, bottom, QStringLiteral("-%1").arg(range));
    // The dotted grey pen stays selected on return; the caller must restore the returned pen.
    const ReportPen old = dc.SelectPen(ReportPen{PS_DOT, 1, RGB(125, 125, 125)});
    // A difference that is no number has no place: no crosshair, no dot.
    if (std::isnan(da) || std::isnan(db)) {
        *point = std::nullopt;
        return old;
    }
    // A positive da moves right and a positive db moves up: with factor 6, da 5 lands 30 units
    // right of the centre.
    const int px = PixelTrunc(float(cx) + factor * da);
    const int py = PixelTrunc(float(cy) + factor * db);
    dc.Line(px, top + 5, px, bottom - 5);
    dc.Line(left - 5, py, right + 5, py);
    *point = QPoint(px, py);
    return old;
}

void lTick(CKestrelView& v, CReportDC& dc, float L)
{
    const int* g = v.m_nDiffPlotGeom;
    // Only the whole part of |L| counts, at 1.2 units per L*. L 50.7 lands 60 units above the
    // bar's bottom, its middle; L 100 lands 120 above, at its top.
    const double lq = std::trunc(std::fabs(double(L)));
    const int ly = PixelTrunc(double(PixelTrunc(lq)) * 1.2);
    dc.Line(g[7] + 4, g[6] + ly, g[7] + 24, g[6] + ly);
}

} // namespace

void CKestrelView::PlotDifferencePoint(CReportDC& dc, float da, float db, float L)
{
    std::optional<QPoint> p;
    const ReportPen old = plotCross(*this, dc, da, db, &p);
    // The pen goes back before the dot, so the dot gets its own 4-wide black pen and the L* tick
    // gets the caller's pen.
    dc.SelectPen(old);
    if (p) {
        const ReportPen before = dc.SelectPen(ReportPen{PS_DOT, 4, 0});
        // A 2-unit box around the point; the wide pen is what makes the dot visible.
        dc.Ellipse(p->x() - 1, p->y() + 1, p->x() + 1, p->y() - 1);
        dc.SelectPen(before);
    }
    lTick(*this, dc, L);
}

void CKestrelView::PlotDifferenceCross(CReportDC& dc, float da, float db, float L)
{
    std::optional<QPoint> p;
    const ReportPen old = plotCross(*this, dc, da, db, &p);
    // Unlike the point variant, this draws the L* tick while the dotted grey pen is still
    // selected.
    lTick(*this, dc, L);
    dc.SelectPen(old);
}

void CKestrelView::DrawCurrentDataGrid(CReportDC& dc)
{
    dc.SelectFont(m_lfReport[5]);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectPen(ReportPen{PS_SOLID, 1, 0});
    // Outer frame. The full-width rules split the name rows from the blocks, and the 32-unit value
    // rules start at x 120, right of the label column.
    dc.FrameLines(50, -250, 750, -1000);
    for (int y : {-282, -410, -538, -570, -698, -826})
        dc.Line(50, y, 750, y);
    for (int y : {-314, -346, -378, -442, -474, -506, -602, -634, -666, -730, -762, -794})
        dc.Line(120, y, 750, y);
    for (int x : {120, 246, 372, 498, 624})
        dc.Line(x, -282, x, -538);
    for (int x : {246, 372, 498, 624})
        dc.Line(x, -570, x, -826);
    dc.Line(120, -570, 120, -1000);
    dc.Line(372, -826, 372, -1000);
    dc.Line(435, -826, 435, -1000);
    // The two labels of the remark band, each broken to its cell's width
    // when it is wider.
    const QString remark = report::TextOr(IDS_REPORT_REMARK, QStringLiteral("备注:"));
    int h = dc.GetTextExtent(remark).height();
    // Cell centre and half width: the remark cell 50..120 is centred at 85 with 33 each way, and
    // the plot label cell 372..435 at 403 with 29.
    for (const auto& [x, half, label] : {std::tuple<int, int, QString>{85, 33, remark},
                                         {403, 29, report::TextOr(IDS_REPORT_DIFF_PLOT, QStringLiteral("色差图:"))}}) {
        const QString& text = label;
        if (dc.GetTextExtent(text).width() <= 2 * half) {
            // A label that fits is centred vertically in the 160 units below -826.
            dc.TextOut(x, -826 - (160 - h) / 2, text);
            continue;
        }
        const LOGFONTW selected = dc.Font();
        // Up to four lines, never taller than the current font, stacked downward as one block
        // centred in the same 160 units.
        const report::FittedLines fit = report::FitLines(dc, text, 2 * half, 4, h);
        dc.SelectFont(fit.font);
        int y = -826 - (160 - fit.height * int(fit.lines.size())) / 2;
        for (const QString& line : fit.lines) {
            dc.TextOut(x, y, line);
            y -= fit.height;
        }
        dc.SelectFont(selected);
    }
    DrawColumnHeadings(dc);
    // Kind 2 draws the empty plot frame and records its geometry.
    DrawDifferencePlot(dc, 451, -826, 2, 0, 0, 0);
    const QString sig[3] = {report::TextOr(IDS_REPORT_INSPECTOR, QStringLiteral("检测人:")),
                            report::TextOr(IDS_REPORT_CHECKER, QStringLiteral("审核:")),
                            report::TextOr(IDS_REPORT_DATE, QStringLiteral("日期:"))};
    const int sx[3] = {85, 309, 561};
    for (int k = 0; k < 3; ++k) {
        // h is measured for each label, so each one sits centred in the 32-unit row below -1000.
        h = dc.GetTextExtent(sig[k]).height();
        dc.TextOut(sx[k], -1000 - (32 - h) / 2, sig[k]);
    }
}

void CKestrelView::DrawDifferenceTable(CReportDC& dc)
{
    dc.SelectFont(m_lfReport[5]);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    CKestrelDoc& doc = *m_pDoc;
    const CColor* current = doc.m_pCurrentColor;
    // Without a current colour, the grid stays empty.
    if (!current)
        return;
    // Copies of the current colour and its standard.
    std::unique_ptr<CColor> S;
    // Both copies use the current colour's observer and illuminant. C is built against S, or
    // against null when the current colour has no standard.
    if (current->GetStandard())
        S = std::make_unique<CColor>(static_cast<const CSourceColor&>(*current->GetStandard()),
                                     current->m_nObserver, current->m_nIlluminant, nullptr);
    auto C = std::make_unique<CColor>(static_cast<const CSourceColor&>(*current), current->m_nObserver,
                                      current->m_nIlluminant, S.get());
    const QStringList columns = report::PrintColumns();
    // At most ten columns: the first five go on each geometry's upper value line, the next five on
    // its lower one.
    const int count = qMin(int(columns.size()), 10);
    auto put = [&dc](const QString& t, int k, int block, int geometry) {
        const int h = dc.GetTextExtent(t).height();
        const int y = kValueLines[block][geometry][k < 5 ? 0 : 1];
        // Vertically centred in the 32-unit row and kept within 61 units of the column centre.
        report::TextOutIn(dc, kValueX[k % 5], y - (32 - h) / 2, t, kValueX[k % 5] - 61, kValueX[k % 5] + 61);
    };
    auto name = [&dc](const QString& t, int top) {
        const int h = dc.GetTextExtent(t).height();
        // Colour names are centred at 400 and may span the table's whole inner width, from 52 to
        // 748.
        report::TextOutIn(dc, 400, top - (32 - h) / 2, t, 52, 748);
    };

    report::Texts cTexts;
    if (!S) {
        report::FormatTexts(doc, *C, cTexts);
        name(C->m_strName, -250);
        for (int g = 0; g < 2; ++g) {
            if (!(g == 0 ? report::HasSci(C->m_nTestMode) : report::HasSce(C->m_nTestMode)))
                continue;
            for (int k = 0; k < count; ++k)
                put(report::CellText(columns[k], report::CellRule::TrimmedWhole, cTexts, *C, g), k, 0, g);
        }
        // Test mode 0 plots as kind 3, mode 1 as kind 4, and any other mode as kind 5, which draws
        // both marks.
        const int kind = C->m_nTestMode == 0 ? 3 : C->m_nTestMode == 1 ? 4 : 5;
        DrawDifferencePlot(dc, 451, -826, kind, 0, 0, C->m_resSci.m_fL);
        return;
    }
    // With a standard, block 0 holds the standard's name and texts, and block 1 holds the
    // sample's.
    name(S->m_strName, -250);
    name(C->m_strName, -538);
    report::Texts sTexts;
    report::FormatTexts(doc, *S, sTexts);
    report::FormatTexts(doc, *C, cTexts);
    static const char* const kVerdicted[5] = {"DE*ab", "DE*ch", "DE*94", "DEcmc", "DE*00"};
    for (int g = 0; g < 2; ++g) {
        if (!(g == 0 ? report::HasSci(C->m_nTestMode) : report::HasSce(C->m_nTestMode)))
            continue;
        const CColorResult& res = C->Result(g);
        for (int k = 0; k < count; ++k) {
            put(report::CellText(columns[k], report::CellRule::TrimmedWhole, sTexts, *S, g), k, 0, g);
            QString t = report::CellText(columns[k], report::CellRule::TrimmedWhole, cTexts, *C, g);
            const int j = report::ParamIndexOf(columns[k], report::CellRule::TrimmedWhole);
            // A column whose parameter is one of the five listed differences gets the sample's
            // verdict for this geometry appended in parentheses.
            if (j >= 0) {
                const QString pname = report::ParamName(j).trimmed();
                const QString* verdict = nullptr;
                if (pname == QLatin1String(kVerdicted[0])) verdict = &res.m_strVerdictDEab;
                else if (pname == QLatin1String(kVerdicted[1])) verdict = &res.m_strVerdictDEch;
                else if (pname == QLatin1String(kVerdicted[2])) verdict = &res.m_strVerdictDE94;
                else if (pname == QLatin1String(kVerdicted[3])) verdict = &res.m_strVerdictDEcmc;
                else if (pname == QLatin1String(kVerdicted[4])) verdict = &res.m_strVerdictDE00;
                if (verdict)
                    t += u'(' + *verdict + u')';
            }
            put(t, k, 1, g);
        }
        // The kind is the geometry, so SCI draws a crosshair and SCE a crosshair with a dot. In
        // mode 2 both land on the same plot, and the second call redraws the frame and labels.
        DrawDifferencePlot(dc, 451, -826, g, res.m_fDa, res.m_fDb, res.m_fL);
    }
}
