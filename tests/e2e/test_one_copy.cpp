// One copy of the program at a time: a second copy started while one runs
// says so in a message and ends; a copy that was killed leaves nothing that
// keeps the next one from starting.

#include "e2e_fixture.h"

#include <QFile>
#include <QFileInfo>

#include <signal.h>

#include <algorithm>

namespace e2e {
namespace {

class OneCopyOnDesktop : public DesktopTest
{
protected:
    void TearDown() override
    {
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(10000);
        }
        DesktopTest::TearDown();
    }

    // Another copy of the program as StartProgram started it: the same
    // executable, folders, display and runtime folder.
    void StartAnotherCopy(QProcess& copy) const
    {
        copy.setProcessEnvironment(program.processEnvironment());
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start(program.program(), {});
    }

    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QProcess other;
};

TEST_F(OneCopyOnDesktop, ASecondCopyIsRefusedAndAKilledCopyLeavesNoLockBehind)
{
    StartDesktop();
    StartProgram({.withInstrument = false});
    if (HasFatalFailure())
        return;
    const QString lockPath = runtime.path() + QStringLiteral("/Lumetra.lock");
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    const QByteArray lockBytes = ReadAll(lockPath);

    // The second copy's one window is its message; Enter ends the copy, with
    // a status that is no failure, and no other window of it ever shows.
    StartAnotherCopy(other);
    ASSERT_TRUE(other.waitForStarted(20000));
    const qint64 secondPid = other.processId();
    const auto box = desktop.WaitForWindow([](const QString&) { return true; }, secondPid, 30000);
    ASSERT_TRUE(box) << "the second copy shows nothing" << DescribeWindows();
    EXPECT_EQ(box->title.toStdString(), std::string("Prompt"));
    EXPECT_TRUE(WaitForTexts(box->id, {QStringLiteral("该软件已经在运行！")}, QStringLiteral("second-copy-refused")))
        << "the second copy does not say the program runs" << DescribeWindows();
    ASSERT_TRUE(WaitUntil([&] { return desktop.ActiveWindow() == box->id && desktop.Popups(secondPid).empty(); }))
        << "the message has no focus" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    std::vector<uint32_t> otherWindows;
    const bool ended = WaitUntil([&] {
        for (const Window& w : desktop.Windows())
            if (w.pid == secondPid && w.id != box->id
                && std::find(otherWindows.begin(), otherWindows.end(), w.id) == otherWindows.end())
                otherWindows.push_back(w.id);
        return other.state() == QProcess::NotRunning;
    });
    ASSERT_TRUE(ended) << "the second copy goes on after its message" << DescribeWindows();
    EXPECT_TRUE(otherWindows.empty()) << "the second copy showed another window";
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_TRUE(ProgramRunning());
    EXPECT_TRUE(desktop.Exists(mainWindow.id));
    EXPECT_EQ(ReadAll(lockPath), lockBytes);

    // The killed copy cannot give its lock back; the next start takes over
    // and shows its main window.
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(WaitForProgramEnd());
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    ASSERT_TRUE(WaitForClose(mainWindow.id)) << DescribeWindows();

    program.start(program.program(), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    const qint64 thirdPid = program.processId();
    const auto main = desktop.WaitForWindow([](const QString&) { return true; }, thirdPid, 30000);
    ASSERT_TRUE(main) << "the copy after the killed one shows no window" << DescribeWindows();
    mainWindow = *main;
    WaitForCommands();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
    // (What the start-up to commands costs is bench/bench_startup.cpp's.)

    // It ends as a user ends it: the window closed, the question answered OK.
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("alt+F4")));
    const auto question = WaitForDialog();
    ASSERT_TRUE(question) << "no question before the program closes" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForProgramEnd()) << "the program goes on after the question";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace e2e
