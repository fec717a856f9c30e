// The ruled sample tables of the multiple test report.

#include "KestrelView.h"
#include "ReportDC.h"

#include "KestrelDoc.h"
#include "PrintIds.h"
#include "ReportCommon.h"
#include "StringTable.h"

#include <algorithm>
#include <cmath>

namespace {

// kBand is the height of one band: the grid's horizontal lines fall kBand apart below its top, and
// each heading or record row takes one band. y grows upward, so lower lines have more negative
// values.
constexpr int kBand = 36;
// The frame runs from kLeft to kRight. The nine vertical lines stand 73 apart leftward from
// kRight, at 697 down to 113, which puts the name cell's middle at 76 and the test-mode cell's
// middle at 149.
constexpr int kLeft = 40;
constexpr int kRight = 770;
// The value columns are centred at 222 + 73·i. The eighth (i = 7) sits at 733, in the last cell
// between 697 and the frame's edge at 770.
constexpr int kMaxTableColumns = 8;
constexpr int kHalfCell = 35;   // a text's room either side of its column's middle

// Text centred on x inside its 73-unit cell.
void cellText(CReportDC& dc, int x, int y, const QString& text)
{
    report::TextOutIn(dc, x, y, text, x - kHalfCell, x + kHalfCell);
}

// With closing set, the lowest horizontal line is the remark cell's top: a top of -244 with 19
// lines ends at -244 − 36·19 = -928.
struct GridShape
{
    int top, bottom;
    int lines;          // horizontal lines below the top
    bool closing;       // remarks cell and signature line
    bool tester;        // the tester after "检测人:"
};

// Sets font 5, centred text, a transparent background and a one-unit solid pen before any line or
// text, then draws the frame, the band lines, the heading band, the vertical lines and, for a
// closing grid, the remark and signature texts.
void drawGrid(CKestrelView& v, CReportDC& dc, const GridShape& g)
{
    dc.SelectFont(v.m_lfReport[5]);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectPen(ReportPen{PS_SOLID, 1, 0});
    // Frame.
    dc.FrameLines(kLeft, g.top, kRight, g.bottom);
    for (int i = 1; i <= g.lines; ++i) {
        dc.Line(kLeft, g.top - kBand * i, kRight, g.top - kBand * i);
    }
    // Heading band.
    const QString name = report::TextOr(IDS_REPORT_NAME, QStringLiteral("名称:"));
    int h = dc.GetTextExtent(name).height();
    // Each text's top is set down by half the band's spare height, which centres it in the heading
    // band: h 12 gives g.top − 12.
    cellText(dc, 76, g.top - (kBand - h) / 2, name);
    const QString mode = LoadResString(IDS_REPORT_TEST_MODE);
    h = dc.GetTextExtent(mode).height();
    // The second half takes any odd character, so five characters split into 2 and 3.
    const int half = int(mode.size()) / 2;
    cellText(dc, 149, g.top - (kBand - 2 * h) / 2, mode.left(half));
    cellText(dc, 149, g.top - (kBand - 2 * h) / 2 - h, mode.mid(half));

    v.DrawColumnHeadings(dc);
    // Every vertical line except the leftmost (j = 9) stops at -928 on a closing grid, so the
    // remark cell spans the frame from 113 to 770.
    const int ruledBottom = g.closing ? -928 : g.bottom;
    for (int j = 1; j <= 9; ++j) {
        const int x = kRight - 73 * j;
        dc.Line(x, g.top, x, j == 9 ? g.bottom : ruledBottom);
    }
    if (!g.closing)
        return;
    const QString remark = report::TextOr(IDS_REPORT_REMARK, QStringLiteral("备注:"));
    h = dc.GetTextExtent(remark).height();
    // The remark is centred in the 108-unit cell from -928 to -1036.
    cellText(dc, 76, -928 - (108 - h) / 2, remark);
    const QString inspector = report::TextOr(IDS_REPORT_INSPECTOR, QStringLiteral("检测人:"));
    const QString checker = report::TextOr(IDS_REPORT_CHECKER, QStringLiteral("审核:"));
    const QString date = report::TextOr(IDS_REPORT_DATE, QStringLiteral("日期:"));
    h = dc.GetTextExtent(inspector).height();
    // The signature line sits in the band below the frame's bottom at -1036. The tester's name is
    // added only for the single-page grid.
    const int y = -1036 - (kBand - h) / 2;
    // The signature line keeps inside the frame's width, with room after
    // "审核:" for a signature and after "日期:" for the date.
    report::TextOutIn(dc, 86, y, g.tester ? inspector + v.GetDocument()->GetTester() : inspector, kLeft, 420);
    report::TextOutIn(dc, 451, y, checker, 430, 640);
    report::TextOutIn(dc, 670, y, date, 650, 700);
}

// The record's name in a band with top B: on one, two or three lines by
// its width, each line inside the name cell; a name whose pieces would not
// fit is broken to the cell's width in a lower font and cut after three
// lines.
void drawName(CReportDC& dc, const QString& name, int B)
{
    const QSize sz = dc.GetTextExtent(name);
    // This rounds width/73 upward: 73 gives one line and 100 gives two. Any width over 146 gives
    // three or more, and all of those take the three-piece branch.
    const int lines = (sz.width() + 72) / 73;
    const int n = int(name.size());
    const int width = 2 * kHalfCell - 1;
    QStringList pieces;
    if (lines == 1)
        pieces << name;
    else if (lines == 2)
        pieces << name.left(n / 2) << name.mid(n / 2);
    else
        pieces << name.left(n / 3) << name.mid(n / 3, n / 3) << name.mid(2 * (n / 3));
    // Each piece must be at most 69 wide. One piece that is too wide sends the whole name to
    // FitLines.
    const bool fits = std::all_of(pieces.begin(), pieces.end(),
                                  [&](const QString& p) { return dc.GetTextExtent(p).width() <= width; });
    const LOGFONTW selected = dc.Font();
    int h = sz.height();
    if (!fits) {
        const report::FittedLines fit = report::FitLines(dc, name, width, 3, selected.lfHeight);
        pieces = fit.lines;
        h = fit.height;
        dc.SelectFont(fit.font);
    }
    // With h 12, one piece lands at B − 12, and two pieces at B − 6 and B − 18, 12 apart around
    // the band's middle. Three pieces sit at fixed 12-unit steps.
    if (pieces.size() == 1) {
        dc.TextOut(76, B - (kBand - h) / 2, pieces[0]);
    } else if (pieces.size() == 2) {
        dc.TextOut(76, B - (kBand - h) / 2 + 6, pieces[0]);
        dc.TextOut(76, B - (kBand - h) / 2 - 6, pieces[1]);
    } else {
        dc.TextOut(76, B - 1, pieces[0]);
        dc.TextOut(76, B - 13, pieces[1]);
        dc.TextOut(76, B - 25, pieces[2]);
    }
    dc.SelectFont(selected);
}

// Up to eight columns go in the order PrintColumns gives, each centred in its 73-wide cell.
// geometry picks the result the texts come from.
void drawCells(CReportDC& dc, const report::Texts& texts, const CSourceColor& record, int geometry, int B)
{
    const QStringList columns = report::PrintColumns();
    const int count = qMin(int(columns.size()), kMaxTableColumns);
    for (int i = 0; i < count; ++i) {
        const QString t = report::CellText(columns[i], report::CellRule::ExactCutColon, texts, record, geometry);
        const int h = dc.GetTextExtent(t).height();
        cellText(dc, 222 + 73 * i, B - (kBand - h) / 2, t);
    }
}

// One record's row(s): each record starts in band B and takes the bands it
// uses (SCI then SCE for a record measured in both).
void drawRecordRow(CReportDC& dc, const CKestrelDoc& doc, CColor& color, int B, bool testStandard)
{
    report::Texts texts;
    report::FormatTexts(doc, color, texts);
    // Test mode 0 writes one SCI row with the test standard, 1 one SCE row, and 2 both rows, the
    // name repeated. Any other mode draws nothing.
    switch (color.m_nTestMode) {
    case 0: {
        drawName(dc, color.m_strName, B);
        if (testStandard) {
            const int h = dc.GetTextExtent(color.m_strTestStandard).height();
            cellText(dc, 149, B - (kBand - h) / 2, color.m_strTestStandard);
        }
        drawCells(dc, texts, color, 0, B);
        break;
    }
    case 1:
        drawName(dc, color.m_strName, B);
        drawCells(dc, texts, color, 1, B);
        break;
    case 2:
        drawName(dc, color.m_strName, B);
        drawName(dc, color.m_strName, B - kBand);
        drawCells(dc, texts, color, 0, B);
        drawCells(dc, texts, color, 1, B - kBand);
        break;
    default:
        break;
    }
}

} // namespace

