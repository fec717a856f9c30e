// Pictures of the instrument-write and standard-entry dialogs for the
// documentation. Disabled in the test runs; made on demand under a real X
// server (one line):
//   ORVELA_SCREENSHOTS=<folder> QT_QPA_PLATFORM=xcb xvfb-run -a build/bin/test_link
//   --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'

#include "link_fixture.h"

#include "CaliberSetting.h"
#include "EnterTargetDlg.h"
#include "KestrelDoc.h"
#include "NewStandDlg.h"
#include "SpectralEntryDlg.h"
#include "TargetDialogs.h"
#include "ThDataFit.h"
#include "XPBar.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace linktest {
namespace {

// A fixture holding one method, shoot, which shows a dialog, lets pending events run, grabs it
// into a PNG in the ORVELA_SCREENSHOTS folder and hides it again.
class WritesScreenshots : public LinkTest
{
protected:
    void shoot(QWidget& w, const QString& name)
    {
        w.show();
        // Five rounds of processEvents let the events that show() posts (such as layout and paint)
        // run before grab(), so the picture is of the finished dialog.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // With ORVELA_SCREENSHOTS=out and name "aperture-dialog", the file is
        // out/aperture-dialog.png.
        const QString file = QStringLiteral("%1/%2.png").arg(qEnvironmentVariable("ORVELA_SCREENSHOTS"), name);
        // EXPECT rather than ASSERT, so one failed save still lets the remaining dialogs be
        // pictured; the message names the file.
        EXPECT_TRUE(w.grab().save(file)) << qPrintable(file);
        w.hide();
    }
};

// The DISABLED_ prefix makes gtest skip this unless --gtest_also_run_disabled_tests is given.
TEST_F(WritesScreenshots, DISABLED_EachDialog)
{
    // Without the folder, every file would be written at the root, for example
    // /aperture-dialog.png.
    ASSERT_FALSE(qEnvironmentVariable("ORVELA_SCREENSHOTS").isEmpty());
    Create();
    // Set before CaliberSetting is constructed from *doc, so whatever the constructor reads
    // already sees it.
    doc->m_nHazeCaliber = 1;
    { CaliberSetting d(*doc, *frame); shoot(d, QStringLiteral("aperture-dialog")); }
    {
        NewStandDlg d;
        d.NameEdit()->setText(QStringLiteral("PET-12"));
        d.HazeEdit()->setText(QStringLiteral("12.5"));
        d.TransmittanceEdit()->setText(QStringLiteral("88"));
        shoot(d, QStringLiteral("new-standard-dialog"));
    }
    {
        ThDataFit d(*frame);
        d.m_listMeasuredEdits[0]->setText(QStringLiteral("1.20000"));
        d.m_listTargetEdits[0]->setText(QStringLiteral("1.00000"));
        shoot(d, QStringLiteral("fitting-table-dialog"));
    }
    // item is the index chosen in DataTypeCombo and mode the radio button clicked, so {1, 2,
    // "lab-sci-sce"} gives manual-entry-lab-sci-sce.png.
    struct Layout { int item; int mode; const char* name; };
    // The spectral SCI/SCE layout is taken on a display (tests/e2e).
    const Layout layouts[] = {{0, 0, "haze"}, {1, 0, "lab-sci"}, {1, 2, "lab-sci-sce"}, {3, 0, "spectral-sci"}};
    for (const Layout& l : layouts) {
        // A fresh dialog for each layout, so no selection carries over from the previous picture.
        CEnterTargetDlg d(1282);
        d.DataTypeCombo()->setCurrentIndex(l.item);
        d.Radio(l.mode)->click();
        shoot(d, QStringLiteral("manual-entry-%1").arg(QString::fromLatin1(l.name)));
    }
    {
        // red is declared before d, so it is destroyed after d and m_pSource never outlives what
        // it points to.
        CColor red(sim::RedSample().data(), sim::RedSample().data(), 0, 0, 4, nullptr, 0);
        red.m_strName = QStringLiteral("Red");
        Cuildstanarddlg d;
        d.m_pSource = &red;
        shoot(d, QStringLiteral("spectral-entry-dialog"));
    }
    { CBuildEmptyWhite d; shoot(d, QStringLiteral("empty-white-dialog")); }
    { CTargetSelect d(*frame); shoot(d, QStringLiteral("standard-selection-dialog")); }
    // Set after the selection picture and before CNEW_COLOR_LAB_XYZ is built from *frame.
    frame->m_nTargetSelection = 1;
    { CNEW_COLOR_LAB_XYZ d(*frame); shoot(d, QStringLiteral("add-standard-dialog")); }
}

} // namespace
} // namespace linktest
