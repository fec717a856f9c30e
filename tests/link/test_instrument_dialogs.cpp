// The instrument dialogs against the instrument simulator: the 0 % and haze
// calibrations, the instrument information after link-up, the averaged
// measurement and the haze-test wizard. Each dialog runs through the prompt
// service: a test's handler shows it, presses its buttons and lets the event
// loop carry the requests and replies.

#include "link_fixture.h"

#include "AnsiCodec.h"
#include "AuditLog.h"
#include "CalibrationDlg.h"
#include "GetDataAvg.h"
#include "HazeDlg.h"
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
        frame->Link().TakeCalibrationResults(0, 0);

        prompts.QueueModal(PressCalibrate);
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_BLACK_CAL));
        EXPECT_EQ(instrument->CountReceived(c.family, 0x00), 1);
        EXPECT_EQ(frame->Link().BlackCalDone(), 1);

        prompts.QueueModal([](QDialog& d) {
            const int r = PressCalibrate(d);
            EXPECT_TRUE(static_cast<CCalibrationDlgBase&>(d).StatusIconDone());
            return r;
        });
        ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_WHITE_CAL));
        // The spectral haze calibration is two steps; the parser sends the second.
        EXPECT_EQ(instrument->CountReceived(c.family, 0x01), c.family == 0xBC ? 2 : 1);
        EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
        EXPECT_FALSE(frame->IsBusy());
        ASSERT_EQ(prompts.calls.size(), 2u);
        EXPECT_EQ(prompts.calls[0].dialogClass, QStringLiteral("CBlackCalibrationDlg"));
        EXPECT_EQ(prompts.calls[1].dialogClass, QStringLiteral("CWhiteCalibrationDlg"));
        prompts.calls.clear();
    }
    // Each command is logged when it opens and closes its dialog, and each
    // outcome too.
    QFile log(GetLogFolder() + GetLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = AnsiDecode(log.readAll());
    for (unsigned id : {IDS_LOG_OPEN_ZERO_CAL, IDS_LOG_CLOSE_ZERO_CAL, IDS_LOG_OPEN_HAZE_CAL, IDS_LOG_CLOSE_HAZE_CAL,
                        IDS_ZERO_CAL_DONE, IDS_HAZE_CAL_DONE})
        EXPECT_TRUE(text.contains(LoadResString(id))) << id;
}

// A haze-only instrument whose device information the handshake gave up on
// (its answers lost three times): F4, or F5 with no calibration yet, and
// 校正 in the dialog. The device information is asked again and answered;
// the calibration goes out as the haze-only type's (BD 01) and is done at
// the first 校正, the dialog closing itself; F5 then files its reading.
TEST_F(InstrumentDialogTest, ACalibrationAskedBeforeTheTypeIsKnownCalibratesAsTheInstrumentsType)
{
    for (const unsigned command : {ID_CMD_WHITE_CAL, ID_CMD_MEASURE_STANDARD}) {
        SCOPED_TRACE(command == ID_CMD_WHITE_CAL ? "F4" : "F5");
        frame.reset();
        instrument.reset();
        ASSERT_NO_FATAL_FAILURE(ConnectUntilTheHandshakeGivesUp(1284, 0xBB, 0x12));
        frame->m_bShowInstrumentInfo = false;
        doc->m_nHazeStandard = 0;
        ASSERT_FALSE(doc->IsHazeModel()) << "the type known before its device information";
        prompts.calls.clear();
        QString outcome;
        int presses = 0;
        prompts.QueueModal([&](QDialog& d) {
            auto& dlg = static_cast<CCalibrationDlgBase&>(d);
            dlg.show();
            for (; presses < 2 && dlg.isVisible(); ++presses) {
                dlg.CalibrateButton()->click();
                EXPECT_TRUE(WaitFor([&] { return !dlg.IsWaiting(); }, 30000));
            }
            outcome = dlg.windowTitle();
            if (dlg.isVisible())
                dlg.reject();
            return ResultOf(dlg);
        });
        if (command == ID_CMD_MEASURE_STANDARD)
            QueueName(QStringLiteral("STD"));
        ASSERT_TRUE(frame->ExecuteCommand(command));
        EXPECT_EQ(presses, 1) << outcome.toStdString();
        EXPECT_EQ(outcome, LoadResString(IDS_HAZE_CAL_DONE));
        EXPECT_EQ(instrument->CountReceived(0xBB, 0x12), 3 + 4);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x01), 0) << "calibrated as the default type";
        EXPECT_EQ(instrument->CountReceived(0xBD, 0x01), 1);
        EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
        EXPECT_EQ(doc->m_nModelCode, 1284);
        if (command == ID_CMD_MEASURE_STANDARD) {
            ASSERT_TRUE(WaitFor([this] { return doc->m_pStandard && !frame->IsBusy(); }));
            EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), 1);
            // Haze and total transmittance of the instrument's first reading
            // against its calibration pair.
            const auto& [T2, T4] = instrument->bdReadings[0];
            const float T1 = instrument->bdCalA, T3 = instrument->bdCalT;
            EXPECT_NEAR(doc->m_pStandard->m_fHaze[1], (T4 / T2 - T3 / T1) * 100.0f, 1e-3);
            EXPECT_NEAR(doc->m_pStandard->m_fTotalTrans[1], T2 / T1 * 100.0f, 1e-3);
        }
        ASSERT_TRUE(WaitFor([this] { return HandshakeDone(); }));
        EXPECT_EQ(frame->PaneText(3), LoadResString(IDS_USB_CONNECTED));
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
        frame->Link().TakeCalibrationResults(1, frame->Link().WhiteCalDone());   // an earlier success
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
        EXPECT_EQ(frame->Link().BlackCalDone(), 0);
        EXPECT_EQ(MessageCount(IDS_CAL_FAILED), 1);
    }
}

