// One measurement at a time, as a user meets it: the instrument's key inside
// the averaging dialog and inside the haze-test wizard, and the key and F6
// inside the haze calibration dialog, start nothing and change nothing; the
// dialog's own buttons go on and file what they measured, which the
// spectral panel shows.

#include "e2e_fixture.h"

namespace e2e {
namespace {

using Fault = sim::InstrumentSimulator::Fault;

class GatingOnDesktop : public DesktopTest
{
protected:
    // The program on a 1281 under a test standard, its haze calibration
    // taken (or skipped) from the instrument information.
    void Start(int hazeStandard, bool calibrate)
    {
        StartDesktop();
        StartInstrument(1281);
        ProgramOptions options;
        options.hazeStandard = hazeStandard;
        StartProgram(options);
        WaitForHandshake();
        AnswerInstrumentInformation(calibrate);
    }
    // The spectral panel as laid out, and a picture of the main window.
    QImage PanelPicture() { return SpectralPanelPicture(panel); }
    // The reading of one press has been taken and its reply read.
    bool ReadingTaken(int readingsBefore)
    {
        return WaitForReplies([&] {
            return instrument->readingIndex > readingsBefore && instrument->LastReceived(0xBC, 0x02)[2] == 1;
        });
    }
    // F5 and Enter in the name dialog: the dialog that measures then.
    std::optional<Window> F5ThroughTheName()
    {
        [&] {
            ASSERT_TRUE(WaitForMainWindowFocus());
            ASSERT_TRUE(desktop.Key(QStringLiteral("F5")));
            const auto name = WaitForDialog();
            ASSERT_TRUE(name) << "no name dialog" << DescribeWindows();
            ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
            ASSERT_TRUE(WaitForClose(name->id));
        }();
        return HasFatalFailure() ? std::nullopt : WaitForDialog();
    }
    // The dialog, alone beside the main window.
    bool Alone(const Window& dialog) const
    {
        const std::vector<Window> open = Dialogs();
        return open.size() == 1 && open.front().id == dialog.id;
    }

    QRect panel;
};

// F5 in averaged mode: "测试一次", the key inside the averaging dialog,
// "测试一次" again and "计算平均": the average is the new standard (the blue curve), no
// sample is filed (no red curve).
TEST_F(GatingOnDesktop, TheKeyInsideTheAveragingDialogChangesNothing)
{
    Start(0, true);
    if (HasFatalFailure())
        return;
    Measure("F5");
    if (HasFatalFailure())
        return;
    // Measure menu, its test-mode submenu, "平均测试".
    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key({QStringLiteral("alt+m"), QStringLiteral("Down"), QStringLiteral("Down"),
                             QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"),
                             QStringLiteral("Return")}));
    const QImage before = PanelPicture();
    const int redBefore = CountPixels(before, kSampleRed, panel);
    const auto average = F5ThroughTheName();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(average) << "no averaging dialog" << DescribeWindows();

    int readings = instrument->readingIndex;
    // "测试一次" (after the list in the focus chain).
    ASSERT_TRUE(desktop.Key({QStringLiteral("Tab"), QStringLiteral("space")}));
    ASSERT_TRUE(ReadingTaken(readings)) << DescribeWindows();
    // The key pressed twice while the dialog waits: the link reads the
    // first as soon as the second arrives (a key frame has no trailer), the
    // second once the next reply follows it.
    instrument->PressMeasureKey();
    instrument->PressMeasureKey();
    ASSERT_TRUE(WaitForReplies());
    readings = instrument->readingIndex;
    ASSERT_TRUE(desktop.Key(QStringLiteral("space")));
    ASSERT_TRUE(ReadingTaken(readings)) << DescribeWindows();
    EXPECT_EQ(instrument->readingIndex, readings + 1);
    EXPECT_TRUE(Alone(*average)) << DescribeWindows();
    KeepPicture(desktop.Grab(), QStringLiteral("gating-averaging-dialog"));
    // "计算平均", the default button.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(average->id)) << DescribeWindows();
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    QImage after = PanelPicture();
    KeepPicture(after, QStringLiteral("gating-averaging-filed"));
    EXPECT_LE(CountPixels(after, kSampleRed, panel), redBefore) << "the average was filed as a sample";
    EXPECT_GT(CountPixels(after, kTargetBlue, panel), 100);
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 6) << "the standard's reading and the two averaged";
}

