// One measurement at a time, over the pty with the simulator: the
// instrument's key, F5 and F6 start nothing and change nothing while a
// reading waits for its clarity, inside the averaging dialog, inside the
// haze-test wizard and inside a calibration dialog; what is filed is the
// press's own reading, in order. After the link was lost the averaging
// dialog and the wizard take no reading under the calibration that went
// with it: they ask for the calibration again first.

#include "reading_fixture.h"

#include "CalibrationDlg.h"
#include "GetDataAvg.h"
#include "HazeDlg.h"
#include "InstrumentStrings.h"
#include "ReportProgress.h"

#include <QLabel>
#include <QPushButton>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

class MeasureGatingTest : public ReadingTest
{
protected:
    int Requests(uint8_t family, uint8_t command) const { return instrument->CountReceived(family, command); }
    int ModalRuns(const char* dialogClass) const
    {
        int n = 0;
        for (const auto& c : prompts.calls)
            n += c.kind == ScriptedPrompts::Kind::Modal && c.dialogClass == QLatin1String(dialogClass);
        return n;
    }
    // Everything the instrument sent has been read, and what it posted
    // (the key's command) has run.
    bool Settled()
    {
        const bool read = WaitFor([this] { return instrument->Unread() == 0; });
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return read;
    }
    // The instrument's key, handled (the frame has seen it and what it
    // posted has run); a name is queued for a name dialog it
    // might open, so that a measurement it starts goes through.
    void PressKey(const QString& nameIfAsked)
    {
        QueueName(nameIfAsked);
        int presses = 0;
        const auto seen = QObject::connect(&frame->Link(), &CInstrumentLink::measureKeyPressed, [&] { ++presses; });
        instrument->PressMeasureKey();
        EXPECT_TRUE(WaitFor([&] { return presses > 0; }));
        QObject::disconnect(seen);
        EXPECT_TRUE(Settled());
    }
    // F6 as the frame gets it (the key posts the same command).
    void PressF6(const QString& nameIfAsked)
    {
        QueueName(nameIfAsked);
        frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE);
        EXPECT_TRUE(Settled());
    }
    // F5 or F6 (with a name) opens the averaging dialog: one reading taken
    // with its button, then the test's own steps; they end the dialog.
    void QueueAveragingDialog(const QString& name, const std::function<void(CGetDataAvg&)>& then)
    {
        QueueName(name);
        QueueShown<CGetDataAvg>([this, then](CGetDataAvg& dlg) {
            dlg.MeasureOnceButton()->click();
            EXPECT_TRUE(WaitFor([&] { return dlg.m_nCount == 1 && !frame->IsBusy(); }));
            then(dlg);
        });
    }
    // The port gone and back, the handshake done again.
    void Replug()
    {
        instrument->Vanish();
        EXPECT_TRUE(WaitFor([this] { return !frame->Link().IsUp(); }));
        EXPECT_TRUE(instrument->Return());
        EXPECT_TRUE(WaitFor([this] { return HandshakeDone(); }));
        EXPECT_TRUE(Settled());
    }
    // A name queued for a name dialog that never came is dropped.
    void ExpectNoNameAsked()
    {
        EXPECT_EQ(prompts.modals.size(), 1u) << "a name dialog was opened";
        prompts.modals.clear();
    }
};

// The key while the prompt to move the sample to the clarity port is open:
// nothing starts, and the reading is filed with its own clarity.
TEST_F(MeasureGatingTest, TheKeyWhileAReadingWaitsForItsClarityStartsNothing)
{
    ConnectWithStandard(1286, true);
    ClarityView clarityView;
    frame->SetActiveView(&clarityView);
    frame->m_pView = &clarityView;
    doc->SetViewServices(&clarityView);
    HookedPrompts hooked(prompts);
    ScopedPromptService scope(&hooked);
    int measureRequests = 0;
    bool pressed = false;
    hooked.whileOpen = [&](const QString& text) {
        if (pressed || text != LoadResString(IDS_CLARITY_PORT_PROMPT))
            return;
        pressed = true;
        const int before = Samples();
        measureRequests = Requests(0xBC, 0x02);
        PressKey(QStringLiteral("second"));
        // A second measurement, had it started, goes through here.
        if (prompts.modals.empty())
            WaitFor([&] { return Samples() > before && !frame->IsBusy(); }, 5000);
    };
    const int before = Samples();
    const int clarityRequests = Requests(0xBC, 0x04);
    const size_t taken = Taken(0xBC, 0x02).size();
    QueueName(QStringLiteral("first"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_TRUE(WaitFor([&] { return Samples() > before && !frame->IsBusy(); }));
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(pressed);
    ExpectNoNameAsked();
    EXPECT_EQ(Requests(0xBC, 0x02), measureRequests) << "the key started a measurement";
    EXPECT_EQ(Requests(0xBC, 0x04), clarityRequests + 1);
    ASSERT_EQ(Samples(), before + 1);
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("first"));
    ASSERT_EQ(Taken(0xBC, 0x02).size(), taken + 1);
    ExpectReading(LastSample(), Taken(0xBC, 0x02).back());
    const std::vector<int> clarity = Taken(0xBC, 0x04);
    ASSERT_FALSE(clarity.empty());
    EXPECT_EQ(LastSample()->m_fClarity, instrument->clarities[size_t(clarity.back())]);
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("Std"));
}

