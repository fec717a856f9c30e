// The instrument dialogs against the instrument simulator: the 0 % and haze
// calibrations, the instrument information after link-up, the averaged
// measurement and the haze-test wizard. Each dialog runs through the prompt
// service: a test's handler shows it, presses its buttons and lets the event
// loop carry the requests and replies.

#include "link_fixture.h"

#include "AuditLog.h"
#include "CalibrationDlg.h"
#include "InstrumentDlg.h"
#include "InstrumentStrings.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>

namespace linktest {
namespace {

using Fault = InstrumentSimulator::Fault;

int ResultOf(QDialog& d)
{
    return d.result() == QDialog::Rejected ? IDCANCEL : d.result();
}

class InstrumentDialogTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        instrumentdlg::g_nPollIntervalMs = 5;
    }
    void TearDown() override
    {
        instrumentdlg::g_nPollIntervalMs = 500;
        LinkTest::TearDown();
    }

    // Connects; the instrument information that follows the handshake is
    // left with Esc.
    void ConnectPast(int type)
    {
        Connect(type);
        ASSERT_TRUE(WaitFor([this] { return prompts.calls.size() >= 1; }));
        frame->m_bShowInstrumentInfo = false;
        prompts.calls.clear();
    }

    // Shows a calibration dialog, presses "校正" and waits until its wait is
    // over; closes it unless it closed itself.
    static int PressCalibrate(QDialog& d)
    {
        auto& dlg = static_cast<CCalibrationDlgBase&>(d);
        dlg.show();
        dlg.CalibrateButton()->click();
        EXPECT_TRUE(WaitFor([&] { return !dlg.IsWaiting(); }));
        if (dlg.isVisible())
            dlg.reject();
        return ResultOf(dlg);
    }

    // The mean of readings as they arrive in the visible-range form.
    static std::pair<sim::Spectrum, sim::Spectrum> VisibleMean(
        const std::vector<std::pair<sim::Spectrum, sim::Spectrum>>& readings)
    {
        sim::Spectrum a{}, b{};
        for (const auto& r : readings) {
            const sim::Spectrum ra = sim::AsReceivedVisible(r.first), rb = sim::AsReceivedVisible(r.second);
            for (size_t i = 0; i < a.size(); ++i) {
                a[i] += ra[i];
                b[i] += rb[i];
            }
        }
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] /= float(readings.size());
            b[i] /= float(readings.size());
        }
        return {a, b};
    }
};

// --- calibration -------------------------------------------------------------------

TEST_F(InstrumentDialogTest, F3AndF4CalibrateBothFamilies)
{
    struct Case {
        int type;
        uint8_t family;
    };
    for (const Case c : {Case{1281, 0xBC}, Case{1286, 0xBC}, Case{1283, 0xBD}}) {
        SCOPED_TRACE(c.type);
        frame.reset();
        instrument.reset();
        ConnectPast(c.type);
        frame->m_nBlackCalDone = 0;
        frame->m_nWhiteCalDone = 0;

        prompts.QueueModal(PressCalibrate);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_BLACK_CAL));
        EXPECT_EQ(instrument->CountReceived(c.family, 0x00), 1);
        EXPECT_EQ(frame->m_nBlackCalDone, 1);

        prompts.QueueModal([](QDialog& d) {
            const int r = PressCalibrate(d);
            EXPECT_TRUE(static_cast<CCalibrationDlgBase&>(d).StatusIconDone());
            return r;
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_WHITE_CAL));
        // The spectral haze calibration is two steps; the parser sends the second.
        EXPECT_EQ(instrument->CountReceived(c.family, 0x01), c.family == 0xBC ? 2 : 1);
        EXPECT_EQ(frame->m_nWhiteCalDone, 1);
        EXPECT_EQ(frame->m_bCalReplyArrived, 0);
        EXPECT_FALSE(frame->IsBusy());
        ASSERT_EQ(prompts.calls.size(), 2u);
        EXPECT_EQ(prompts.calls[0].dialogClass, QStringLiteral("CBlackCalibrationDlg"));
        EXPECT_EQ(prompts.calls[1].dialogClass, QStringLiteral("CWhiteCalibrationDlg"));
        prompts.calls.clear();
    }
}

TEST_F(InstrumentDialogTest, CalibrationDialogTextsFollowTheFlow)
{
    // Haze-only: the one-step flow, captioned "校准".
    ConnectPast(1284);
    CWhiteCalibrationDlg white(*frame);
    white.show();
    EXPECT_EQ(white.windowTitle(), LoadResString(IDS_BUTTON_CALIBRATE));
    EXPECT_EQ(white.Prompt()->text(), LoadResString(IDS_HAZE_CAL_PROMPT).remove(QStringLiteral("100%")));
    EXPECT_FALSE(white.StatusIconDone());
    // Preset as done: the done icon before anything was sent.
    CBlackCalibrationDlg black(*frame);
    black.m_nResult = 1;
    black.show();
    EXPECT_TRUE(black.StatusIconDone());
    EXPECT_EQ(black.windowTitle(), LoadResString(IDS_BUTTON_BLACK_CAL));
    EXPECT_EQ(black.Prompt()->text(), LoadResString(IDS_ZERO_CAL_PROMPT));
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x00), 0);
}