// The wait ends with the link's calibration wait: the time-out text, and
// the dialog stays open, also when an earlier calibration left the flag set.
TEST_F(InstrumentDialogTest, ATimedOutCalibrationIsNoSuccess)
{
    ConnectPast(1281);
    frame->Link().TakeCalibrationResults(1, frame->Link().WhiteCalDone());
    instrument->InjectFault(Fault::Hold);
    CBlackCalibrationDlg dlg(*frame);
    dlg.show();
    dlg.CalibrateButton()->click();
    EXPECT_TRUE(dlg.IsWaiting());
    EXPECT_EQ(dlg.windowTitle(), LoadResString(IDS_ZERO_CAL_RUNNING));
    ASSERT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBC, 0x00) == 1; }));
    LineTimeOut();   // the dialog's wait
    EXPECT_FALSE(dlg.IsWaiting());
    EXPECT_EQ(dlg.windowTitle(), LoadResString(IDS_ZERO_CAL_TIMEOUT));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), IDOK);

    // No reply at all: the time-out text and the dialog stays open.
    frame->Link().TakeCalibrationResults(frame->Link().BlackCalDone(), 0);
    GiveUpEverything(frame->Link());
    instrument->InjectFault(Fault::Drop, 2);
    CWhiteCalibrationDlg white(*frame);
    white.show();
    white.CalibrateButton()->click();
    LineTimeOut();
    EXPECT_FALSE(white.IsWaiting());
    EXPECT_EQ(white.windowTitle(), LoadResString(IDS_HAZE_CAL_TIMEOUT));
    EXPECT_FALSE(white.StatusIconDone());
    EXPECT_TRUE(white.isVisible());
}

// "校正" while the link is busy with a reading: nothing is sent, the dialog
// waits, and the link's calibration wait ends it with the time-out text.
TEST_F(InstrumentDialogTest, ACalibrationPressedWhileTheLinkIsBusyEndsWithTheLinksWait)
{
    ConnectPast(1281);
    frame->Link().TakeCalibrationResults(0, frame->Link().WhiteCalDone());
    instrument->InjectFault(Fault::Hold);
    link->Timings().line.measureTimeoutMs = 60000;   // the reading waits past the dialog
    ASSERT_TRUE(frame->SendMeasureBC(0));
    CBlackCalibrationDlg dlg(*frame);
    dlg.show();
    dlg.CalibrateButton()->click();
    EXPECT_TRUE(dlg.IsWaiting());
    EXPECT_EQ(dlg.windowTitle(), LoadResString(IDS_ZERO_CAL_RUNNING));
    LineTimeOut();   // the dialog's wait
    EXPECT_FALSE(dlg.IsWaiting());
    EXPECT_EQ(dlg.windowTitle(), LoadResString(IDS_ZERO_CAL_TIMEOUT));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x00), 0);
    EXPECT_TRUE(frame->Link().HasLiveReading()) << "the reading was given up";
}

