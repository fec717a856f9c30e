// Backing out of Open, New and the memory read while a reading's reply is
// on its way, as a user meets it on a desktop: the press lives on, and its
// reading is filed into the document that stays when it comes, once the
// command has ended; the memory read waits for it before it asks anything.
// The instrument holds the reply until the test has got where it should
// come.

#include "e2e_fixture.h"
#include "textfind.h"

#include <algorithm>

namespace e2e {
namespace {

class BackOutOnDesktop : public DesktopTest
{
protected:
    // A standard filed; F6 through its name dialog, its reply held; then
    // keys and the question about the unsaved standard answered with answer:
    // the file dialog that follows, nothing when it does not come.
    std::optional<Window> PressHeldThenFileDialog(const char* keys, const char* answer)
    {
        StartThenPressHeld("F6", panel, blueEmpty, redEmpty);
        return HasFatalFailure() ? std::nullopt : FileDialogAfterQuestion(keys, answer);
    }
    // The sample's curve shows on the panel once the reply has come; the
    // picture is kept under name.
    bool SampleFiled(const QString& name)
    {
        QImage picture;
        const bool filed = WaitUntil([&] {
            picture = MainWindowPicture();
            return CountPixels(picture, kSampleRed, panel) > redEmpty + 100;
        }, 15000);
        KeepPicture(picture, name);
        return filed;
    }

    // 数据传输 > 获取仪器数据 with the reading's reply held (the question
    // that comes first, if any, answered 否): the record list opens, says on
    // its bar that the read waits (picture kept under name), and asks for no
    // block while the reply is held. Nothing when the list does not open.
    std::optional<Window> RecordListThatWaits(bool question, const QString& name)
    {
        if (!WaitForMainWindowFocus() || !desktop.Key({QStringLiteral("alt+t"), QStringLiteral("Return")}))
            return std::nullopt;
        if (question) {
            const auto asked = WaitForDialog();
            EXPECT_TRUE(asked) << "no question" << DescribeWindows();
            if (!asked || !desktop.Key(QStringLiteral("alt+n")) || !WaitForClose(asked->id))
                return std::nullopt;
        }
        const auto list = WaitForDialog();
        EXPECT_TRUE(list) << "no record list" << DescribeWindows();
        if (!list)
            return std::nullopt;
        EXPECT_TRUE(WaitForTexts(list->id, {kWaiting}, name))
            << "the record list does not say that the read waits" << DescribeWindows();
        // Whatever the program had sent by then has reached the instrument
        // once the program has answered two pings.
        EXPECT_TRUE(desktop.Ping(mainWindow.id) && desktop.Ping(mainWindow.id));
        EXPECT_EQ(instrument->CountReceived(0xBB, 0x03), 0) << "a block was asked while the reading's reply was held";
        return list;
    }
    // The transfer runs, the bar's text gone (picture kept under name), and
    // no window over the list.
    void ExpectTheTransferRuns(const Window& list, const QString& name)
    {
        EXPECT_TRUE(WaitUntil([&] { return instrument->memoryBlocksAnswered > 100; }))
            << "the transfer did not start, or stopped: " << instrument->memoryBlocksAnswered << " blocks";
        QImage running;
        EXPECT_TRUE(WaitUntil([&] {
            running = desktop.Grab(desktop.FrameGeometry(list.id));
            return !FindText(running, kWaiting, ListFont());
        })) << "the record list still says that the read waits";
        KeepPicture(running, name);
        EXPECT_EQ(Dialogs().size(), 1u) << "a window over the record list" << DescribeWindows();
    }

    const QString kWaiting = QStringLiteral("正在等待仪器空闲，随后读取仪器存储的数据…");
    // The spectral panel, and its blue and red before anything was filed.
    QRect panel;
    int blueEmpty = 0, redEmpty = 0;
};

// F6's reply held; Ctrl+O, "否", Esc in the 打开 dialog: the reply comes
// after, and the sample is filed into the document that stayed.
TEST_F(BackOutOnDesktop, OpenBackedOutAfterNoFilesTheReadingWhenItComes)
{
    const auto files = PressHeldThenFileDialog("ctrl+o", "alt+n");
    ASSERT_TRUE(files) << "no file dialog" << DescribeWindows();
    KeepPicture(desktop.Grab(), QStringLiteral("open-backed-out-file-dialog"));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(files->id));

    // The reply comes; both steps are asked and the sample is filed.
    ReleaseHeldReply();
    ASSERT_TRUE(WaitUntil([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1; }))
        << "the reply was not taken";
    SkipWhenTheReadingWasAskedAgain();
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_TRUE(SampleFiled(QStringLiteral("open-backed-out-reading-filed")))
        << "the reading was lost";
    EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window after the reading" << DescribeWindows();
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 4) << "the standard's two steps and the sample's two";
}

