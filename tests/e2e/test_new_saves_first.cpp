// File > New answered Yes while a reading's reply is on its way, as a user
// meets it on a desktop. The save waits for a reply still on its way (the
// status bar says so), so that the reading is written with the document;
// a reading that came while the save dialog was open is written with it
// too. Either way the new document starts empty.

#include "e2e_fixture.h"
#include "textfind.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace e2e {
namespace {

class NewOnDesktop : public DesktopTest
{
protected:
    // A standard filed; F6 through its name dialog, its reply held; Ctrl+N,
    // "是": the save dialog.
    std::optional<Window> PressHeldThenNewAnsweredYes(QRect& panel, int& blueEmpty, int& redEmpty)
    {
        StartThenPressHeld("F6", panel, blueEmpty, redEmpty);
        if (HasFatalFailure())
            return std::nullopt;
        auto files = FileDialogAfterQuestion("ctrl+n", "alt+y");
        EXPECT_TRUE(files) << "no save dialog" << DescribeWindows();
        return files;
    }
    // After New: the new document is empty, nothing is said, the instrument
    // took two steps for the standard and two for the sample, and the file
    // saved holds the standard with this many samples.
    void ExpectNewDocumentEmptyAndSaved(const QRect& panel, int blueEmpty, int redEmpty, const QString& saved,
                                        int samples, const QString& pictureName)
    {
        ASSERT_TRUE(WaitForMainWindowFocus());
        QImage picture;
        const bool empty = WaitUntil([&] {
            picture = MainWindowPicture();
            return CountPixels(picture, kTargetBlue, panel) == blueEmpty
                   && CountPixels(picture, kSampleRed, panel) == redEmpty;
        });
        KeepPicture(picture, pictureName);
        EXPECT_TRUE(empty) << "the new document shows a record";
        EXPECT_FALSE(WaitForDialog({}, 1000)) << "a window after New" << DescribeWindows();
        EXPECT_EQ(instrument->CountReceived(0xBC, 0x02), 4) << "the standard's two steps and the sample's two";

        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no file saved";
        const QJsonArray standards = QJsonDocument::fromJson(f.readAll()).array();
        ASSERT_EQ(standards.size(), 1);
        EXPECT_EQ(standards[0].toObject()[QStringLiteral("sampleList")].toArray().size(), samples)
            << "the samples in the file saved";
    }
};

// A standard filed (F5); F6 whose reply is held; Ctrl+N, "是", a file
// name: the save waits for the reply, and says so, where it would otherwise
// say "保存成功"; the reply comes then, and the file saved holds the
// standard and the sample.
TEST_F(NewOnDesktop, NewAnsweredYesWaitsForTheReadingOnItsWayAndSavesIt)
{
    QRect panel;
    int blueEmpty = 0, redEmpty = 0;
    const auto files = PressHeldThenNewAnsweredYes(panel, blueEmpty, redEmpty);
    if (!files)
        return;

    // The file's name.
    const QString saved = documentsPath() + QStringLiteral("/saved.cpx");
    ASSERT_TRUE(desktop.Type(saved));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(files->id));
    // The status bar's text, or a message.
    std::optional<Window> message;
    bool waits = false;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<Window> dialogs = Dialogs();
        if (!dialogs.empty())
            message = dialogs.front();
        waits = FindText(MainWindowPicture(), QStringLiteral("正在等待测量结果"), ListFont()).has_value();
        return message || waits;
    })) << "neither a text nor a message after the save dialog" << DescribeWindows();
    KeepPicture(desktop.Grab(), QStringLiteral("new-save-waits-for-the-reading"));
    EXPECT_TRUE(waits) << "the save did not wait for the reading" << DescribeWindows();

    // The reply comes: the link takes it and asks its second step.
    ReleaseHeldReply();
    ASSERT_TRUE(WaitForReplies([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1; }))
        << "the reply did not come";
    SkipWhenTheReadingWasAskedAgain();
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto done = message ? message : WaitForDialog();
    ASSERT_TRUE(done) << "no message after the save" << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(done->id, {QStringLiteral("保存成功")}, QStringLiteral("new-saved-with-the-reading")));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(done->id));

    // The new document is empty, nothing is said, and the file saved holds
    // the standard and the sample.
    ExpectNewDocumentEmptyAndSaved(panel, blueEmpty, redEmpty, saved, 1, QStringLiteral("new-after-saving"));
}

// A standard filed (F5); F6 whose reply is held; Ctrl+N, "是", and the
// save dialog left open until the reading and its second step have come:
// the name typed then, the file saved holds the standard and the sample,
// and the new document is empty.
TEST_F(NewOnDesktop, NewAnsweredYesSavesAReadingThatCameWhileTheSaveDialogWasOpen)
{
    QRect panel;
    int blueEmpty = 0, redEmpty = 0;
    const auto files = PressHeldThenNewAnsweredYes(panel, blueEmpty, redEmpty);
    if (!files)
        return;

    // The reply comes while the save dialog is open; nothing opens over it.
    ReleaseHeldReply();
    ASSERT_TRUE(WaitForReplies([&] { return instrument->LastReceived(0xBC, 0x02)[2] == 1; }))
        << "the reply did not come";
    SkipWhenTheReadingWasAskedAgain();
    if (IsSkipped() || HasFatalFailure())
        return;
    KeepPicture(desktop.Grab(), QStringLiteral("new-save-dialog-reading-come"));
    EXPECT_EQ(Dialogs().size(), 1u) << DescribeWindows();

    const QString saved = documentsPath() + QStringLiteral("/saved.cpx");
    ASSERT_TRUE(desktop.Type(saved));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(files->id));
    const auto done = WaitForDialog();
    ASSERT_TRUE(done) << "no message after the save" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(done->id));

    // The new document is empty, nothing is said, and the file saved holds
    // the standard and the sample.
    ExpectNewDocumentEmptyAndSaved(panel, blueEmpty, redEmpty, saved, 1,
                                   QStringLiteral("new-after-saving-the-reading"));
}

} // namespace
} // namespace e2e