// A calibration's reply that comes after the link's calibration time-out,
// inside the dialog's wait, completes the calibration: F4's dialog of both
// families (the spectral types' first step late) and the instrument
// information's. The link's waits run on its clock, which the test moves:
// the reply goes out once the time-out is past on it, and a machine however
// slow cannot let the dialog's wait run out first.
TEST_F(InstrumentDialogTest, AReplyAfterTheCalibrationTimeOutInsideTheWaitIsTaken)
{
    const struct {
        int type;
        uint8_t family;
        bool information;
    } cases[] = {{1281, 0xBC, false}, {1284, 0xBD, false}, {1282, 0xBC, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.information ? " information" : " F4"));
        frame.reset();
        instrument.reset();
        ConnectPast(c.type);
        frame->Link().TakeCalibrationResults(frame->Link().BlackCalDone(), 0);
        ShortenWaits(5000, 300, 3000);
        link->Timings().line.infoCalWaitMs = 3000;
        link->Clocks().Hold(TestClocks::Line);
        instrument->InjectFaultFor(c.family, 0x01, Fault::Hold, 1, 0);
        const int asked = instrument->CountReceived(c.family, 0x01);
        bool closedItself = false;
        const auto calibrate = [&](QDialog& d, QPushButton* button) {
            d.show();
            button->click();
            EXPECT_TRUE(WaitFor([&] { return instrument->CountReceived(c.family, 0x01) > asked; }));
            link->Clocks().Advance(900);   // past the link's calibration time-out
            instrument->Release();
            // The pause before a second step, or (the reply lost) the
            // dialog's wait, runs out once the line is quiet.
            closedItself = WaitRunningOutHeld([&] { return !d.isVisible(); }, {TestClocks::Line}, 10000);
            if (d.isVisible())
                d.reject();
            return ResultOf(d);
        };
        if (c.information) {
            frame->m_bShowInstrumentInfo = true;
            prompts.QueueModal([&](QDialog& d) {
                return calibrate(d, static_cast<CInstrumentDlg&>(d).CalibrationButton());
            });
            frame->ShowDeviceInfo();
            ASSERT_TRUE(WaitFor([this] { return prompts.calls.size() == 1; }));
        } else {
            prompts.QueueModal([&](QDialog& d) {
                return calibrate(d, static_cast<CCalibrationDlgBase&>(d).CalibrateButton());
            });
            ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_WHITE_CAL));
        }
        EXPECT_TRUE(closedItself) << "the dialog did not close with the calibration done";
        EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
        EXPECT_EQ(instrument->CountReceived(c.family, 0x01), c.family == 0xBC ? 2 : 1);
        EXPECT_FALSE(frame->IsBusy());
    }
}

TEST_F(InstrumentDialogTest, ASuccessfulZeroCalibrationChainsTheHazeCalibration)
{
    ConnectPast(1282);
    frame->Link().TakeCalibrationResults(0, 0);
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
    frame->Link().TakeCalibrationResults(0, frame->Link().WhiteCalDone());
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
    EXPECT_EQ(LineDue(), -1);
    // The late reply answers a calibration given up: it changes nothing.
    const size_t sent = instrument->BytesSent();
    instrument->Release();
    ASSERT_TRUE(WaitFor([&] { return instrument->BytesSent() > sent && instrument->Unread() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Link().BlackCalDone(), 0);
    EXPECT_TRUE(prompts.MessageTexts().empty());
}

TEST_F(InstrumentDialogTest, AHazeOnlySampleCalibratesFirstThenAsksForTheStandard)
{
    ConnectPast(1283);
    frame->Link().TakeCalibrationResults(frame->Link().BlackCalDone(), 0);
    prompts.QueueModal(PressCalibrate);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
    EXPECT_EQ(MessageCount(IDS_MEASURE_STANDARD_FIRST), 1);
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x02), 0);
}

