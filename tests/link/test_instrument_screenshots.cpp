// Pictures of the instrument dialogs for the documentation, in Simplified
// Chinese and in English. Disabled in the test runs; made on demand under a
// real X server (one line):
//   ORVELA_SCREENSHOTS=<folder> QT_QPA_PLATFORM=xcb xvfb-run -a build/bin/test_link
//   --gtest_also_run_disabled_tests --gtest_filter='*InstrumentScreenshots*'

#include "link_fixture.h"
#include "../fixed_instrument.h"

#include "CalibrationDlg.h"
#include "GetDataAvg.h"
#include "HazeDlg.h"
#include "InstrumentDlg.h"

#include <QApplication>
#include <QPixmap>

namespace linktest {
namespace {

// The fixture reuses the frame test's document and frame; each shot writes one dialog's grab into
// the folder that ORVELA_SCREENSHOTS names.
class InstrumentScreenshots : public frametest::FrameTest
{
protected:
    // The file name joins the folder, the dialog name and the language: "average-dialog" in "en"
    // becomes <folder>/average-dialog-en.png.
    void shoot(QDialog& dlg, const QString& name, const QString& lang)
    {
        dlg.show();
        // Events are run several times over, since handling one batch can post more before the
        // dialog is fully laid out and painted.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(qEnvironmentVariable("ORVELA_SCREENSHOTS"), name, lang);
        // The failure message carries the path, so a save that fails names its file.
        EXPECT_TRUE(dlg.grab().save(file)) << qPrintable(file);
        // The dialog is hidden so that the next dialog is shot on its own.
        dlg.hide();
    }
};

TEST_F(InstrumentScreenshots, DISABLED_EachDialogInBothLanguages)
{
    // With the variable empty, the path would start at "/" (for example
    // "/zero-calibration-dialog-en.png").
    ASSERT_FALSE(qEnvironmentVariable("ORVELA_SCREENSHOTS").isEmpty());
    Create(false);
    for (int language : {0, 2}) {
        const QString lang = language == 0 ? QStringLiteral("zh_CN") : QStringLiteral("en");
        // The string tables are loaded in each pass before any of that pass's dialogs is built.
        ASSERT_TRUE(LoadStringTables(frametest::BuildResources() + QStringLiteral("/strings"), language));
        doc->m_nModelCode = 1282;
        doc->SetModel(QStringLiteral("HT-1282"));
        doc->SetSerial(QStringLiteral("SN00008974"));
        {
            // Each dialog lives in its own block, so it is destroyed before the next one is built.
            CBlackCalibrationDlg dlg(*frame);
            dlg.m_nResult = 1;
            shoot(dlg, QStringLiteral("zero-calibration-dialog"), lang);
        }
        {
            CWhiteCalibrationDlg dlg(*frame);
            shoot(dlg, QStringLiteral("haze-calibration-dialog"), lang);
        }
        {
            CInstrumentDlg dlg(*frame);
            // The information dialog takes the model and serial that the document was given above.
            dlg.m_strModel = doc->GetModel();
            dlg.m_strSerial = doc->GetSerial();
            dlg.m_nWhiteResult = 0;
            shoot(dlg, QStringLiteral("instrument-information-dialog"), lang);
        }
        {
            // Reference spectra of a haze calibration, so the rows show haze.
            const sim::Spectrum white = sim::WhiteTile();
            FixedInstrument instrument;
            // The second reference is 0.6 % of the first at each point: a value of 1000 gives 6.
            for (size_t i = 0; i < white.size(); ++i) {
                instrument.refs.m_arrCalSpectrum1[i] = white[i];
                instrument.refs.m_arrCalSpectrum2[i] = white[i] * 0.006f;
            }
            CGetDataAvg dlg(*frame);
            dlg.show();
            const sim::Spectrum samples[] = {sim::RedSample(), sim::BlueSample(), sim::YellowSample()};
            for (const sim::Spectrum& s : samples) {
                // Each sample gets a scattered copy at 3 % of its values: a value of 200 gives 6.
                sim::Spectrum scattered = s;
                for (float& v : scattered)
                    v *= 0.03f;
                dlg.AddMeasurement(s.data(), scattered.data(), 0, 0, nullptr);
            }
            shoot(dlg, QStringLiteral("average-dialog"), lang);
        }
        {
            // The haze standard and the calibration results are set before the haze dialog is
            // built.
            doc->m_nHazeStandard = 1;
            frame->Link().TakeCalibrationResults(1, 1);
            CHazeDlg dlg(*frame);
            shoot(dlg, QStringLiteral("haze-test-dialog"), lang);
        }
    }
}

} // namespace
} // namespace linktest
