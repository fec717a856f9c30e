// Type 1286 with the Clarity column, over the pty with the simulator: what
// is shown and printed of a sample is what its record holds once its
// clarity came (the summary table with its DClarity row, and the difference
// table of the current-data report page).

#include "reading_fixture.h"

#include "Color.h"
#include "KestrelView.h"
#include "Norm.h"
#include "NumberFormat.h"
#include "SourceColor.h"

#include <QPdfWriter>
#include <QProcess>
#include <QTableWidget>

#include <cmath>

namespace linktest {
namespace {

class ClarityShownTest : public ReadingTest
{
protected:
    QStringList SummaryRow(CKestrelView& view, int row)
    {
        QStringList texts;
        for (int c = 0; c < CKestrelView::kSummaryColumns; ++c) {
            const QTableWidgetItem* it = view.m_listSummary->item(row, c);
            texts << (it ? it->text() : QString());
        }
        return texts;
    }
    // The text of the current-data report page.
    QString CurrentDataPage(CKestrelView& view)
    {
        const QString pdf = docs.path() + QStringLiteral("/current.pdf");
        {
            QPdfWriter writer(pdf);
            writer.setResolution(600);
            view.m_cReportKind = CKestrelView::kReportCurrent;
            EXPECT_TRUE(view.PrintPages(writer));
        }
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(tool.waitForFinished(-1));
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
};

TEST_F(ClarityShownTest, TheSummaryAndTheReportShowTheSamplesClarityAsItsRecordHoldsIt)
{
    ConnectWithStandard(1286, true);
    ClarityView clarityView;
    ShowClarity(clarityView);
    // DClarity judged within 10: the standard and the sample differ by less.
    doc->m_pNorm->m_nFormula = 3;
    doc->m_pNorm->m_fTolDClarity = 10.0f;
    doc->SyncRecordContext();
    MeasureStandard(QStringLiteral("Std"));
    MeasureSample(QStringLiteral("S1"));
    ASSERT_TRUE(WaitFor([&] { return !frame->IsBusy() && LastSample() && LastSample()->m_fClarity != 0.0f; }));
    ASSERT_EQ(Samples(), 1);
    const float standardClarity = doc->m_pStandard->m_fClarity;
    const float sampleClarity = LastSample()->m_fClarity;
    ASSERT_GT(standardClarity, 0.0f);
    ASSERT_GT(sampleClarity, 0.0f);
    ASSERT_LT(std::fabs(sampleClarity - standardClarity), 10.0f);
    // The sample as a click on its row shows it.
    const CColor clicked(*LastSample(), doc->m_nDegreeMode[0], doc->m_nGyType[0], doc->m_pStandardColor);
    ASSERT_EQ(clicked.m_fClarity, sampleClarity);
    ASSERT_FALSE(clicked.m_resSci.m_strVerdictDClarity.isEmpty());
    EXPECT_EQ(clicked.m_resSci.m_strVerdictDClarity, doc->m_pNorm->m_strPassDClarity);

    CKestrelView view(doc.get(), nullptr, ViewTimings{60000, 60000});
    view.RefreshDisplays();
    ASSERT_EQ(view.m_listSummary->rowCount(), 1);
    const QString two = FormatTwoDecimals(standardClarity);
    EXPECT_EQ(SummaryRow(view, 0),
              QStringList({QStringLiteral("Clarity"), two, FormatTwoDecimals(sampleClarity),
                           FormatTwoDecimals(clicked.m_fDClarity), FormatTwoDecimals(10.0f),
                           clicked.m_resSci.m_strVerdictDClarity}));

    frame->m_strPrintParams[0] = QStringLiteral("Clarity");
    frame->m_strPrintParams[1] = QStringLiteral("DClarity");
    frame->m_nPrintParamCount = 2;
    const QString page = CurrentDataPage(view);
    EXPECT_TRUE(page.contains(FormatTwoDecimals(sampleClarity))) << page.toStdString();
    EXPECT_TRUE(page.contains(FormatTwoDecimals(clicked.m_fDClarity))) << page.toStdString();
    EXPECT_FALSE(page.contains(FormatTwoDecimals(-standardClarity))) << page.toStdString();
}

} // namespace
} // namespace linktest