TEST_F(InstrumentDialogTest, AFailedCalibrationKeepsTheDialogOpen)
{
    for (const int type : {1282, 1285}) {
        SCOPED_TRACE(type);
        frame.reset();
        instrument.reset();
        ConnectPast(type);
        instrument->calResult = 0;
        frame->m_nBlackCalDone = 1;   // an earlier success
        prompts.QueueModal([](QDialog& d) {
            auto& dlg = static_cast<CCalibrationDlgBase&>(d);
            dlg.show();
            dlg.CalibrateButton()->click();
            EXPECT_TRUE(WaitFor([&] { return !dlg.IsWaiting(); }));
            // Failed: the failed text, the not-done icon, still open.
            EXPECT_EQ(dlg.windowTitle(), LoadResString(IDS_ZERO_CAL_FAILED));
            EXPECT_FALSE(dlg.StatusIconDone());
            EXPECT_TRUE(dlg.isVisible());
            dlg.ExitButton()->click();
            return ResultOf(dlg);
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_BLACK_CAL));
        EXPECT_EQ(frame->m_nBlackCalDone, 0);
        EXPECT_EQ(MessageCount(IDS_CAL_FAILED), 1);
    }
}

TEST_F(InstrumentDialogTest, TheFortiethTickTellsTheTimeOutAndTheFlagDecides)
{
    ConnectPast(1281);
    // Ticks driven by hand.
    instrumentdlg::g_nPollIntervalMs = 3600 * 1000;
    frame->m_nBlackCalDone = 0;

    // A reply that arrives with the 40th tick: time-out text, yet done and OK.
    instrument->InjectFault(Fault::Hold);
    CBlackCalibrationDlg dlg(*frame);
    dlg.show();
    dlg.CalibrateButton()->click();
    for (int i = 0; i < 39; ++i)
        dlg.OnTimer();
    EXPECT_TRUE(dlg.IsWaiting());
    EXPECT_EQ(dlg.windowTitle(), LoadResString(IDS_ZERO_CAL_RUNNING));
    ASSERT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBC, 0x00) == 1; }));
    instrument->Release();
    ASSERT_TRUE(WaitFor([this] { return frame->m_bCalReplyArrived == 1; }));
    dlg.OnTimer();
    EXPECT_EQ(dlg.windowTitle(), LoadResString(IDS_ZERO_CAL_TIMEOUT));
    EXPECT_TRUE(dlg.StatusIconDone());
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_nResult, 1);

    // No reply at all: the time-out text and the dialog stays open.
    frame->m_nWhiteCalDone = 0;
    instrument->InjectFault(Fault::Drop, 2);
    CWhiteCalibrationDlg white(*frame);
    white.show();
    white.CalibrateButton()->click();
    for (int i = 0; i < 40; ++i)
        white.OnTimer();
    EXPECT_FALSE(white.IsWaiting());
    EXPECT_EQ(white.windowTitle(), LoadResString(IDS_HAZE_CAL_TIMEOUT));
    EXPECT_FALSE(white.StatusIconDone());
    EXPECT_TRUE(white.isVisible());
}

TEST_F(InstrumentDialogTest, ASuccessfulZeroCalibrationChainsTheHazeCalibration)
{
    ConnectPast(1282);
    frame->m_nBlackCalDone = 0;
    frame->m_nWhiteCalDone = 0;
    frame->m_bChainWhiteCal = 1;
    // The test-standard dialog's hook: 0 %, then haze, cancelled.
    prompts.QueueModal(PressCalibrate);
    prompts.QueueModal([](QDialog& d) {
        EXPECT_EQ(d.metaObject()->className(), QByteArray("CWhiteCalibrationDlg"));
        d.show();
        d.reject();
        return ResultOf(d);
    });
    EXPECT_EQ(frame->RunBlackCalibration(), IDOK);
    EXPECT_EQ(frame->m_bChainWhiteCal, 0);
    EXPECT_EQ(prompts.calls.size(), 2u);

    // A failed 0 % calibration opens nothing and the chain stays asked for.
    instrument->calResult = 0;
    frame->m_bChainWhiteCal = 1;
    prompts.calls.clear();
    prompts.QueueModal(PressCalibrate);
    EXPECT_EQ(frame->RunBlackCalibration(), IDCANCEL);
    EXPECT_EQ(prompts.calls.size() - prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(frame->m_bChainWhiteCal, 1);
}

TEST_F(InstrumentDialogTest, ACalibrationDialogLeftDuringItsWaitFreesTheLink)
{
    ConnectPast(1281);
    frame->m_nBlackCalDone = 0;
    instrument->InjectFault(Fault::Hold);
    prompts.QueueModal([this](QDialog& d) {
        auto& dlg = static_cast<CCalibrationDlgBase&>(d);
        dlg.show();
        dlg.CalibrateButton()->click();
        EXPECT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBC, 0x00) == 1; }));
        EXPECT_TRUE(frame->IsBusy());
        dlg.reject();
        return ResultOf(dlg);
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_BLACK_CAL));
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_FALSE(frame->IsLinkTimerRunning(CMainFrame::IDT_CAL_TIMEOUT));
    // The late reply sets the frame's flags as any reply without a dialog.
    instrument->Release();
    ASSERT_TRUE(WaitFor([this] { return frame->m_bCalReplyArrived == 1; }));
    EXPECT_EQ(frame->m_nBlackCalDone, 1);
}