void CKestrelView::DrawSinglePageGrid(CReportDC& dc)
{
    drawGrid(*this, dc, {-244, -1036, 19, true, true});
}

// The first page's lowest line lies at -244 − 36·22 = -1036, one band above its bottom at -1072.
// The middle page reaches the same line from -100 with 26 lines, and the last page's 23 lines end
// at -928 for the remark cell.
void CKestrelView::DrawFirstPageGrid(CReportDC& dc)
{
    drawGrid(*this, dc, {-244, -1072, 22, false, false});
}

void CKestrelView::DrawMiddlePageGrid(CReportDC& dc)
{
    drawGrid(*this, dc, {-100, -1072, 26, false, false});
}

void CKestrelView::DrawLastPageGrid(CReportDC& dc)
{
    drawGrid(*this, dc, {-100, -1036, 23, true, false});
}

void CKestrelView::DrawColumnHeadings(CReportDC& dc)
{
    const QStringList columns = report::PrintColumns();
    if (m_cReportKind == kReportAll) {
        // T matches the grid's top for the page, so the headings fill the heading band that
        // drawGrid rules.
        const int T = m_nCurPage == 1 ? -244 : -100;
        const int count = qMin(int(columns.size()), kMaxTableColumns);
        for (int i = 0; i < count; ++i) {
            const QString& c = columns[i];
            const QSize sz = dc.GetTextExtent(c);
            const int x = 222 + 73 * i;
            // A heading under 40 wide takes one line. A wider one is split into halves by
            // character count.
            if (sz.width() < 40) {
                cellText(dc, x, T - (kBand - sz.height()) / 2, c);
            } else {
                const int n = int(c.size());
                const QString first = c.left(n / 2), second = c.mid(n / 2);
                const int h1 = dc.GetTextExtent(first).height();
                const int h2 = dc.GetTextExtent(second).height();
                cellText(dc, x, T - (kBand - 2 * h1) / 2, first);
                cellText(dc, x, int(double(T) - (double(kBand) - 1.5 * double(h2))), second);
            }
        }
    } else if (m_cReportKind == kReportCurrent) {
        // The current-record report takes up to ten headings: the first five across at x = 183 +
        // 126·q, the next five on alternate rows. Each heading is written at four tops, clipped to
        // x ± 61.
        const int count = qMin(int(columns.size()), 10);
        static const int kTopsFirst[4] = {-282, -410, -570, -698};
        static const int kTopsSecond[4] = {-346, -474, -634, -762};
        for (int i = 0; i < count; ++i) {
            const QString& c = columns[i];
            const int h = dc.GetTextExtent(c).height();
            const int q = i <= 4 ? i : i - 5;
            const int x = 183 + 126 * q;
            for (int k = 0; k < 4; ++k) {
                const int Y = i <= 4 ? kTopsFirst[k] : kTopsSecond[k];
                report::TextOutIn(dc, x, Y - (32 - h) / 2, c, x - 61, x + 61);
            }
        }
    }
}

void CKestrelView::DrawTestTableStandard(CReportDC& dc)
{
    dc.SelectFont(m_lfReport[5]);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    CKestrelDoc& doc = *m_pDoc;
    std::unique_ptr<CColor> standard = report::StandardCopy(doc, doc.m_nDegreeMode[0], doc.m_nGyType[0]);
    // Without a standard copy, nothing is drawn beyond the font and alignment.
    if (!standard)
        return;
    // -280 is the band just under the first page's heading band (-244 − 36).
    drawRecordRow(dc, doc, *standard, -280, true);
}

void CKestrelView::DrawTestTableRow(CReportDC& dc, CColor* pColor, int row)
{
    dc.SelectFont(m_lfReport[5]);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    if (!pColor)
        return;
    // Rows start below the heading band: at -316 (= -244 − 72, under the standard's row) on page
    // 1, and at -136 (= -100 − 36) on other pages. Row 2 of page 1 starts at -388.
    const int T = m_nCurPage == 1 ? -316 : -136;
    drawRecordRow(dc, *m_pDoc, *pColor, T - kBand * row, true);
}
