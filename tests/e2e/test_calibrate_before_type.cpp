// A haze-only instrument (type 1284) whose device information does not come
// at the start, as a user meets it on a desktop: the handshake gives up and
// the status bar says so; F4 and 校正 then ask the device information again
// and calibrate as the instrument's type at the first 校正, and the status
// bar says the instrument is connected once the handshake has ended. The
// instrument leaves the spectral types' calibration (BC 01) unanswered, as
// a haze-only one does.

#include "e2e_fixture.h"

namespace e2e {
namespace {

using Fault = sim::InstrumentSimulator::Fault;

using CalibrateBeforeTypeOnDesktop = DesktopTest;

TEST_F(CalibrateBeforeTypeOnDesktop, F4OnAHazeOnlyInstrumentWhoseHandshakeGaveUpCalibratesAtTheFirstPress)
{
    StartDesktop();
    StartInstrument(1284);
    // The first device-information piece lost in each of its three waits.
    instrument->InjectFaultFor(0xBB, 0x12, Fault::Drop, 3);
    StartProgram();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("仪器无应答，连接失败")},
                             QStringLiteral("calibrate-before-type-given-up"), 60000))
        << "the status bar does not say that the instrument did not answer" << DescribeWindows();
    const int pieces = instrument->CountReceived(0xBB, 0x12);

    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("F4")));
    const auto calibration = WaitForDialog();
    ASSERT_TRUE(calibration) << "no calibration dialog" << DescribeWindows();
    ASSERT_TRUE(WaitForFocus(calibration->id)) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));

    // The dialog closes by itself once the instrument reports the
    // calibration done; a calibration sent as a spectral type's would time
    // out instead.
    bool timedOut = false;
    const bool closed = WaitForCalibrationEnd(calibration->id, &timedOut);
    KeepPicture(desktop.Grab(), QStringLiteral("calibrate-before-type-after-press"));
    EXPECT_FALSE(timedOut) << "the calibration timed out" << DescribeWindows();
    EXPECT_TRUE(closed) << "the calibration dialog did not close with the calibration done" << DescribeWindows();
    EXPECT_GT(instrument->CountReceived(0xBB, 0x12), pieces) << "the device information was not asked again";
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x01), 0) << "calibrated as a spectral type";
    EXPECT_EQ(instrument->CountReceived(0xBD, 0x01), 1);

    // The handshake goes on to its end: the instrument's information, then
    // the status bar says the instrument is connected.
    if (const auto info = WaitForDialog()) {
        KeepPicture(desktop.Grab(), QStringLiteral("calibrate-before-type-information"));
        ASSERT_TRUE(WaitForFocus(info->id)) << DescribeWindows();
        ASSERT_TRUE(desktop.Key({QStringLiteral("Tab"), QStringLiteral("space")}));
        ASSERT_TRUE(WaitForClose(info->id)) << DescribeWindows();
    }
    EXPECT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("USB已经连接")},
                             QStringLiteral("calibrate-before-type-connected"), 20000))
        << "the status bar does not say that the instrument is connected" << DescribeWindows();
    EXPECT_TRUE(ProgramRunning());
}

} // namespace
} // namespace e2e