// Inside the averaging dialog opened by F5 the key and F6 change nothing:
// the average is filed as the new standard; only the dialog's own button
// measured.
TEST_F(MeasureGatingTest, TheKeyInsideTheAveragingDialogChangesNothing)
{
    ConnectWithStandard(1281, true);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AVERAGE_TEST));
    const struct {
        const char* what;
        bool key;
    } cases[] = {{"instrument key", true}, {"F6", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int samples = Samples();
        const int requests = Requests(0xBC, 0x02);
        const QString name = QStringLiteral("Avg ") + QLatin1String(c.what);
        int added = -1;
        QueueAveragingDialog(name, [&](CGetDataAvg& dlg) {
            c.key ? PressKey(QStringLiteral("intruder")) : PressF6(QStringLiteral("intruder"));
            ExpectNoNameAsked();
            added = dlg.m_nCount;
            dlg.AverageButton()->click();
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(added, 1);
        EXPECT_EQ(Requests(0xBC, 0x02), requests + 2) << "one reading of two steps";
        EXPECT_TRUE(frame->IsMeasureStandard());
        EXPECT_EQ(Samples(), samples);
        ASSERT_NE(doc->m_pStandard, nullptr);
        EXPECT_EQ(doc->m_pStandard->m_strName, name);
    }
}

// Inside the haze-test wizard (ISO, the comp-port prompt of a sample) the
// key opens no name dialog and no second wizard; the wizard's own button
// goes on through its passes and files the sample.
TEST_F(MeasureGatingTest, TheKeyInsideTheWizardChangesNothing)
{
    ConnectWithStandard(1281, true);
    doc->m_nHazeStandard = 1;
    const int samples = Samples();
    int finalStep = -1;
    bool closed = false;
    QueueName(QStringLiteral("iso"));
    QueueShown<CHazeDlg>([&](CHazeDlg& w) {
        CHazeDlg* wizard = &w;
        EXPECT_EQ(wizard->m_nStep, 3);
        EXPECT_EQ(wizard->m_stPrompt->text(), LoadResString(IDS_WIZARD_SAMPLE_COMP_PORT));
        PressKey(QStringLiteral("intruder"));
        ExpectNoNameAsked();
        wizard->m_btnAction->click();
        WaitFor([&] { return wizard->m_nStep == 4 && !frame->IsBusy(); }, 3000);
        if (wizard->m_nStep == 4) {
            wizard->m_btnAction->click();
            closed = WaitFor([&] { return !wizard->isVisible(); }, 3000);
        }
        finalStep = wizard->m_nStep;
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(ModalRuns("CHazeDlg"), 1);
    EXPECT_TRUE(closed) << "the wizard stopped at step " << finalStep;
    EXPECT_FALSE(frame->IsMeasureStandard());
    ASSERT_EQ(Samples(), samples + 1);
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("iso"));
    ExpectReading(LastSample(), Taken(0xBC, 0x02).back());
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("Std"));
}

// While the haze calibration dialog is open, before its start and between
// its two steps ("校准中..."), the key and F6 start nothing; the dialog
// shows the calibration's outcome and closes on its own.
TEST_F(MeasureGatingTest, TheKeyAndF6InsideTheCalibrationDialogStartNothing)
{
    ConnectWithStandard(1281, true);
    const struct {
        const char* what;
        bool key;
    } presses[] = {{"instrument key", true}, {"F6", false}};
    for (bool running : {false, true}) {
        for (const auto& p : presses) {
            SCOPED_TRACE(std::string(running ? "calibrating, " : "before the calibration, ") + p.what);
            const int samples = Samples();
            const int measures = Requests(0xBC, 0x02);
            const int steps = Requests(0xBC, 0x01);
            QString title;
            int result = 0;
            prompts.QueueModal([&](QDialog& d) {
                auto* dlg = qobject_cast<CWhiteCalibrationDlg*>(&d);
                if (!dlg)
                    return IDCANCEL;
                dlg->show();
                if (running) {
                    instrument->InjectFaultFor(0xBC, 0x01, Fault::Hold, 1, 1);
                    dlg->CalibrateButton()->click();
                    EXPECT_TRUE(WaitFor([&] { return Requests(0xBC, 0x01) == steps + 2; }));
                    EXPECT_EQ(dlg->windowTitle(), LoadResString(IDS_HAZE_CAL_RUNNING));
                }
                p.key ? PressKey(QStringLiteral("intruder")) : PressF6(QStringLiteral("intruder"));
                ExpectNoNameAsked();
                EXPECT_TRUE(dlg->isVisible());
                if (running) {
                    instrument->Release();
                    EXPECT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
                } else {
                    dlg->reject();
                }
                title = dlg->windowTitle();
                result = dlg->result() == QDialog::Rejected ? IDCANCEL : dlg->result();
                return result;
            });
            ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_WHITE_CAL));
            ASSERT_TRUE(Settled());
            EXPECT_EQ(Requests(0xBC, 0x02), measures);
            EXPECT_EQ(Samples(), samples);
            if (running) {
                EXPECT_EQ(result, IDOK);
                EXPECT_EQ(title, LoadResString(IDS_HAZE_CAL_DONE));
                EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
            }
        }
    }
}