TEST_F(InstrumentDialogTest, TheClarityCalibrationButton)
{
    ConnectPast(1286);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AUX_CALIBRATION));
    ASSERT_TRUE(WaitFor([this] { return MessageCount(IDS_CAL_SUCCESS) == 1 && !frame->IsBusy(); }));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x03), 1);
    EXPECT_EQ(MessageCount(IDS_CAL_SUCCESS), 1);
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
    EXPECT_EQ(frame->Link().BlackCalDone(), 1);
    EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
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
    EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x01), 1);

    // Skip copies the flags the dialog was given.
    frame->m_bShowInstrumentInfo = true;
    frame->Link().TakeCalibrationResults(0, 1);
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
    EXPECT_EQ(frame->Link().WhiteCalDone(), 0);
}

// --- averaged measurement ---------------------------------------------------------------

TEST_F(InstrumentDialogTest, AveragingThreeReadingsWithoutTheMiddleOne)
{
    ConnectPast(1282);
    doc->m_nHazeStandard = 0;
    Calibrate();
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AVERAGE_TEST));
    const auto readings = instrument->readings;

    // Three readings, the second deleted: the mean of the first and third
    // becomes the standard.
    const auto averageThree = [this](QDialog& d) {
        auto& dlg = static_cast<CGetDataAvg&>(d);
        dlg.show();
        EXPECT_EQ(frame->m_pAvgDlg, static_cast<CAverageDlg*>(&dlg));
        EXPECT_EQ(dlg.List()->columnCount(), 13);
        for (int n = 1; n <= 3; ++n) {
            dlg.MeasureOnceButton()->click();
            EXPECT_TRUE(WaitFor([&] { return dlg.List()->rowCount() == n && !frame->IsBusy(); }));
        }
        // Each row shows its reading's values through the colour engine.
        EXPECT_EQ(dlg.List()->item(1, 3)->text(),
                  QString::asprintf("%1.2f", double(dlg.m_listReadings[1]->m_resSci.m_fL)));
        dlg.List()->selectRow(1);
        dlg.DeleteButton()->click();
        EXPECT_EQ(dlg.List()->rowCount(), 2);
        EXPECT_EQ(dlg.m_listReadings.size(), 2u);
        EXPECT_EQ(dlg.List()->item(0, 0)->text(), QStringLiteral("1"));
        EXPECT_EQ(dlg.List()->item(1, 0)->text(), QStringLiteral("2"));
        dlg.AverageButton()->click();
        return ResultOf(dlg);
    };
    QueueName(QStringLiteral("Mean"));
    prompts.QueueModal(averageThree);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    EXPECT_EQ(frame->m_pAvgDlg, nullptr);
    ASSERT_NE(doc->m_pStandard, nullptr);
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("Mean"));
    const auto mean = VisibleMean({readings[0], readings[2]});
    for (size_t i = 0; i < 43; ++i) {
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fSci[i], mean.first[i]) << i;
        EXPECT_FLOAT_EQ(doc->m_pStandard->m_fSce[i], mean.second[i]) << i;
    }
    EXPECT_EQ(LabOf(doc->m_pStandardColor), ExpectedLab(mean.first, mean.second));
    EXPECT_TRUE(doc->m_listSamples.isEmpty());

    // A sample from the same three readings (readings 3, 0, 1), middle deleted.
    QueueName(QStringLiteral("Mean sample"));
    prompts.QueueModal(averageThree);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_SAMPLE));
    ASSERT_EQ(doc->m_listSamples.size(), 1);
    const auto sampleMean = VisibleMean({readings[3], readings[1]});
    for (size_t i = 0; i < 43; ++i)
        EXPECT_FLOAT_EQ(doc->m_listSamples[0]->m_fSci[i], sampleMean.first[i]) << i;
    EXPECT_EQ(LabOf(doc->m_pCurrentColor), ExpectedLab(sampleMean.first, sampleMean.second));
    EXPECT_EQ(doc->m_listSamples[0]->m_strName, QStringLiteral("Mean sample"));
    EXPECT_TRUE(prompts.MessageTexts().empty());
}

