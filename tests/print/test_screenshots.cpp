// Pictures of the print dialogs and a graphics-and-text preview for docs/,
// taken only when ORVELA_SCREENSHOT_DIR names a folder. Run under an X server:
//   ORVELA_SCREENSHOT_DIR=docs QT_QPA_PLATFORM=xcb xvfb-run -a
//       build/bin/test_print --gtest_filter='Screenshots*'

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
    void Shoot(QWidget& w, const QString& name)
    {
        w.show();
        QTest::qWait(300);
        w.grab().save(dir + u'/' + name);
    }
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
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 1;
    v.m_bPrintData = 1;
    v.m_tPrintTime = 1765500000;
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