// While the pages of a report are made the windows answer, but the key and
// F6 start nothing: the document stays as the report began; afterwards F6
// measures again.
TEST_F(MeasureGatingTest, TheKeyAndF6WhileAReportIsMadeStartNothing)
{
    ConnectWithStandard(1286, true);
    const int before = Samples();
    const int measureRequests = Requests(0xBC, 0x02);
    {
        CReportProgress report(nullptr);
        report.Begin(3);
        ASSERT_TRUE(report.Page(1));
        PressKey(QStringLiteral("key"));
        PressF6(QStringLiteral("f6"));
        EXPECT_EQ(Requests(0xBC, 0x02), measureRequests) << "a measurement started during the report";
        EXPECT_EQ(Samples(), before);
        prompts.modals.clear();
    }
    QueueName(QStringLiteral("after"));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_TRUE(WaitFor([&] { return Samples() == before + 1 && !frame->IsBusy(); }));
    EXPECT_EQ(LastSample()->m_strName, QStringLiteral("after"));
}

// The link lost and back while the averaging dialog is open: its next
// reading asks for the haze calibration first; without it nothing is
// measured, after it the reading is taken.
TEST_F(MeasureGatingTest, AfterALinkLossTheAveragingDialogAsksForTheCalibrationAgain)
{
    ConnectWithStandard(1281, true);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AVERAGE_TEST));
    int calibrationsAsked = 0, count = 0;
    bool measuredWithout = true;
    QueueAveragingDialog(QStringLiteral("avg"), [&](CGetDataAvg& dlgRef) {
        CGetDataAvg* dlg = &dlgRef;
        Replug();
        // The calibration asked for and not taken: nothing measured.
        const int before = ModalRuns("CWhiteCalibrationDlg");
        dlg->MeasureOnceButton()->click();
        measuredWithout = frame->IsBusy();
        EXPECT_TRUE(Settled());
        calibrationsAsked = ModalRuns("CWhiteCalibrationDlg") - before;
        // Taken: then the reading.
        prompts.QueueModal([&](QDialog& c) {
            auto* cal = qobject_cast<CWhiteCalibrationDlg*>(&c);
            if (!cal)
                return IDCANCEL;
            cal->show();
            cal->CalibrateButton()->click();
            EXPECT_TRUE(WaitFor([&] { return !cal->isVisible(); }));
            return cal->result() == QDialog::Rejected ? IDCANCEL : cal->result();
        });
        dlg->MeasureOnceButton()->click();
        EXPECT_TRUE(WaitFor([&] { return dlg->m_nCount == 2 && !frame->IsBusy(); }));
        count = dlg->m_nCount;
        dlg->reject();
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    EXPECT_EQ(calibrationsAsked, 1);
    EXPECT_FALSE(measuredWithout) << "a reading under the calibration lost with the link";
    EXPECT_EQ(count, 2);
    EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
}

// The link lost and back while the wizard waits at the comp-port prompt:
// its button goes back to the 0 % calibration instead of measuring, and
// the wizard's own calibration steps bring it back to the sample.
TEST_F(MeasureGatingTest, AfterALinkLossTheWizardAsksForTheCalibrationAgain)
{
    ConnectWithStandard(1281, true);
    doc->m_nHazeStandard = 1;
    int stepAfter = -1, stepRecalibrated = -1;
    bool measuredWithout = true;
    QString prompt;
    QueueName(QStringLiteral("iso"));
    QueueShown<CHazeDlg>([&](CHazeDlg& w) {
        CHazeDlg* wizard = &w;
        EXPECT_EQ(wizard->m_nStep, 3);
        Replug();
        wizard->m_btnAction->click();
        measuredWithout = frame->IsBusy() && frame->Link().HasLiveReading();
        EXPECT_TRUE(Settled());
        stepAfter = wizard->m_nStep;
        prompt = wizard->m_stPrompt->text();
        // 0 % calibration, then the haze calibration: back at the sample.
        wizard->m_btnAction->click();
        EXPECT_TRUE(WaitFor([&] { return wizard->m_nStep == 1 && !frame->IsBusy(); }));
        wizard->m_btnAction->click();
        EXPECT_TRUE(WaitFor([&] { return wizard->m_nStep == 3 && !frame->IsBusy(); }));
        stepRecalibrated = wizard->m_nStep;
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    EXPECT_FALSE(measuredWithout) << "a reading under the calibration lost with the link";
    EXPECT_EQ(stepAfter, 0);
    EXPECT_EQ(prompt, LoadResString(IDS_WIZARD_ZERO_CAL));
    EXPECT_EQ(stepRecalibrated, 3);
}

} // namespace
} // namespace linktest