TEST_F(InstrumentDialogTest, HazeOnlyAveragesApplyTheIlluminantAFactorOnce)
{
    ConnectPast(1283);
    doc->m_nHazeStandard = 0;
    doc->m_nGyType[0] = 0;   // illuminant A first
    Calibrate();
    instrument->bdOwnHaze = true;
    instrument->bdReadings = {{88.0f, 1.6f}, {75.0f, 9.0f}};
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AVERAGE_TEST));
    // The haze the instrument reported for each reading.
    std::vector<float> reported;
    QObject::connect(&frame->Link(), &CInstrumentLink::pressFinished, frame.get(),
                     [&](const std::shared_ptr<CPress>& p) { reported.push_back(p->GetReading().haze); });
    QueueName(QStringLiteral("Film"));
    prompts.QueueModal([&](QDialog& d) {
        auto& dlg = static_cast<CGetDataAvg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.List()->columnCount(), 3);
        for (int n = 1; n <= 2; ++n) {
            dlg.MeasureOnceButton()->click();
            EXPECT_TRUE(WaitFor([&] { return dlg.List()->rowCount() == n && !frame->IsBusy(); }));
            EXPECT_EQ(reported.size(), size_t(n));
            if (reported.size() != size_t(n))
                break;
            // Shown for illuminant A: 0.98 × the reported haze.
            EXPECT_EQ(dlg.List()->item(n - 1, 1)->text(),
                      QString::asprintf("%1.2f", double(float(0.98 * double(reported.back())))));
        }
        dlg.AverageButton()->click();
        return ResultOf(dlg);
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    ASSERT_NE(doc->m_pStandard, nullptr);
    ASSERT_EQ(reported.size(), 2u);
    const float mean = (reported[0] + reported[1]) / 2.0f;
    EXPECT_FLOAT_EQ(frame->m_fAvgHaze, mean);
    EXPECT_FLOAT_EQ(doc->m_pStandard->m_fHaze[1], mean);
    EXPECT_FLOAT_EQ(doc->m_pStandard->m_fHaze[0], float(0.98 * double(mean)));
}

TEST_F(InstrumentDialogTest, TheAveragingCaptionNamesTheRecordBeingMeasured)
{
    ConnectPast(1281);
    QStandardItemModel list(0, 2);
    struct ListView : frametest::RecordingView {
        QAbstractItemModel* model = nullptr;
        QAbstractItemModel* ResultListModel() const override { return model; }
    } listView;
    listView.model = &list;
    frame->m_pView = &listView;
    frame->m_strStandardName = QStringLiteral("Target");
    frame->m_strSampleName = QStringLiteral("Sample");
    frame->m_bAutoNameSamples = true;
    const auto caption = [this] {
        CGetDataAvg dlg(*frame);
        dlg.show();
        return dlg.m_strName;
    };
    EXPECT_EQ(caption(), QStringLiteral("Target"));
    list.appendRow({new QStandardItem(QStringLiteral("1")), new QStandardItem(QStringLiteral("Target"))});
    EXPECT_EQ(caption(), QStringLiteral("Sample001"));
    list.appendRow({new QStandardItem(QStringLiteral("2")), new QStandardItem(QStringLiteral("Other"))});
    EXPECT_EQ(caption(), QStringLiteral("Sample001"));   // no samples yet: 0 + 1
    frame->m_nNameKind = 2;
    EXPECT_EQ(caption(), QStringLiteral("Target"));
    frame->m_pView = &view;
}