// F6's reply held; Ctrl+N, "是", and the save dialog left open until the
// reply has come, then Esc: nothing is filed while the dialog is open, and
// the sample is filed into the document that stayed once it has closed.
TEST_F(BackOutOnDesktop, NewWhoseSaveIsCancelledFilesTheReadingIntoTheDocumentThatStays)
{
    const auto files = PressHeldThenFileDialog("ctrl+n", "alt+y");
    ASSERT_TRUE(files) << "no save dialog" << DescribeWindows();

    // The reply comes while the save dialog is open: the link takes it and
    // asks its second step; the reading waits, and nothing else opens.
    ReleaseHeldReply();
    ASSERT_TRUE(WaitForReplies([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1; }))
        << "the reply was not taken";
    SkipWhenTheReadingWasAskedAgain();
    if (IsSkipped() || HasFatalFailure())
        return;
    KeepPicture(desktop.Grab(), QStringLiteral("new-save-dialog-reading-held"));
    EXPECT_EQ(Dialogs().size(), 1u) << DescribeWindows();
    EXPECT_EQ(desktop.ActiveWindow(), files->id) << "the save dialog lost the focus";

    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(files->id));
    EXPECT_TRUE(SampleFiled(QStringLiteral("new-save-cancelled-reading-filed")))
        << "the reading was lost";
    EXPECT_GT(CountPixels(MainWindowPicture(), kTargetBlue, panel), blueEmpty + 100) << "the standard is gone";
    EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window after the reading" << DescribeWindows();
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 4) << "the standard's two steps and the sample's two";
}

// F6's reply held; 数据传输 > 获取仪器数据, "否": the record list opens and
// says on its bar that the read waits for the instrument, which is asked for
// no block while the reply is held (its blocks would be answered only behind
// it). The reply comes: the reading's second step is asked, then the
// transfer starts and runs, the bar's text gone; Esc: the sample is filed
// into the document that stayed.
TEST_F(BackOutOnDesktop, MemoryReadWaitsForTheReadingOnItsWayThenRunsAndTheReadingIsFiled)
{
    StartThenPressHeld("F6", panel, blueEmpty, redEmpty);
    if (HasFatalFailure())
        return;
    const auto list = RecordListThatWaits(true, QStringLiteral("memory-read-waits-for-the-reading"));
    ASSERT_TRUE(list);

    // The reply comes: the second step, then the transfer.
    ReleaseHeldReply();
    ASSERT_TRUE(WaitUntil([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1; }))
        << "the reply was not taken";
    SkipWhenTheReadingWasAskedAgain();
    // A reading asked again is not the one followed here (skipped, or a
    // failure when that came too soon; IsSkipped is false after a failure).
    if (HasFatalFailure() || FirstStepsAsked() != firstStepsAsked)
        return;
    ExpectTheTransferRuns(*list, QStringLiteral("memory-read-running-after-the-reading"));
    // The sample's second step is the last one asked.
    const auto& received = instrument->received;
    const auto firstBlock = std::find_if(received.begin(), received.end(),
                                         [](const CommandFrame& f) { return f[0] == 0xBB && f[1] == 0x03; });
    const auto secondStep = std::find_if(received.rbegin(), received.rend(), [](const CommandFrame& f) {
        return f[0] == 0xBC && f[1] == 0x02 && f[2] == 1;
    });
    EXPECT_LT(received.rend() - secondStep - 1, firstBlock - received.begin())
        << "a block was asked before the reading's second step";

    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(list->id));
    EXPECT_TRUE(SampleFiled(QStringLiteral("memory-read-backed-out-reading-filed"))) << "the reading was lost";
    EXPECT_GT(CountPixels(MainWindowPicture(), kTargetBlue, panel), blueEmpty + 100) << "the standard is gone";
    EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window after the reading" << DescribeWindows();
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 4) << "the standard's two steps and the sample's two";
}

// F6's reply held; Ctrl+N, "否": the reading is given up, its reply still
// owed. 数据传输 > 获取仪器数据, with nothing to ask about: the record list says
// on its bar that the read waits for the instrument, and no block is asked
// while the reply is held (the instrument answers it first). The reply comes:
// the transfer runs with nothing told failed, and the reading given up is
// filed nowhere.
TEST_F(BackOutOnDesktop, MemoryReadAfterNewGaveUpAReadingWaitsForItsReplyThenRuns)
{
    StartThenPressHeld("F6", panel, blueEmpty, redEmpty);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+n")));
    const auto question = WaitForDialog();
    ASSERT_TRUE(question) << "New asks nothing" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("alt+n")));
    ASSERT_TRUE(WaitForClose(question->id));
    EXPECT_TRUE(WaitUntil([&] {
        return CountPixels(MainWindowPicture(), kTargetBlue, panel) <= blueEmpty + 100;
    })) << "the standard stayed after New";

    const auto list = RecordListThatWaits(false, QStringLiteral("memory-read-waits-for-the-reply-owed"));
    ASSERT_TRUE(list);

    ReleaseHeldReply();
    ExpectTheTransferRuns(*list, QStringLiteral("memory-read-running-after-the-reply-owed"));

    ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitForClose(list->id));
    EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window after the read" << DescribeWindows();
    EXPECT_LE(CountPixels(MainWindowPicture(), kSampleRed, panel), redEmpty + 100) << "the reading given up was filed";
    EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 3) << "the standard's two steps and the sample's first";
}

} // namespace
} // namespace e2e