// ISO: F5 runs the wizard at the comp-port prompt; the key there opens no
// name dialog and no second wizard, and the wizard's button takes both
// passes and files the standard.
TEST_F(GatingOnDesktop, TheKeyInsideTheWizardChangesNothing)
{
    Start(1, true);
    if (HasFatalFailure())
        return;
    const QImage before = PanelPicture();
    const int blueBefore = CountPixels(before, kTargetBlue, panel);
    const auto wizard = F5ThroughTheName();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(wizard) << "no haze-test wizard" << DescribeWindows();

    int readings = instrument->readingIndex;
    instrument->PressMeasureKey();
    // The wizard's button: the pass at the comp-port, read after the key.
    ASSERT_TRUE(desktop.Key(QStringLiteral("space")));
    ASSERT_TRUE(WaitForReplies([&] { return instrument->readingIndex > readings; }))
        << DescribeWindows();
    KeepPicture(desktop.Grab(), QStringLiteral("gating-wizard-after-key"));
    EXPECT_TRUE(Alone(*wizard)) << "a window beside the wizard" << DescribeWindows();
    ASSERT_TRUE(WaitForFocus(wizard->id));
    // The pass at the haze port: the wizard closes, the standard is filed.
    readings = instrument->readingIndex;
    ASSERT_TRUE(desktop.Key(QStringLiteral("space")));
    ASSERT_TRUE(ReadingTaken(readings)) << DescribeWindows();
    EXPECT_TRUE(WaitForClose(wizard->id)) << "the wizard stays" << DescribeWindows();
    QImage after;
    const bool filed = WaitUntil([&] {
        after = MainWindowPicture();
        return CountPixels(after, kTargetBlue, panel) > blueBefore + 100;
    }, 10000);
    KeepPicture(after, QStringLiteral("gating-wizard-filed"));
    EXPECT_TRUE(filed) << "no Target curve after the wizard";
    EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
}

// F4: the key while the haze calibration dialog is open, then F6 while it
// shows "校准中..." between its two steps: nothing is measured, no other
// dialog opens, and the dialog closes on the calibration's success.
TEST_F(GatingOnDesktop, TheKeyAndF6InsideTheCalibrationDialogStartNothing)
{
    Start(0, false);
    if (HasFatalFailure())
        return;
    const QImage before = PanelPicture();
    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key(QStringLiteral("F4")));
    const auto calibration = WaitForDialog();
    ASSERT_TRUE(calibration) << "no calibration dialog" << DescribeWindows();

    // The key twice (the first read at once, the second behind the next
    // reply), with the dialog waiting for "校正".
    instrument->PressMeasureKey();
    instrument->PressMeasureKey();
    ASSERT_TRUE(WaitForReplies());
    instrument->InjectFaultFor(0xBC, 0x01, Fault::Hold, 1, 1);
    // "校正": its first step is answered after the key was read, its second
    // is held.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitUntil([&] { return instrument->CountReceived(0xBC, 0x01) == 2; })) << DescribeWindows();
    ASSERT_TRUE(WaitForFocus(calibration->id)) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("F6")));
    EXPECT_TRUE(Alone(*calibration)) << DescribeWindows();
    EXPECT_TRUE(WaitUntil([&] {
        const auto w = desktop.Find([&](const QString& t) { return t.contains(QStringLiteral("校准中")); },
                                    program.processId());
        return w && w->id == calibration->id;
    })) << DescribeWindows();
    KeepPicture(desktop.Grab(), QStringLiteral("gating-calibration-running"));
    instrument->Release();
    ASSERT_TRUE(WaitForClose(calibration->id)) << "the calibration dialog stays" << DescribeWindows();
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 0) << "a measurement started";
    const QImage after = PanelPicture();
    KeepPicture(after, QStringLiteral("gating-calibration-done"));
    EXPECT_EQ(after.copy(panel), before.copy(panel)) << "the spectral panel changed";
}

} // namespace
} // namespace e2e