TEST_F(InstrumentDialogTest, AnAveragingDialogLeftWithAReadingOutstanding)
{
    ConnectPast(1281);
    doc->m_nHazeStandard = 0;
    Calibrate();
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AVERAGE_TEST));
    frame->SetMeasureStandard(true);
    instrument->InjectFaultFor(0xBC, 0x02, Fault::Hold);
    prompts.QueueModal([this](QDialog& d) {
        auto& dlg = static_cast<CGetDataAvg&>(d);
        dlg.show();
        dlg.MeasureOnceButton()->click();
        EXPECT_TRUE(WaitFor([this] { return instrument->CountReceived(0xBC, 0x02) == 1; }));
        dlg.reject();
        return ResultOf(dlg);
    });
    frame->RunAveragedMeasurement();
    EXPECT_EQ(frame->m_pAvgDlg, nullptr);
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_EQ(LineDue(), -1);
    EXPECT_EQ(doc->m_pStandard, nullptr);
    // The cancel gave the reading up: its late reply files nothing, and the
    // next press takes its own reading.
    const size_t sent = instrument->BytesSent();
    instrument->Release();
    ASSERT_TRUE(WaitFor([&] { return instrument->BytesSent() > sent && frame->Link().Requests().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->m_pStandard, nullptr);
    EXPECT_FALSE(frame->IsBusy());
}

TEST_F(InstrumentDialogTest, UnderIsoTheAveragingDialogTakesItsReadingsThroughTheWizard)
{
    ConnectPast(1282);
    doc->m_nHazeStandard = 1;
    frame->Link().TakeCalibrationResults(1, 1);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_AVERAGE_TEST));
    QueueName(QStringLiteral("ISO mean"));
    prompts.QueueModal([this](QDialog& d) {
        auto& dlg = static_cast<CGetDataAvg&>(d);
        dlg.show();
        // "测试一次" runs the wizard, whose final reading lands in the list.
        prompts.QueueModal([this](QDialog& w) {
            auto& wizard = static_cast<CHazeDlg&>(w);
            wizard.show();
            EXPECT_EQ(wizard.m_nStep, 3);
            wizard.m_btnAction->click();
            EXPECT_TRUE(WaitFor([&] { return wizard.m_nStep == 4 && !frame->IsBusy(); }));
            wizard.m_btnAction->click();
            EXPECT_TRUE(WaitFor([&] { return !wizard.isVisible(); }));
            return ResultOf(wizard);
        });
        dlg.MeasureOnceButton()->click();
        EXPECT_EQ(frame->m_pHazeDlg, nullptr);
        EXPECT_TRUE(WaitFor([&] { return dlg.List()->rowCount() == 1 && !frame->IsBusy(); }));
        dlg.AverageButton()->click();
        return ResultOf(dlg);
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    ASSERT_NE(doc->m_pStandard, nullptr);
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("ISO mean"));
    // The sample pass's two steps after the reference pass.
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 3);
}

// --- haze-test wizard ----------------------------------------------------------------------

