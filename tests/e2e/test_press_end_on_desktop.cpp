// How a press ends as a user meets it on the desktop, type 1286 with Clarity
// in the result list, every prompt answered with Enter: while the clarity of
// a sample is on its way, Ctrl+S writes at once; F4's dialog left after 校正
// and the cable pulled leave Save As to write at once, the sample with
// clarity 0 and the failure told; a clarity that comes while the save's
// message is open leaves the document changed, so that New asks; the save
// before New waits for a clarity that never comes only until the clarity's
// time-out, and says so in the status bar meanwhile. The waits are timed
// against the clarity's time-out of the program, which runs from the
// clarity's request: the test knows a moment before it (the Enter that
// answers the clarity prompt) and one after it (the instrument has the
// request).

#include "e2e_fixture.h"
#include "textfind.h"

#include "LusArchive.h"
#include "SourceColor.h"

#include <QElapsedTimer>
#include <QFile>

namespace e2e {
namespace {

using Fault = sim::InstrumentSimulator::Fault;

// The clarity reply's time-out of the program (the link's default).
constexpr int kClarityTimeOutMs = 15000;

class PressEndOnDesktop : public DesktopTest
{
protected:
    // The program calibrated, and a standard measured with its clarity.
    void StartWithAStandard()
    {
        StartDesktop();
        StartInstrument(1286);
        StartProgram({.colourColumns = {QStringLiteral("Haze"), QStringLiteral("Total Tran"), QStringLiteral("Clarity")}});
        WaitForHandshake();
        AnswerInstrumentInformation(true);
        if (!HasFatalFailure())
            PressUntilTheClarityIsAsked("F5");
    }
    // key, and every window it opens taken with Enter (the haze-port prompt,
    // the name dialog, the clarity prompt) until the clarity is asked;
    // sinceClarityPrompt runs from the last Enter, sinceClarityAsked from
    // when the instrument had the request.
    void PressUntilTheClarityIsAsked(const char* key)
    {
        const int asked = instrument->CountReceived(0xBC, 0x04);
        sinceClarityAsked.invalidate();
        ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QString::fromLatin1(key)));
        for (int k = 0; k < 3; ++k) {
            const auto shown = WaitForDialog();
            ASSERT_TRUE(shown) << "window " << k << " after " << key << " did not come" << DescribeWindows();
            sinceClarityPrompt.start();
            ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
            ASSERT_TRUE(WaitForClose(shown->id));
        }
        ASSERT_TRUE(WaitForReplies([&] {
            if (instrument->CountReceived(0xBC, 0x04) != asked + 1)
                return false;
            if (!sinceClarityAsked.isValid())
                sinceClarityAsked.start();
            return true;
        })) << "the clarity was not asked";
    }
    // StartWithAStandard, saved as path (its message closed); then F6 with
    // the clarity's reply held until Release: the clarity is on its way.
    void SavedThenSampleWithItsClarityHeld(const QString& path)
    {
        StartWithAStandard();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SaveAsClosingTheMessage(path)) << DescribeWindows();
        instrument->InjectFaultFor(0xBC, 0x04, Fault::Hold);
        PressUntilTheClarityIsAsked("F6");
    }
    // A message comes; it is closed with Enter.
    void CloseMessage(const QString& pictureName, const QString& text)
    {
        const auto message = WaitForDialog({}, 25000);
        ASSERT_TRUE(message) << "no message" << DescribeWindows();
        EXPECT_TRUE(WaitForTexts(message->id, {text}, pictureName)) << "the message is not " << text.toStdString();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(message->id));
    }
    // A saved archive holds a standard and one sample: the sample's clarity
    // (-1 when the file is not so).
    static float SampleClarity(const QString& path, float* standardClarity = nullptr)
    {
        QFile file(path);
        LusArchive::Contents saved;
        if (!file.open(QIODevice::ReadOnly) || !LusArchive::Parse(file.readAll(), &saved)
            || saved.standards.size() != 1 || saved.samples.size() != 1)
            return -1.0f;
        if (standardClarity)
            *standardClarity = saved.standards[0]->m_fClarity;
        return saved.samples[0]->m_fClarity;
    }

    QElapsedTimer sinceClarityPrompt, sinceClarityAsked;
};

