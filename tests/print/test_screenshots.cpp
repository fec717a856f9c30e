// Pictures of the print dialogs and a graphics-and-text preview for docs/,
// taken only when ORVELA_SCREENSHOT_DIR names a folder. Run under an X server:
//   ORVELA_SCREENSHOT_DIR=docs QT_QPA_PLATFORM=xcb xvfb-run -a
//       build/bin/test_print --gtest_filter='Screenshots*'
// The report pages are rendered from their PDF and need no display.

#include "print_fixture.h"

#include "PrintDialogs.h"

#include <QCheckBox>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

using namespace printtest;

namespace {

class Screenshots : public PrintFixture
{
protected:
    // Shoot shows the widget and waits 300 ms, so the event loop can lay it out and paint it
    // before grab() copies it. The PNG is written under dir joined with a slash, so dir is used
    // exactly as given, whether relative to the working directory or absolute.
    void Shoot(QWidget& w, const QString& name)
    {
        w.show();
        QTest::qWait(300);
        w.grab().save(dir + u'/' + name);
    }
    // Read from the environment once for each test. When it is empty, both tests skip before
    // building anything, so a normal test run writes no pictures.
    QString dir = qEnvironmentVariable("ORVELA_SCREENSHOT_DIR");
};

} // namespace

TEST_F(Screenshots, PrintDialogsAndPreview)
{
    if (dir.isEmpty())
        GTEST_SKIP() << "ORVELA_SCREENSHOT_DIR not set";
    SetPrintColumns({QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("DE*ab"),
                     QStringLiteral("550nm")});
    MakeSeries(0, 12, 0);
    doc.SetCompany(QStringLiteral("Orvela Lab"));
    doc.SetTester(QStringLiteral("Wang"));
    CKestrelView& v = View();
    {
        // Each dialog lives in its own block, so it is destroyed, and its window gone, before the
        // next one is shown and grabbed.
        Cprint_selections dlg(v);
        dlg.m_radioGraphics->setChecked(true);
        Shoot(dlg, QStringLiteral("print-selection.png"));
    }
    {
        CCPrintPT dlg(v);
        Shoot(dlg, QStringLiteral("print-content.png"));
    }
    {
        CRemarksDlg dlg(doc);
        Shoot(dlg, QStringLiteral("print-header.png"));
    }
    // Graphics report with all three charts and the data table. The print time is fixed so that
    // every run prints the same header time and gives the same picture.
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 1;
    v.m_bPrintData = 1;
    v.m_tPrintTime = 1765500000;
    // The preview dialog is modal, so the queued handler runs while it is open. It enlarges the
    // dialog, renders the pages, shows a single page fitted to the view and grabs it. Returning
    // IDCANCEL then closes the preview without printing, and OnFilePrintPreview returns.
    prompts.QueueModal([this](QDialog& d) {
        d.resize(1000, 900);
        auto* widget = d.findChild<QPrintPreviewWidget*>();
        if (widget) {
            widget->updatePreview();
            widget->setViewMode(QPrintPreviewWidget::SinglePageView);
            widget->fitInView();
        }
        Shoot(d, QStringLiteral("print-preview-graphics.png"));
        return IDCANCEL;
    });
    v.OnFilePrintPreview();
}

TEST_F(Screenshots, ReportPagesFromThePdf)
{
    // A data page of the graphics-and-text report with eight print columns
    // and a page of the multiple test report, long names and header texts
    // among them, as pdftoppm renders the PDF (100 dpi).
    if (dir.isEmpty())
        GTEST_SKIP() << "ORVELA_SCREENSHOT_DIR not set";
    SetPrintColumns({QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"), QStringLiteral("DE*ab"),
                     QStringLiteral("P/F DE*ab"), QStringLiteral("WI(ASTM E313-73)"),
                     QStringLiteral("Brightness coefficient(Y%)"), QStringLiteral("550nm")});
    MakeSeries(0, 14, 0);
    doc.m_pStandardColor->m_strName = QStringLiteral("高透明聚碳酸酯板材雾度与透光率抽检批次样品甲乙");
    doc.m_listSamples[2]->m_strName = QStringLiteral("高透明聚碳酸酯板材雾度与透光率抽检批次样品丙丁");
    doc.m_listSamples[5]->m_strName = QStringLiteral("PC-sheet haze lot 2024-11-07/A");
    doc.SetCompany(QStringLiteral("华东高分子材料检测与认证技术服务有限公司第三实验中心"));
    doc.SetDepartment(QStringLiteral("光学性能与颜色质量控制检测部门"));
    doc.SetTester(QStringLiteral("欧阳明远"));
    doc.SetReportTitle(QStringLiteral("聚碳酸酯板材雾度与透光率年度质量检验报告"));
    doc.SetSampleName(QStringLiteral("PC-2024-11 高透明聚碳酸酯板材"));
    CKestrelView& v = View();
    v.m_tPrintTime = 1765500000;
    // save renders only the first page (-f 1 -l 1) at 100 dpi. With -singlefile the tool writes
    // stem.png without a page-number suffix, which is the exact path the check loads. A null image
    // means the tool failed or wrote nothing there.
    const auto save = [this](const QString& pdf, const QString& name) {
        const QString stem = dir + u'/' + name;
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
        EXPECT_FALSE(QImage(stem + QStringLiteral(".png")).isNull()) << name.toStdString();
    };
    v.m_cReportKind = CKestrelView::kReportGraphics;
    // The charts are off here, so the first page of this report is the data page with the eight
    // columns.
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 0;
    v.m_bPrintData = 1;
    save(WritePdf(QStringLiteral("data.pdf"), 1.0 / 6.0), QStringLiteral("report-data-page-8-columns"));
    v.m_cReportKind = CKestrelView::kReportAll;
    save(WritePdf(QStringLiteral("test.pdf"), 1.0 / 6.0), QStringLiteral("report-test-page"));
}
