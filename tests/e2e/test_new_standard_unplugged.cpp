// A new standard confirmed after the instrument was pulled out, as a user
// meets it on a desktop: "新建标样到仪器" filled in, the cable out, "确定".
// The failure is told at once; with the instrument plugged in again no
// failure follows later, and F5 measures (its haze calibration first: the
// loss took the last one).

#include "e2e_fixture.h"

namespace e2e {
namespace {

class NewStandardOnDesktop : public DesktopTest
{
};

TEST_F(NewStandardOnDesktop, ConfirmedAfterAnUnplugItFailsAtOnceAndTheReplugLeavesNoWait)
{
    StartCalibratedProgram();
    if (HasFatalFailure())
        return;
    const int blocks = instrument->CountReceived(0xBB, 0x06);

    // Data transfer (Alt+T), its second item: the new-standard dialog, its
    // name, haze and total transmittance typed in.
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key({QStringLiteral("alt+t"), QStringLiteral("Down"), QStringLiteral("Return")}));
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog) << "no new-standard dialog" << DescribeWindows();
    EXPECT_EQ(dialog->title, QStringLiteral("新建标样到仪器"));
    ASSERT_TRUE(desktop.Type(QStringLiteral("Pulled")));
    ASSERT_TRUE(desktop.Key({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")}));
    ASSERT_TRUE(desktop.Type(QStringLiteral("1.5")));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Tab")));
    ASSERT_TRUE(desktop.Type(QStringLiteral("90")));

    // The cable out: the status bar says so.
    instrument->Vanish();
    ASSERT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("未连接")}, QStringLiteral("new-standard-unplugged"),
                             10000))
        << "the program did not see the instrument go" << DescribeWindows();

    // "确定": the failure at once, not at the end of the program's wait for
    // an acknowledgement (5 s), which would start with the key.
    ASSERT_TRUE(desktop.Activate(dialog->id));
    ASSERT_TRUE(WaitForFocus(dialog->id)) << DescribeWindows();
    const std::vector<Window> before = desktop.WindowsMadeBy(program.processId());
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    EXPECT_TRUE(MadeAtOnce(before, QStringLiteral("提示"))) << "the failure was not told at once" << DescribeWindows();
    ASSERT_TRUE(WaitForClose(dialog->id)) << DescribeWindows();
    const auto failure = WaitForDialog();
    ASSERT_TRUE(failure) << "the failure was not told" << DescribeWindows();
    EXPECT_EQ(failure->title, QStringLiteral("提示"));
    EXPECT_TRUE(WaitForTexts(failure->id, {QStringLiteral("数据传输失败！")},
                             QStringLiteral("new-standard-failed-at-once")));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(failure->id)) << DescribeWindows();
    EXPECT_EQ(instrument->CountReceived(0xBB, 0x06), blocks) << "a block was written to the lost link";

    // Plugged in again: its handshake (the information was taken before).
    const int references = instrument->CountReceived(0xBC, 0x19);
    ASSERT_TRUE(instrument->Return());
    ASSERT_TRUE(WaitUntil([&] { return instrument->CountReceived(0xBC, 0x19) > references && instrument->Unread() == 0; },
                          20000))
        << "no handshake after the replug";
    // Past the acknowledgement's wait of the old transfer: nothing more is
    // told.
    EXPECT_FALSE(WaitUntil([&] { return !Dialogs().empty(); }, 6000)) << DescribeWindows();
    KeepPicture(desktop.Grab(), QStringLiteral("new-standard-after-replug"));

    // F5 measures.
    const int readings = instrument->readingIndex;
    Measure("F5");
    EXPECT_GT(instrument->readingIndex, readings) << "F5 measured nothing";
}

} // namespace
} // namespace e2e
