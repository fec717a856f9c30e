// The name dialog of F5 answered with Enter across an unplug, as a user
// meets it on a desktop: a type 1286 whose instrument information was left
// with Escape at start, so that the program shows it again after the next
// link's device information. F5 runs the haze calibration (Enter), then the
// name dialog opens; the cable is pulled.
//
// Enter while the link is down: the dialog closes and the measurement is
// told failed. Enter once the instrument is back and the program has its
// device information, while the rest of the handshake (the calibration
// table, held by the instrument) is still on its way: the dialog closes,
// the instrument information of the new link follows it, and the reading
// waits for the handshake and is filed. Never is the name dialog left open
// with nothing asked and nothing said.

#include "e2e_fixture.h"

namespace e2e {
namespace {

using Fault = sim::InstrumentSimulator::Fault;

class NameAcrossUnplug : public DesktopTest
{
protected:
    // F5, the haze calibration its first window (Enter starts it, the
    // dialog closes when it is done): the name dialog, with the focus.
    std::optional<Window> NameDialogOfF5()
    {
        if (!WaitForMainWindowFocus() || !desktop.Key(QStringLiteral("F5")))
            return std::nullopt;
        for (int k = 0; k < 2; ++k) {
            const auto shown = WaitForDialog();
            if (!shown)
                return std::nullopt;
            if (shown->title == QStringLiteral("名称"))
                return shown;
            if (!desktop.Key(QStringLiteral("Return")) || !WaitForClose(shown->id, 40000))
                return std::nullopt;
        }
        return std::nullopt;
    }
    // The cable out, and the program has seen it go.
    void Unplug(const char* picture)
    {
        instrument->Vanish();
        ASSERT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("未连接")}, QString::fromLatin1(picture)))
            << "the program did not see the instrument go" << DescribeWindows();
    }
    // The instrument information, left with Escape: it comes again after
    // the next device information.
    void LeaveInstrumentInformation()
    {
        const auto info = WaitForDialog();
        ASSERT_TRUE(info) << "no instrument information" << DescribeWindows();
        ASSERT_EQ(info->title, QStringLiteral("仪器信息"));
        ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
        ASSERT_TRUE(WaitForClose(info->id)) << DescribeWindows();
    }
    // Enter, sent to the name dialog as a user sends it; it closes.
    void EnterClosesTheName(const Window& name)
    {
        EXPECT_TRUE(FocusIsOn(name.id)) << "the name dialog has lost the keyboard" << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(name.id)) << "the name dialog stays open after Enter" << DescribeWindows();
    }
    int TargetBlue(const QRect& panel) const { return CountPixels(MainWindowPicture(), kTargetBlue, panel); }
};

TEST_F(NameAcrossUnplug, EnterClosesTheNameDialogAndIsToldFailedOrMeasured)
{
    StartDesktop();
    StartInstrument(1286);
    StartProgram();
    if (HasFatalFailure())
        return;
    WaitForHandshake();
    LeaveInstrumentInformation();
    if (HasFatalFailure())
        return;
    QRect panel;
    SpectralPanelPicture(panel);
    const int blueEmpty = TargetBlue(panel);

    // Enter while the link is down: told failed, nothing filed.
    {
        const auto name = NameDialogOfF5();
        ASSERT_TRUE(name) << "no name dialog after F5" << DescribeWindows();
        Unplug("name-while-down-unplugged");
        if (HasFatalFailure())
            return;
        EnterClosesTheName(*name);
        if (HasFatalFailure())
            return;
        const auto failure = WaitForDialog();
        ASSERT_TRUE(failure) << "nothing said after Enter" << DescribeWindows();
        EXPECT_TRUE(WaitForTexts(failure->id, {QStringLiteral("测量失败")}, QStringLiteral("name-while-down-failed")))
            << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(failure->id)) << DescribeWindows();

        // Back: its handshake brings the instrument information.
        const int references = instrument->CountReceived(0xBC, 0x19);
        ASSERT_TRUE(instrument->Return());
        LeaveInstrumentInformation();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitForReplies([&] { return instrument->CountReceived(0xBC, 0x19) > references; }))
            << "no handshake after the replug" << DescribeWindows();
        EXPECT_EQ(instrument->readingIndex, 0) << "a reading was asked";
        EXPECT_LE(TargetBlue(panel), blueEmpty) << "a standard was filed";
    }

    // Enter while the new link's handshake runs, the program holding its
    // device information: the name dialog closes, the instrument
    // information comes after it, and the reading is filed once the
    // handshake has ended.
    {
        const auto name = NameDialogOfF5();
        ASSERT_TRUE(name) << "no name dialog after F5" << DescribeWindows();
        Unplug("name-while-handshake-unplugged");
        if (HasFatalFailure())
            return;
        const int tableAsked = instrument->CountReceived(0xBC, 0x20);
        instrument->InjectFaultFor(0xBC, 0x20, Fault::Hold);
        ASSERT_TRUE(instrument->Return());
        // The table is asked once the device information came; the program
        // has taken it once it answers two pings.
        ASSERT_TRUE(WaitForReplies([&] { return instrument->CountReceived(0xBC, 0x20) > tableAsked; }))
            << "no handshake after the replug" << DescribeWindows();
        EnterClosesTheName(*name);
        if (HasFatalFailure())
            return;
        LeaveInstrumentInformation();
        if (HasFatalFailure())
            return;
        ReleaseHeldReply();
        ASSERT_TRUE(WaitForReplies([this] {
            return instrument->CountReceived(0xBC, 0x02) > 0 && instrument->LastReceived(0xBC, 0x02)[2] == 1;
        })) << "the reading is not asked" << DescribeWindows();
        EXPECT_EQ(instrument->readingIndex, 1);
        QImage filed;
        EXPECT_TRUE(WaitUntil([&] {
            filed = MainWindowPicture();
            return CountPixels(filed, kTargetBlue, panel) > blueEmpty + 100;
        }, 10000)) << "no standard filed";
        KeepPicture(filed, QStringLiteral("name-while-handshake-filed"));
    }
    EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
    EXPECT_TRUE(ProgramRunning());
}

} // namespace
} // namespace e2e