TEST_F(InstrumentDialogTest, TheHazeWizardFromItsFirstStepToItsEnd)
{
    for (const int standard : {1, 0}) {
        SCOPED_TRACE(standard);
        frame.reset();
        instrument.reset();
        ConnectPast(1282);
        doc->m_nHazeStandard = standard;
        frame->Link().TakeCalibrationResults(0, 0);
        frame->SetMeasureStandard(true);
        std::vector<int> steps;
        prompts.QueueModal([&](QDialog& d) {
            auto& dlg = static_cast<CHazeDlg&>(d);
            dlg.show();
            EXPECT_EQ(frame->m_pHazeDlg, &dlg);
            EXPECT_EQ(dlg.m_nStep, 0);
            EXPECT_EQ(dlg.m_btnAction->text(), LoadResString(IDS_BUTTON_BLACK_CAL));
            EXPECT_EQ(dlg.m_stPrompt->text(), LoadResString(IDS_WIZARD_ZERO_CAL));
            // Each press waits for the parser to move the wizard on.
            for (int i = 0; i < 5 && dlg.isVisible(); ++i) {
                const int before = dlg.m_nStep;
                dlg.m_btnAction->click();
                // Pressed again at once: the link is busy, nothing is sent
                // (the counts below).
                EXPECT_TRUE(frame->IsBusy());
                dlg.m_btnAction->click();
                EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible() || dlg.m_nStep != before; }));
                steps.push_back(dlg.isVisible() ? int(dlg.m_nStep) : -1);
                if (dlg.isVisible() && dlg.m_nStep == 1) {
                    EXPECT_EQ(dlg.m_btnAction->text(), LoadResString(IDS_BUTTON_WHITE_CAL));
                }
                if (dlg.isVisible() && dlg.m_nStep == 3) {
                    EXPECT_EQ(dlg.m_stPrompt->text(), LoadResString(standard == 1 ? IDS_WIZARD_SAMPLE_COMP_PORT
                                                                                  : IDS_WIZARD_SAMPLE_HAZE_PORT));
                }
                if (dlg.isVisible() && dlg.m_nStep == 4) {
                    EXPECT_EQ(dlg.m_stPrompt->text(), LoadResString(IDS_WIZARD_SAMPLE_HAZE_PORT));
                    EXPECT_EQ(dlg.m_btnAction->text(), LoadResString(IDS_TEST));
                }
            }
            return ResultOf(dlg);
        });
        frame->RunHazeWizard();
        EXPECT_EQ(frame->m_pHazeDlg, nullptr);
        const std::vector<int> want = standard == 1 ? std::vector<int>{1, 3, 4, -1} : std::vector<int>{1, 3, -1};
        EXPECT_EQ(steps, want);
        ASSERT_TRUE(WaitFor([this] { return doc->m_pStandard != nullptr && !frame->IsBusy(); }));
        EXPECT_EQ(frame->Link().BlackCalDone(), 1);
        EXPECT_EQ(frame->Link().WhiteCalDone(), 1);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x00), 1);
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x01), 2);
        // ISO: the reference pass (one step) and the sample pass (two).
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), standard == 1 ? 3 : 2);
    }
}

TEST_F(InstrumentDialogTest, WithBothCalibrationsTheWizardStartsAtTheSample)
{
    ConnectPast(1286);
    doc->m_nHazeStandard = 1;
    doc->SyncRecordContext();
    Calibrate();
    ASSERT_EQ(frame->Link().BlackCalDone(), 1);
    QueueName(QStringLiteral("Panel"));
    prompts.QueueModal([this](QDialog& d) {
        auto& dlg = static_cast<CHazeDlg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.m_nStep, 3);
        EXPECT_EQ(dlg.m_stPrompt->text(), LoadResString(IDS_WIZARD_SAMPLE_COMP_PORT));
        dlg.m_btnAction->click();
        EXPECT_TRUE(WaitFor([&] { return dlg.m_nStep == 4; }));
        dlg.m_btnAction->click();
        EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        return ResultOf(dlg);
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    ASSERT_TRUE(WaitFor([this] { return doc->m_pStandard != nullptr && !frame->IsBusy(); }));
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("Panel"));
    EXPECT_EQ(frame->m_pHazeDlg, nullptr);
}

// Enter in the box presses its one button, whether it has the focus or not:
// at the compensation port the pass is asked for and the box stays, at the
// haze port the reading is taken and filed.
TEST_F(InstrumentDialogTest, EnterInTheWizardDoesWhatItsButtonDoes)
{
    ConnectPast(1282);
    doc->m_nHazeStandard = 1;
    doc->SyncRecordContext();
    frame->Link().TakeCalibrationResults(1, 1);
    QueueName(QStringLiteral("Entered"));
    prompts.QueueModal([this](QDialog& d) {
        auto& dlg = static_cast<CHazeDlg&>(d);
        dlg.show();
        EXPECT_EQ(dlg.m_nStep, 3);
        dlg.m_btnAction->setFocus();
        QTest::keyClick(dlg.m_btnAction, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible()) << "Enter closed the box";
        EXPECT_TRUE(WaitFor([&] { return dlg.m_nStep == 4 && !frame->IsBusy(); }));
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 1);
        dlg.m_btnAction->clearFocus();
        QTest::keyClick(&dlg, Qt::Key_Enter);
        EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        return ResultOf(dlg);
    });
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_MEASURE_STANDARD));
    ASSERT_TRUE(WaitFor([this] { return doc->m_pStandard != nullptr && !frame->IsBusy(); }));
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("Entered"));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 3);
}

} // namespace
} // namespace linktest
