// Data pages of the graphics-and-text report: the heads of the standard and
// sample tables, the standard's rows and the sample rows.

#include "KestrelView.h"
#include "ReportDC.h"

#include "KestrelDoc.h"
#include "PrintIds.h"
#include "ReportCommon.h"
#include "StringTable.h"

namespace {

// x centre of print columns 0 to 7 on every data page.
constexpr int g_nPrintColumnX[8] = {305, 380, 455, 530, 605, 680, 755, 830};

struct RowPlace
{
    int nameDx;          // name x relative to x
    int line;            // text line relative to the row's y
    int labelDx;
    int standardDx;      // test standard x; 0 none
    int sciLine, sceLine;  // value lines (one of them for one geometry)
};

// Standard table: [geometry][set].
constexpr RowPlace kStandardRows[3][3] = {
    {{-8, -10, 73, 146, -10, 0}, {-10, -45, 78, 156, -45, 0}, {-10, -80, 78, 156, -80, 0}},
    {{-8, -10, 78, 0, 0, -10}, {0, -45, 78, 0, 0, -45}, {0, -80, 78, 0, 0, -75}},
    {{-8, -10, 70, 0, -2, -19}, {-8, -45, 70, 0, -37, -54}, {-8, -80, 70, 0, -72, -89}},
};
// Sample rows: [geometry][set].
constexpr RowPlace kSampleRows[3][3] = {
    {{0, -10, 82, 164, -10, 0}, {0, -35, 78, 156, -35, 0}, {0, -60, 78, 156, -60, 0}},
    {{0, -10, 78, 0, 0, -10}, {0, -40, 78, 0, 0, -40}, {0, -70, 78, 0, 0, -70}},
    {{0, -10, 78, 0, 0, -15}, {0, -40, 78, 0, -30, -45}, {0, -70, 78, 0, -60, -75}},
};

void drawNameCell(CReportDC& dc, const QString& name, int x, int line, int widthA)
{
    const QSize sz = dc.GetTextExtent(name);
    if (sz.width() >= 15 * widthA) {
        const int n = int(name.size());
        dc.TextOut(x, line + sz.height() / 2, name.left(n / 2));
        dc.TextOut(x, line - sz.height() / 2, name.mid(n / 2));
    } else {
        dc.TextOut(x, line, name);
    }
}

void drawValues(CReportDC& dc, const report::Texts& texts, const CSourceColor& record, int geometry, int line)
{
    const QStringList columns = report::PrintColumns();
    const int count = qMin(int(columns.size()), 8);
    for (int k = 0; k < count; ++k)
        dc.TextOut(g_nPrintColumnX[k], line,
                   report::CellText(columns[k], report::CellRule::TrimmedCutColon, texts, record, geometry));
}

// One row of a record under one set, placed by the table of its geometry.
void drawSetRow(CReportDC& dc, const CKestrelDoc& doc, CColor& color, const RowPlace& place, int x, int y,
                int widthA)
{
    report::Texts texts;
    report::FormatTexts(doc, color, texts);
    const int line = y + place.line;
    drawNameCell(dc, color.m_strName, x + place.nameDx, line, widthA);
    dc.TextOut(x + place.labelDx, line, color.GetIlluminantLabel());
    if (place.standardDx != 0)
        dc.TextOut(x + place.standardDx, line, color.m_strTestStandard);
    if (report::HasSci(color.m_nTestMode))
        drawValues(dc, texts, color, 0, y + place.sciLine);
    if (report::HasSce(color.m_nTestMode))
        drawValues(dc, texts, color, 1, y + place.sceLine);
}

} // namespace

