// The link is busy only while it waits for something, as a user meets it on
// a desktop: a haze calibration that times out between its two steps on a
// line out of step leaves F5 working, and File > New answered 否 while a
// reading's reply is on its way gives the reading up with the document, so
// that the late reply is not filed into the new document. A calibration's reply is
// taken for as long as its dialog waits.

#include "e2e_fixture.h"

#include <QElapsedTimer>

namespace e2e {
namespace {

using Fault = sim::InstrumentSimulator::Fault;

// The calibration dialog's status icon when calibrated: a green disc.
constexpr QRgb kDoneGreen = 0x2EA043;

class BusyOnDesktop : public DesktopTest
{
protected:
    // The spectral panel as laid out, and a picture of the main window.
    QImage PanelPicture() { return SpectralPanelPicture(panel); }
    // A window of the program whose caption holds text, within ms.
    std::optional<Window> WaitForCaption(const QString& text, int ms = 30000) const
    {
        std::optional<Window> found;
        WaitUntil([&] {
            found = desktop.Find([&](const QString& t) { return t.contains(text); }, program.processId());
            return found.has_value();
        }, ms);
        return found;
    }
    // F5 as a user goes on after the fault: its name dialog, its two-step
    // reading, and the standard filed (more blue than blueBefore).
    void F5FilesAStandard(int blueBefore, const QString& picture)
    {
        const int readings = instrument->readingIndex;
        PressThroughTheName("F5");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitForReplies([&] {
            return instrument->readingIndex > readings && instrument->LastReceived(0xBC, 0x02)[2] == 1;
        })) << "no reading after F5" << DescribeWindows();
        QImage after;
        const bool filed = WaitUntil([&] {
            after = MainWindowPicture();
            return CountPixels(after, kTargetBlue, panel) > blueBefore + 100;
        }, 10000);
        KeepPicture(after, picture);
        EXPECT_TRUE(filed) << "no Target curve after F5";
        EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
    }

    QRect panel;
};

// F5 whose reply and its resend's reply are lost (the failure
// text, the line out of step); then F4 and "校正": the device-information
// piece that puts the line back in step is answered 6 s late, and the
// first step's reply comes about 20 s after the press, when the
// calibration's whole wait runs out. The dialog says "雾度校准(超时)"; once
// it is closed, F5 opens its name dialog and files a standard.
TEST_F(BusyOnDesktop, ACalibrationTimedOutOnALineOutOfStepLeavesF5Working)
{
    StartCalibratedProgram();
    if (HasFatalFailure())
        return;
    const QImage before = PanelPicture();
    const int blueBefore = CountPixels(before, kTargetBlue, panel);

    instrument->InjectFaultFor(0xBC, 0x02, Fault::Drop, 2);
    PressThroughTheName("F5");
    if (HasFatalFailure())
        return;
    const auto failure = WaitForCaption(QStringLiteral("提示"), 30000);
    ASSERT_TRUE(failure) << "no failure text" << DescribeWindows();
    KeepPicture(desktop.Grab(), QStringLiteral("busy-measure-failed"));
    ASSERT_TRUE(WaitForFocus(failure->id)) << "the failure text has no focus" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(failure->id));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 2);

    // F4, "校正": the piece 6 s late, the first step's reply 13.5 s after it.
    const int pieces = instrument->CountReceived(0xBB, 0x12);
    const int steps = instrument->CountReceived(0xBC, 0x01);
    instrument->DelayReplyTo(0xBB, 0x12, 6000);
    instrument->DelayReplyTo(0xBC, 0x01, 13500, 0);
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("F4")));
    const auto calibration = WaitForDialog();
    ASSERT_TRUE(calibration) << "no calibration dialog" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitUntil([&] { return instrument->CountReceived(0xBB, 0x12) == pieces + 1; }))
        << "no device-information piece before the calibration";
    const auto timedOut = WaitForCaption(QStringLiteral("雾度校准(超时)"), 40000);
    ASSERT_TRUE(timedOut) << "the calibration did not time out" << DescribeWindows();
    EXPECT_EQ(timedOut->id, calibration->id);
    // The first step's reply has come (and gone); the second was never asked.
    ASSERT_TRUE(WaitForReplies({}, 10000));
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x01), steps + 1);
    KeepPicture(desktop.Grab(), QStringLiteral("busy-calibration-timed-out"));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(calibration->id)) << DescribeWindows();

    // F5 works: its name dialog, then the standard filed (the blue curve).
    F5FilesAStandard(blueBefore, QStringLiteral("busy-standard-after-calibration"));
}