TEST_F(PressEndOnDesktop, ASaveWithTheClarityOnItsWayWritesAtOnceAlsoAfterADialogLeftAndTheCablePulled)
{
    const QString first = documentsPath() + QStringLiteral("/first.lus");
    SavedThenSampleWithItsClarityHeld(first);
    if (HasFatalFailure())
        return;
    // Ctrl+S: the file is written and said so at once, not after the
    // clarity's time-out.
    const qint64 before = QFileInfo(first).size();
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(WaitForMainWindowFocus());
    const std::vector<Window> windows = desktop.WindowsMadeBy(program.processId());
    ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+s")));
    EXPECT_TRUE(MadeAtOnce(windows)) << "Ctrl+S waited for the clarity" << DescribeWindows();
    const auto saved = WaitForDialog({}, kClarityTimeOutMs + 10000);
    const qint64 ctrlS = took.elapsed();
    ASSERT_TRUE(saved) << DescribeWindows();
    EXPECT_GT(QFileInfo(first).size(), before) << "the sample was not written";
    RecordProperty("ctrl_s_ms", int(ctrlS));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(saved->id));

    // F4, 校正 (Enter) on the busy line, the dialog left with Escape.
    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key(QStringLiteral("F4")));
    const auto calibration = WaitForDialog();
    ASSERT_TRUE(calibration) << DescribeWindows();
    ASSERT_TRUE(desktop.Key({QStringLiteral("Return"), QStringLiteral("Escape")}));
    ASSERT_TRUE(WaitForClose(calibration->id));

    // The cable pulled: the clarity on its way will not come, and that is told.
    instrument->Vanish();
    CloseMessage(QStringLiteral("press-end-link-lost"), QStringLiteral("测量失败"));
    if (HasFatalFailure())
        return;

    // Save As: written, and said so, with nothing left to wait for.
    const QString after = documentsPath() + QStringLiteral("/after-the-loss.lus");
    took.restart();
    ASSERT_TRUE(SaveAsClosingTheMessage(after)) << DescribeWindows();
    RecordProperty("save_as_after_loss_ms", int(took.elapsed()));
    float standardClarity = -1.0f;
    EXPECT_EQ(SampleClarity(after, &standardClarity), 0.0f) << "a clarity that never came was written";
    EXPECT_EQ(standardClarity, instrument->clarities[0]);
    EXPECT_TRUE(ProgramRunning());
}

// The clarity comes while 保存成功 of Ctrl+S is open: the file does not hold
// it, so Ctrl+N asks, and 是 writes it.
TEST_F(PressEndOnDesktop, AClarityThatComesWhileTheSaveSaysItSucceededIsSavedWhenNewAsks)
{
    const QString first = documentsPath() + QStringLiteral("/first.lus");
    SavedThenSampleWithItsClarityHeld(first);
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+s")));
    const auto saved = WaitForDialog({}, 20000);
    ASSERT_TRUE(saved) << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(saved->id, {QStringLiteral("保存成功")}, QStringLiteral("press-end-saved")));
    const size_t sent = instrument->BytesSent();
    instrument->Release();
    ASSERT_TRUE(WaitForReplies([&] { return instrument->BytesSent() > sent; }))
        << "the clarity did not come while the message was open";
    EXPECT_EQ(SampleClarity(first), 0.0f) << "the file was written after the clarity came";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(saved->id));

    // Ctrl+N asks; 是 saves to the file, said so.
    AnswerUnsavedQuestion("ctrl+n", "alt+y");
    if (HasFatalFailure())
        return;
    CloseMessage(QStringLiteral("press-end-saved-before-new"), QStringLiteral("保存成功"));
    if (HasFatalFailure())
        return;
    const float clarity = SampleClarity(first);
    EXPECT_GT(clarity, 0.0f) << "the clarity that came is not in the file";
    EXPECT_EQ(clarity, instrument->clarities[1 % instrument->clarities.size()]);
    EXPECT_TRUE(ProgramRunning());
}

TEST_F(PressEndOnDesktop, TheSaveBeforeNewWaitsForAClarityThatNeverComesUntilItsTimeOutAndSaysSo)
{
    StartWithAStandard();
    if (HasFatalFailure())
        return;
    instrument->InjectFaultFor(0xBC, 0x04, Fault::Drop);
    PressUntilTheClarityIsAsked("F6");
    if (HasFatalFailure())
        return;

    // Ctrl+N, 是 (Alt+Y), a name typed, Enter: the save waits for the clarity.
    const auto files = FileDialogAfterQuestion("ctrl+n", "alt+y");
    ASSERT_TRUE(files) << DescribeWindows();
    const QString path = documentsPath() + QStringLiteral("/before-new.lus");
    ASSERT_TRUE(desktop.Type(path));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(files->id));
    EXPECT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("正在等待清晰度测量结果")},
                             QStringLiteral("press-end-save-waits"), 10000))
        << "the window does not say that the save waits";
    const bool written = QFileInfo::exists(path);
    if (sinceClarityPrompt.elapsed() < kClarityTimeOutMs) {
        EXPECT_FALSE(written) << "written before the clarity's time-out";
    }

    // Written once the clarity's time-out has passed, and said so; then the
    // failure of the clarity. The time-out runs from the request, which came
    // after the prompt's Enter; a save that waits beyond it does not come.
    const auto saved = WaitForDialog({}, int(kClarityTimeOutMs - sinceClarityAsked.elapsed()) + 10000);
    const qint64 sincePrompt = sinceClarityPrompt.elapsed(), waited = sinceClarityAsked.elapsed();
    ASSERT_TRUE(saved) << "no message " << waited << " ms after the clarity was asked" << DescribeWindows();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_GE(sincePrompt, kClarityTimeOutMs) << "written before the clarity's time-out";
    RecordProperty("save_before_new_ms", int(waited));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(saved->id));
    CloseMessage(QStringLiteral("press-end-clarity-failed"), QStringLiteral("测量失败"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(SampleClarity(path), 0.0f);
    EXPECT_FALSE(WaitForTexts(mainWindow.id, {QStringLiteral("正在等待清晰度测量结果")},
                              QStringLiteral("press-end-after-new"), 500))
        << "the status bar still says the save waits";
    EXPECT_TRUE(ProgramRunning());
}

} // namespace
} // namespace e2e