void CKestrelView::DrawDataTableHeads(CReportDC& dc, int x, int y, unsigned char reserved)
{
    dc.SelectFont(m_lfReport[15]);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const int H = GetStandardTableHeight();
    const QString light = LoadResString(IDS_REPORT_LIGHT_HEAD);
    const QString testStandard = LoadResString(IDS_REPORT_TEST_STANDARD);
    const QString standardName = LoadResString(IDS_REPORT_STANDARD_NAME);
    dc.TextOut(x + 50, y - 40, standardName);
    dc.TextOut(x + 128, y - 40, light);
    dc.TextOut(x + 206, y - 40, testStandard);
    dc.TextOut(x + 50, y - H, LoadResString(IDS_REPORT_SAMPLE_NAME));
    dc.TextOut(x + 128, y - H, light);
    dc.TextOut(x + 206, y - H, testStandard);

    const QStringList columns = report::PrintColumns();
    const int lineHeight = dc.GetTextExtent(QStringLiteral("A")).height();
    for (int i = 0; i < 8; ++i) {
        const QString c = i < columns.size() ? columns[i] : QString();
        if (c.isEmpty())
            continue;
        const int w = dc.GetTextExtent(c).width();
        QString upper, lower;
        bool split = true;
        if (w < 48) {
            split = false;
        } else if (w <= 84) {
            const int p = c.indexOf(u'(');
            upper = p < 0 ? QString() : c.left(p);
            lower = p < 0 ? c : c.mid(p);
        } else {
            upper = c.left(c.size() / 2);
            lower = c.mid(c.size() / 2);
        }
        for (const int row : {y - 40, y - H}) {
            if (!split) {
                dc.TextOut(g_nPrintColumnX[i], row, c);
            } else {
                dc.TextOut(g_nPrintColumnX[i], row + lineHeight / 2, upper);
                dc.TextOut(g_nPrintColumnX[i], row - lineHeight / 2, lower);
            }
        }
    }
    const int h = dc.GetTextExtent(standardName).height();
    DrawStandardTable(dc, x + 60, int(double(y) - 40.0 - 1.5 * double(h)), reserved);
}

void CKestrelView::DrawStandardTable(CReportDC& dc, int x, int y, unsigned char)
{
    const int widthA = dc.GetTextExtent(QStringLiteral("A")).width();
    CKestrelDoc& doc = *m_pDoc;
    if (!doc.m_pStandardColor)
        return;
    dc.SelectFont(m_lfReport[19]);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, RGB(255, 0, 0)});
    const ReportBrush oldBrush = dc.SelectBrush(ReportBrush{false, RGB(255, 0, 0)});
    const int sets = report::LayoutClass(doc);
    const int mode = doc.m_pStandardColor->m_nTestMode;
    for (int k = 0; k < sets && mode >= 0 && mode <= 2; ++k) {
        std::unique_ptr<CColor> standard = report::StandardCopy(doc, doc.m_nDegreeMode[k], doc.m_nGyType[k]);
        drawSetRow(dc, doc, *standard, kStandardRows[mode][k], x, y, widthA);
        if (k == 0) {
            if (mode == 1)
                dc.Rectangle(20, y - 13, 30, y - 23);
            else
                dc.Rectangle(10, y - 13, 20, y - 23);
        }
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

void CKestrelView::DrawSampleRows(CReportDC& dc, int x, int y, unsigned char count, int first)
{
    const int widthA = dc.GetTextExtent(QStringLiteral("A")).width();
    dc.SelectFont(m_lfReport[19]);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    CKestrelDoc& doc = *m_pDoc;
    if (!doc.m_pStandardColor)
        return;
    const int layout = report::LayoutClass(doc);
    const int pitch = layout == 1 ? 40 : layout == 2 ? 65 : 97;
    const int dy = layout == 1 ? 70 : layout == 2 ? 30 : -5;
    const int n = int(doc.m_listSamples.size());
    int base = y - 2;
    for (int i = qMax(0, first); i < first + int(count) && i < n; ++i) {
        const COLORREF c = report::SampleColor(i);
        const ReportPen oldPen = dc.SelectPen(ReportPen{PS_SOLID, 1, c});
        const ReportBrush oldBrush = dc.SelectBrush(ReportBrush{false, c});
        std::unique_ptr<CColor> standard = report::StandardCopy(doc, doc.m_nDegreeMode[0], doc.m_nGyType[0]);
        std::unique_ptr<CColor> sample = report::SampleColorOf(doc, *doc.m_listSamples[i], standard.get());
        const int mode = sample->m_nTestMode;
        const int r = base + dy;
        for (int k = 0; k < layout && mode >= 0 && mode <= 2; ++k) {
            if (k > 0) {
                sample->SetObserverIlluminant(doc.m_nDegreeMode[k], doc.m_nGyType[k]);
                sample->CompareWithStandard(standard.get());
            }
            drawSetRow(dc, doc, *sample, kSampleRows[mode][k], x, r, widthA);
            if (k == 0)
                dc.Rectangle(10, r - 13, 20, r - 23);
        }
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
        base -= pitch;
    }
}