// F4 and "校正", the instrument's first-step reply held until the link's own
// 15 s calibration time-out is past on the program's clock, then sent inside
// the dialog's 20 s: the second step is asked, the calibration is done and
// the dialog closes by itself; "雾度校准(超时)" never shows.
TEST_F(BusyOnDesktop, ACalibrationAnsweredLateInsideItsDialogsWaitCompletes)
{
    // The program's waits, counted from 校正: the link's time-out of a
    // calibration no dialog waits for, the dialog's, and the pause between
    // the two steps. And what the program needs at most beside the pause to
    // take the reply, ask the second step and take its reply on a busy
    // machine (a tenth of a second at a load of 50).
    constexpr qint64 kLinkTimeOutMs = 15000, kDialogWaitMs = 20000, kStepPauseMs = 1000, kAllowanceMs = 1000;
    StartCalibratedProgram();
    if (HasFatalFailure())
        return;
    const int steps = instrument->CountReceived(0xBC, 0x01);
    instrument->InjectFaultFor(0xBC, 0x01, Fault::Hold, 1, 0);
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("F4")));
    const auto calibration = WaitForDialog();
    ASSERT_TRUE(calibration) << "no calibration dialog" << DescribeWindows();
    // 校正 comes after this moment, and its request before the instrument
    // has it: the program's waits start between the two.
    QElapsedTimer sinceKey;
    sinceKey.start();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitUntil([&] { return instrument->CountReceived(0xBC, 0x01) == steps + 1; }))
        << "no calibration asked";
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    ASSERT_TRUE(WaitForCaption(QStringLiteral("雾度校准(校准中...)"))) << DescribeWindows();
    const auto dialogWaitMayBeOver = [&](qint64 at) { return at >= kDialogWaitMs; };
    const auto waits = [&] {
        return desktop.Find([](const QString& t) { return t.contains(QStringLiteral("校准中")); }, program.processId())
            .has_value();
    };

    // The link's own time-out is past: the dialog still waits.
    WaitUntil([&] { return sinceAsked.elapsed() > kLinkTimeOutMs + 300; }, int(kLinkTimeOutMs) + 1000);
    const QImage waiting = desktop.Grab();
    KeepPicture(waiting, QStringLiteral("busy-calibration-waiting-past-the-link-time-out"));
    const bool waitingThen = waits();
    const qint64 released = sinceKey.elapsed();
    if (!waitingThen && dialogWaitMayBeOver(released))
        GTEST_SKIP() << "the link's time-out was past only " << released << " ms after 校正, when the dialog's "
                     << kDialogWaitMs << " ms may be over: the machine was too busy for this test";
    EXPECT_TRUE(waitingThen) << "the dialog no longer waits once the link's time-out is past" << DescribeWindows();
    EXPECT_GT(CountPixels(waiting, kDoneGreen), 20) << "no dialog on the screen";
    instrument->Release();

    // Until the dialog is gone, or says that it timed out.
    bool timedOut = false;
    const bool closed = WaitForCalibrationEnd(calibration->id, &timedOut);
    const qint64 ended = sinceKey.elapsed();
    // The dialog's picture may linger on a busy display until the window
    // under it repaints: its status icon (a green disc) goes with it.
    QImage after;
    WaitUntil([&] {
        after = desktop.Grab();
        return CountPixels(after, kDoneGreen) < 20;
    }, 5000);
    KeepPicture(after, QStringLiteral("busy-calibration-late-reply-taken"));
    if (timedOut && dialogWaitMayBeOver(ended) && dialogWaitMayBeOver(released + kStepPauseMs + kAllowanceMs))
        GTEST_SKIP() << "the reply went out " << released << " ms after 校正, too late for the calibration to end "
                     << "inside the dialog's " << kDialogWaitMs << " ms on a machine this busy";
    EXPECT_FALSE(timedOut) << "the dialog said it timed out, " << ended << " ms after 校正, the reply sent after "
                           << released << " ms" << DescribeWindows();
    EXPECT_TRUE(closed) << "the dialog did not close with the calibration done" << DescribeWindows();
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x01), steps + 2) << "the second step was not asked";
    EXPECT_EQ(instrument->LastReceived(0xBC, 0x01)[2], 1);
    EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
}

// A standard filed; F5 again, its reply held; Ctrl+N asks, and "否" before
// the reply comes gives the reading up: the new document stays empty (no
// curve, no text) when the reply has come and gone, and the next F5 files
// its own standard.
TEST_F(BusyOnDesktop, NewAnsweredNoGivesUpTheReadingWhoseReplyIsOnItsWay)
{
    StartCalibratedProgram();
    if (HasFatalFailure())
        return;
    // An empty document's panel: no curve (the legend keeps its colours).
    QImage picture = PanelPicture();
    const int blueEmpty = CountPixels(picture, kTargetBlue, panel);
    const int redEmpty = CountPixels(picture, kSampleRed, panel);
    FileAStandardThenPressHeld("F5", panel, blueEmpty);
    if (HasFatalFailure())
        return;
    // New: the question about the unsaved standard, answered No.
    NewWithoutSaving();
    if (HasFatalFailure())
        return;

    // The late reply comes and is read; nothing follows from it.
    ReleaseHeldReply();
    ASSERT_TRUE(WaitForReplies());
    SkipWhenTheReadingWasAskedAgain();
    if (IsSkipped() || HasFatalFailure())
        return;
    // Had the reply been taken, its second step would be asked at once and
    // a record or a text would follow it.
    EXPECT_FALSE(WaitUntil([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1 || !Dialogs().empty(); }, 2000))
        << DescribeWindows();
    picture = MainWindowPicture();
    KeepPicture(picture, QStringLiteral("busy-new-after-late-reply"));
    EXPECT_EQ(CountPixels(picture, kTargetBlue, panel), blueEmpty) << "the late reply was filed into the new document";
    EXPECT_EQ(CountPixels(picture, kSampleRed, panel), redEmpty);
    EXPECT_TRUE(Dialogs().empty()) << "a window after the late reply" << DescribeWindows();
    EXPECT_EQ(instrument->LastReceived(0xBC, 0x02)[2], 0) << "the late reply's second step was asked";

    // The next F5: its own standard (the line put back in step first).
    const int pieces = instrument->CountReceived(0xBB, 0x12);
    F5FilesAStandard(blueEmpty, QStringLiteral("busy-new-next-standard"));
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x12), pieces + 1) << "the line not put back in step first";
}

} // namespace
} // namespace e2e
