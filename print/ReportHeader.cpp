// Page header, footer and conditions block of the reports.

#include "KestrelView.h"
#include "ReportDC.h"

#include "KestrelDoc.h"
#include "LightSource.h"
#include "PrintIds.h"
#include "ReportCommon.h"
#include "StringTable.h"

#include <QDateTime>
#include <cmath>

// Draws the page header for three report kinds: the current and all-records kinds get only a
// centred title, while the graphics kind gets a mark, print time, title, sample name, an info line
// and a footer. Any other kind draws nothing.
void CKestrelView::DrawPageHeader(CReportDC& dc)
{
    CKestrelDoc& doc = *m_pDoc;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    if (m_cReportKind == kReportCurrent || m_cReportKind == kReportAll) {
        dc.SelectFont(m_lfReport[1]);
        dc.TextOut(400, -88, LoadResString(m_cReportKind == kReportCurrent ? IDS_REPORT_TITLE_SINGLE
                                                                            : IDS_REPORT_TITLE_MULTI));
        return;
    }
    if (m_cReportKind != kReportGraphics)
        return;

    dc.SelectFont(m_lfReport[11]);
    const QString mark = QStringLiteral("Lumetra");
    QSize sz = dc.GetTextExtent(mark);
    dc.TextOut(20 + sz.width() / 2, -50, mark);
    // The title's left limit: the mark's right edge plus a 10-unit gap.
    const int markRight = 20 + sz.width() + 10;

    const QDateTime when = QDateTime::fromSecsSinceEpoch(m_tPrintTime).toLocalTime();
    QString date;
    // An invalid print time still yields a date string of fixed shape, so its measured width can
    // bound the title.
    if (when.isValid())
        date = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", when.date().year(), when.date().month(),
                                 when.date().day(), when.time().hour(), when.time().minute(),
                                 when.time().second());
    else
        date = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", 0, 0, 0, -1, -1, -1);
    sz = dc.GetTextExtent(date);
    // Centred so that the date's right edge lands on 790, the right limit shared by the header
    // lines.
    dc.TextOut(790 - sz.width() / 2, -50, date);

    // The title between the mark and the date, the sample name across the
    // page, and the info line in three spaces around its three centres:
    // each fitted to its space.
    dc.SelectFont(m_lfReport[14]);
    QString title = doc.GetReportTitle();
    if (title.isEmpty())
        title = QStringLiteral("Customer Name");
    // sz still holds the date's extent here, so the title is clipped 10 units short of the date's
    // left edge.
    report::TextOutIn(dc, 400, -50, title, markRight, 790 - sz.width() - 10);

    dc.SelectFont(m_lfReport[15]);
    QString sample = doc.GetSampleName();
    if (sample.isEmpty())
        sample = QStringLiteral("Default 1024.st5");
    const int h = dc.GetTextExtent(sample).height();
    // The sample line sits 1.8 of its own line height below the title row; for example, h = 20
    // gives y = -86.
    report::TextOutIn(dc, 400, int(-50.0 - 1.8 * double(h)), sample, 20, 790);

    dc.SelectFont(m_lfReport[11]);
    const int y = report::InfoLineTop(dc, m_lfReport);
    // The three fields are centred at 140, 470 and 660 and clipped to spaces with 10-unit gaps
    // between them.
    report::TextOutIn(dc, 140, y, LoadResString(IDS_REPORT_INFO_COMPANY) + doc.GetCompany(), 20, 300);
    report::TextOutIn(dc, 470, y, LoadResString(IDS_REPORT_INFO_DEPARTMENT) + doc.GetDepartment(), 310, 560);
    report::TextOutIn(dc, 660, y, LoadResString(IDS_REPORT_INFO_TESTER) + doc.GetTester(), 570, 790);

    // Footer.
    dc.SelectFont(m_lfReport[12]);
    const QString page = QString::asprintf("%d", m_nCurPage);
    // The page number ends at the right limit of 790 on the footer line, while the version text is
    // centred at 400.
    dc.TextOut(790 - dc.GetTextExtent(page).width() / 2, -1120, page);
    dc.SelectFont(m_lfReport[13]);
    dc.TextOut(400, -1120, QStringLiteral("Orvela(Version %1)").arg(QStringLiteral("2.77.1.1.20211201")));
}

// Draws five label/value items on two lines, left-aligned from each item's x.
void CKestrelView::DrawConditionsBlock(CReportDC& dc)
{
    CKestrelDoc& doc = *m_pDoc;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    // Model code 1281 and haze models take the plain light label; all other models take the
    // light-and-angle label.
    const unsigned lightId =
        (doc.m_nModelCode == 1281 || doc.IsHazeModel()) ? IDS_REPORT_LIGHT : IDS_REPORT_LIGHT_ANGLE;
    // Each item reaches to the next one on its line (the last to the
    // printable edge); its value is fitted to what its label leaves.
    struct Item { int x, y, right; QString label, value; };
    const Item items[5] = {
        {50, -150, 510, report::TextOr(IDS_REPORT_COMPANY, QStringLiteral("公司名称")), doc.GetCompany()},
        {520, -150, report::kPrintableRight, report::TextOr(IDS_REPORT_DEPARTMENT, QStringLiteral("部门")),
         doc.GetDepartment()},
        {50, -200, 270, report::TextOr(IDS_REPORT_SAMPLE, QStringLiteral("样品名称")), doc.GetSampleName()},
        {280, -200, 510, report::TextOr(IDS_REPORT_TITLE, QStringLiteral("测试标题")), doc.GetReportTitle()},
        {520, -200, report::kPrintableRight, LoadResString(lightId),
         GetLightSourceText(doc.m_nDegreeMode[0], doc.m_nGyType[0])},
    };
    for (const Item& item : items) {
        const QString label = QStringLiteral("%1: ").arg(item.label);
        dc.SelectFont(m_lfReport[2]);
        // A label keeps its natural width but always leaves at least 40 units for its value; for
        // example, x = 50, right = 270 and a 250-wide label give labelRight = 230.
        const int labelRight = qMin(item.x + dc.GetTextExtent(label).width(), item.right - 40);
        report::TextOutIn(dc, item.x, item.y, label, item.x, labelRight);
        dc.SelectFont(m_lfReport[3]);
        // The value starts where the label ends, in its own font, and is fitted up to the item's
        // right limit.
        report::TextOutIn(dc, labelRight, item.y, item.value, labelRight, item.right);
    }
}