// --- instrument information -----------------------------------------------------------

TEST_F(InstrumentDialogTest, InstrumentInformationAfterLinkUpUntilAcceptedOrSkipped)
{
    // Esc: shown again with the next device information.
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = static_cast<CInstrumentDlg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.ModelText()->text(), QStringLiteral("SIM-1282"));
        EXPECT_EQ(dlg.SerialText()->text(), QStringLiteral("SN%1").arg(1282 * 7, 8, 10, QLatin1Char('0')));
        EXPECT_FALSE(dlg.ModelText()->isHidden());
        EXPECT_EQ(dlg.CalibrationButton()->text(), LoadResString(IDS_BUTTON_WHITE_CAL));
        EXPECT_EQ(dlg.Hint()->text(), LoadResString(IDS_INFO_HINT_ASTM));
        EXPECT_FALSE(dlg.StatusIconDone());
        dlg.reject();
        return ResultOf(dlg);
    });
    Connect(1282);
    ASSERT_TRUE(WaitFor([this] { return prompts.calls.size() == 1; }));
    EXPECT_TRUE(frame->m_bShowInstrumentInfo);

    // Calibrated from the dialog: it closes itself and the flags go back.
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = static_cast<CInstrumentDlg&>(d);
        dlg.show();
        dlg.CalibrationButton()->click();
        EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        EXPECT_EQ(dlg.windowTitle(), LoadResString(IDS_INFO_CAL_DONE));
        EXPECT_TRUE(dlg.StatusIconDone());
        return ResultOf(dlg);
    });
    frame->ShowDeviceInfo();
    ASSERT_TRUE(WaitFor([this] { return prompts.calls.size() == 2; }));
    EXPECT_FALSE(frame->m_bShowInstrumentInfo);
    EXPECT_EQ(frame->m_nBlackCalDone, 1);
    EXPECT_EQ(frame->m_nWhiteCalDone, 1);
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x01), 2);

    // Accepted once: later device information shows nothing.
    frame->ShowDeviceInfo();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.calls.size(), 2u);
}

TEST_F(InstrumentDialogTest, InstrumentInformationOfAHazeOnlyTypeAndSkip)
{
    StartInstrument(1285);
    instrument->deviceInfo.m_bHideModelRow = 1;
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = static_cast<CInstrumentDlg&>(d);
        dlg.show();
        EXPECT_TRUE(dlg.ModelText()->isHidden());
        EXPECT_TRUE(dlg.ModelLabel()->isHidden());
        EXPECT_FALSE(dlg.SerialText()->isHidden());
        EXPECT_EQ(dlg.CalibrationButton()->text(), LoadResString(IDS_BUTTON_CALIBRATE));
        EXPECT_EQ(dlg.CalibrationLabel()->text(), LoadResString(IDS_BUTTON_CALIBRATE));
        EXPECT_TRUE(dlg.Hint()->text().isEmpty());
        // One calibration closes it, whatever the 0 % flag.
        dlg.m_nBlackResult = 0;
        dlg.CalibrationButton()->click();
        EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        return ResultOf(dlg);
    });
    Connect(1285);
    ASSERT_TRUE(WaitFor([this] { return prompts.calls.size() == 1; }));
    EXPECT_EQ(frame->m_nWhiteCalDone, 1);
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x01), 1);

    // Skip copies the flags the dialog was given.
    frame->m_bShowInstrumentInfo = true;
    frame->m_nBlackCalDone = 0;
    frame->m_nWhiteCalDone = 1;
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = static_cast<CInstrumentDlg&>(d);
        dlg.show();
        dlg.m_nWhiteResult = 0;
        dlg.SkipButton()->click();
        return ResultOf(dlg);
    });
    frame->ShowDeviceInfo();
    ASSERT_TRUE(WaitFor([this] { return prompts.calls.size() == 2; }));
    EXPECT_FALSE(frame->m_bShowInstrumentInfo);
    EXPECT_EQ(frame->m_nWhiteCalDone, 0);
}

} // namespace
} // namespace linktest
