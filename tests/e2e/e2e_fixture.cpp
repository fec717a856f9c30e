/*
 * Sets up and drives end-to-end tests of the program on a desktop of their own. DesktopTest starts
 * a Desktop, an instrument simulator at a port path, and the program with a prepared folder and
 * environment. It then steers the program only through keys sent via Desktop, and judges it by its
 * windows and by screen pictures. Every wait runs the test's event loop (WaitUntil,
 * WaitForReplies, WaitWhileTheProgramWorks), so the simulator keeps answering. Steps build on each
 * other in order: StartDesktop, StartInstrument, StartProgram, WaitForHandshake, and a focused
 * main window before any key. The free functions at the end build archives, fonts and pixel counts
 * for the checks.
 */
#include "e2e_fixture.h"
#include "EventLoopWait.h"
#include "textfind.h"
#include "../folder_for_another_user.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThreadPool>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace e2e {

namespace {

// ORVELA_BINARY_DIR comes from the build; the executable and every resource below are taken from
// under it.
QString BuildBin() { return QStringLiteral(ORVELA_BINARY_DIR); }

// The program folder: resources/ with the build's string tables, default
// settings, manuals and reference database, and a Language.ini of its own.
bool LayOutProgramFolder(const QString& root, const ProgramOptions& options)
{
    // mkpath also succeeds when the folder is already there.
    const QString res = root + QStringLiteral("/resources");
    if (!QDir().mkpath(res))
        return false;
    // The string tables, manuals and database are symbolic links into the build, not copies.
    // QFile::link does not overwrite, so an entry already at the target makes the whole layout
    // fail.
    for (const char* name : {"strings", "help", "DatabaseII.mdb"}) {
        const QString n = QString::fromLatin1(name);
        if (!QFile::link(BuildBin() + QStringLiteral("/resources/") + n, res + u'/' + n))
            return false;
    }
    // setup.ini is read and written anew rather than linked, because its bytes may change below.
    QFile setup(BuildBin() + QStringLiteral("/resources/setup.ini"));
    if (!setup.open(QIODevice::ReadOnly))
        return false;
    QByteArray settings = setup.readAll();
    // Extra keys go into a [setup] section appended after the build's text, with CRLF line ends.
    // For example, hazeStandard 3 appends hazeStand=3, then each setupKeys line follows as given.
    if (options.hazeStandard != 0 || !options.setupKeys.isEmpty()) {
        settings += "\r\n[setup]\r\n";
        if (options.hazeStandard != 0)
            settings += "hazeStand=" + QByteArray::number(options.hazeStandard) + "\r\n";
        for (const QString& line : options.setupKeys)
            settings += line.toUtf8() + "\r\n";
    }
    // The colour columns replace the whole [strsetbel] section, from its header up to the next
    // '['. The section must exist and must not be the last one in the file, or the layout fails.
    // For example, columns {"a","b"} give ncount=2, 0=a, 1=b.
    if (!options.colourColumns.isEmpty()) {
        const qsizetype from = settings.indexOf("[strsetbel]");
        // from + 1 steps past the section's own opening bracket, so the search finds the next
        // header.
        const qsizetype to = from < 0 ? -1 : settings.indexOf('[', from + 1);
        if (from < 0 || to < 0)
            return false;
        QByteArray section = "[strsetbel]\r\nncount=" + QByteArray::number(options.colourColumns.size()) + "\r\n";
        for (qsizetype i = 0; i < options.colourColumns.size(); ++i)
            section += QByteArray::number(i) + '=' + options.colourColumns[i].toUtf8() + "\r\n";
        // The length to - from stops just before the next header's bracket, so that header is
        // kept.
        settings.replace(from, to - from, section);
    }
    QFile setupOut(res + QStringLiteral("/setup.ini"));
    // A short write counts as failure, just as a failed open does.
    if (!setupOut.open(QIODevice::WriteOnly) || setupOut.write(settings) != settings.size())
        return false;
    QFile in(BuildBin() + QStringLiteral("/resources/Language.ini"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray ini = in.readAll();
    // QByteArray::replace changes every occurrence, so language 2 turns each Index=0 into Index=2.
    // A file without that text keeps its setting.
    ini.replace("Index=0", "Index=" + QByteArray::number(options.language));
    QFile out(res + QStringLiteral("/Language.ini"));
    return out.open(QIODevice::WriteOnly) && out.write(ini) == ini.size();
}

} // namespace

// Creates one QGuiApplication for the whole test binary unless one already exists; it is never
// deleted.
void DesktopTest::SetUpTestSuite()
{
    // Text measured and drawn in the test, the event loop for the simulator.
    if (!QCoreApplication::instance()) {
        // argc and argv are static because QGuiApplication requires them to stay valid for as long
        // as it lives.
        static int argc = 1;
        static char name[] = "test_e2e";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
}

// Fails the test before anything starts when a temporary folder could not be made or a needed tool
// is not on PATH.
void DesktopTest::SetUp()
{
    ASSERT_TRUE(home.isValid() && docs.isValid() && runtime.isValid() && portDir.isValid());
    for (const char* tool : {"Xvfb", "openbox", "xdotool"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is missing: scripts/setup installs it";
    // The simulator's port lies in a temporary folder of its own. The same path goes to
    // StartInstrument and, through the environment, to the program.
    portPath = portDir.path() + QStringLiteral("/instrument");
}

// The order matters. The failure picture is grabbed while the display still runs, and the program
// is killed before the simulator it talks to is destroyed. The desktop stops before the pool's
// pending picture writes are awaited.
void DesktopTest::TearDown()
{
    // No picture is taken when the desktop has no display name.
    if (HasFailure() && !desktop.Display().isEmpty()) {
        const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        KeepPicture(desktop.Grab(), name + QStringLiteral("-at-failure"));
    }
    if (program.state() != QProcess::NotRunning) {
        // SIGKILL, then up to 10 s for the process to be reaped; there is no close request the
        // program could ignore.
        program.kill();
        program.waitForFinished(10000);
    }
    instrument.reset();
    desktop.Stop();
    // Waits for the PNG writes KeepPicture hands to the pool, so none outlives the test.
    QThreadPool::globalInstance()->waitForDone();
    // A folder made read-only for the program is the test's to remove.
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void DesktopTest::StartDesktop(int width, int height)
{
    QString error;
    // Desktop::Start's reason for a failure goes into the assertion message.
    ASSERT_TRUE(desktop.Start(width, height, &error)) << error.toStdString();
}

void DesktopTest::StartInstrument(int typeCode)
{
    // A simulator from an earlier call is destroyed when the new one replaces it.
    instrument = std::make_unique<sim::InstrumentSimulator>(typeCode);
    ASSERT_TRUE(instrument->Start(portPath));
}

// Builds the program's folder and environment from options, optionally limits its file sizes and
// drops it to the user nobody, starts it, and waits for its first window, which becomes
// mainWindow. A failed ASSERT returns from here at once, so callers check HasFatalFailure before
// going on.
void DesktopTest::StartProgram(const ProgramOptions& options)
{
    QString executable = BuildBin() + QStringLiteral("/orvela");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With onlyTheExecutable the binary runs alone in home with no resources beside it and no
    // ORVELA_HOME in its environment.
    if (options.onlyTheExecutable) {
        // A hard link where the file system allows it (the binary is large).
        const QString alone = home.path() + QStringLiteral("/orvela");
        // link fails across file systems or where hard links are refused; the copy is the
        // fallback.
        ASSERT_TRUE(::link(QFile::encodeName(executable).constData(), QFile::encodeName(alone).constData()) == 0
                    || QFile::copy(executable, alone));
        executable = alone;
        env.remove(QStringLiteral("ORVELA_HOME"));
    } else {
        ASSERT_TRUE(LayOutProgramFolder(home.path(), options));
        env.insert(QStringLiteral("ORVELA_HOME"), home.path());
    }
    constexpr uid_t kNobody = anotheruser::kNobody;
    // Only an effective root can switch to nobody. Any other user gets a read-only folder instead,
    // and the test is skipped if that user can still write it.
    const bool asNobody = options.userWhoMayNotWrite && geteuid() == 0;
    if (options.userWhoMayNotWrite) {
        // The folder as installed: copies, readable by all, in place of the
        // links into the build (F1 refuses a manual whose link leads out of
        // the folder, and the user nobody may not enter the folder the build
        // lies in); nothing can be changed in it later.
        ASSERT_TRUE(anotheruser::MakeReadableByAll(home.path()));
        const QByteArray folder = QFile::encodeName(home.path());
        if (asNobody) {
            // The executable in the folder too, where that user reaches it.
            const QString installed = home.path() + QStringLiteral("/orvela");
            ASSERT_TRUE(::link(QFile::encodeName(executable).constData(), QFile::encodeName(installed).constData()) == 0
                        || QFile::copy(executable, installed));
            ASSERT_EQ(::chmod(QFile::encodeName(installed).constData(), 0755), 0);
            executable = installed;
            // 0755 lets nobody enter and read home, where the executable and resources now lie.
            ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
            // The documents and runtime folders become nobody's, so the program may write there
            // and nowhere else in home.
            for (const QString& own : {docs.path(), runtime.path()})
                ASSERT_EQ(::chown(QFile::encodeName(own).constData(), kNobody, kNobody), 0);
            // nobody must be able to enter the port folder to reach the instrument path inside it.
            ASSERT_EQ(::chmod(QFile::encodeName(portDir.path()).constData(), 0755), 0);
            if (instrument) {   // the pseudo-terminal the link leads to
                ASSERT_EQ(::chmod(QFile::encodeName(portPath).constData(), 0666), 0);
            }
            // A non-empty reason names a path nobody still cannot reach; the test is skipped with
            // it rather than failed.
            const QString why = anotheruser::WhyNobodyCannotRead(
                {executable, home.path() + QStringLiteral("/resources"), docs.path(), runtime.path(), portDir.path()});
            if (!why.isEmpty())
                GTEST_SKIP() << why.toStdString();
        } else {
            // 0555 allows reading and entering for all and writing for none. A user the permission
            // bits do not stop is caught by the isWritable check.
            ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
            if (QFileInfo(home.path()).isWritable())
                GTEST_SKIP() << "this user may write a read-only folder and cannot change user";
        }
    }
    // pathFirst is placed before the inherited PATH, so programs found there win.
    if (!options.pathFirst.isEmpty())
        env.insert(QStringLiteral("PATH"), options.pathFirst + u':' + env.value(QStringLiteral("PATH")));
    // Without an instrument the program is pointed at the port path with -none appended, a path
    // the simulator is never started on.
    desktop.ForProgram(env, docs.path(), runtime.path(),
                       options.withInstrument ? portPath : portPath + QStringLiteral("-none"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // A negative fileSizeLimit is clamped to 0, which means no limit is set.
    const rlim_t limit = rlim_t(std::max<qint64>(options.fileSizeLimit, 0));
    if (limit > 0 || asNobody) {
        // The modifier runs in the child between fork and exec, so the limit and the user change
        // reach the program only. The limit is both soft and hard, so the program cannot raise it.
        program.setChildProcessModifier([limit, asNobody] {
            if (limit > 0) {
                const struct rlimit r{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &r);
            }
            // The groups are cleared first and the user changed last, because once the user is
            // nobody the process may no longer change its groups or group ids. Any failure ends
            // the child with 126 before exec.
            if (asNobody && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0
                             || ::setresuid(kNobody, kNobody, kNobody) != 0))
                ::_exit(126);
        });
    }
    program.start(executable, {});
    // waitForStarted blocks without the event loop; the wait for the main window after it runs the
    // loop.
    ASSERT_TRUE(program.waitForStarted(20000));
    const qint64 pid = program.processId();
    // Any title is accepted: the first managed window of the child's pid becomes the main window,
    // given 30 s.
    const auto main = desktop.WaitForWindow([](const QString&) { return true; }, pid, 30000);
    ASSERT_TRUE(main.has_value()) << "the main window does not appear";
    mainWindow = *main;
    // These two setups skip the wait for the view.
    if (!options.onlyTheExecutable && !options.userWhoMayNotWrite)
        WaitForCommands();
}

void DesktopTest::WaitForCommands()
{
    // The view's lists are white; until the view shows, the window is grey
    // around its toolbar. A hundred rows' worth of white is far more than
    // the toolbar's pictures hold and far less than the result list alone.
    ASSERT_TRUE(WaitUntil([this] {
        // For example, a main window 800 pixels wide must show more than 80 000 pure white pixels.
        const QImage window = MainWindowPicture();
        return CountPixels(window, 0xFFFFFF) > window.width() * 100;
    })) << "the main window shows no view" << DescribeWindows();
}

void DesktopTest::WaitForHandshake()
{
    // The wait counts received requests starting 0xBC 0x19, so it needs a simulator.
    ASSERT_TRUE(instrument);
    // The reference data closes the handshake.
    ASSERT_TRUE(WaitForReplies([this] { return instrument->CountReceived(0xBC, 0x19) > 0; }))
        << "no handshake: " << instrument->received.size() << " requests";
}

// done may be empty, in which case only the simulator's unread requests matter. Each ping returns
// once the program has handled the X events sent before it. Two pings in a row make the program go
// through its queue at least twice after the last reply was read.
bool DesktopTest::WaitForReplies(const std::function<bool()>& done, int ms) const
{
    // && short-circuits, so no ping is sent when the wait itself ran out.
    return WaitUntil([&] { return (!done || done()) && instrument->Unread() == 0; }, ms)
           && desktop.Ping(mainWindow.id) && desktop.Ping(mainWindow.id);
}

// Looks for a window of the program whose id is not in before, with the given title or any title
// when title is empty. It allows only kTurnsOfAtOnce pings plus one final look, so the window must
// follow from what the program was already doing.
std::optional<Window> DesktopTest::MadeAtOnce(const std::vector<Window>& before, const QString& title) const
{
    const auto made = [&]() -> std::optional<Window> {
        for (const Window& w : desktop.WindowsMadeBy(program.processId())) {
            const bool old = std::any_of(before.begin(), before.end(), [&](const Window& b) { return b.id == w.id; });
            if (!old && (title.isEmpty() || w.title == title))
                return w;
        }
        return std::nullopt;
    };
    // A window is there as soon as the program made it: the display server
    // takes the program's requests in order, its answer to a ping after
    // the window's making.
    for (int turn = 0; turn < kTurnsOfAtOnce; ++turn) {
        if (const auto w = made())
            return w;
        // A ping that gets no answer ends the search with nothing.
        if (!desktop.Ping(mainWindow.id))
            return std::nullopt;
    }
    return made();
}

void DesktopTest::AnswerInstrumentInformation(bool calibrate)
{
    // The information dialog is simply the first dialog to get the focus.
    const auto info = WaitForDialog();
    ASSERT_TRUE(info) << "no instrument information after the handshake" << DescribeWindows();
    // The focus starts on the calibration button; Skip is the next one.
    ASSERT_TRUE(desktop.Key(calibrate ? QStringList{QStringLiteral("space")}
                                      : QStringList{QStringLiteral("Tab"), QStringLiteral("space")}));
    // With calibrate true the focused button is pressed; false tabs to the next button first.
    ASSERT_TRUE(WaitForClose(info->id)) << "the instrument information stays" << DescribeWindows();
}

void DesktopTest::StartCalibratedProgram()
{
    // The simulator starts before the program, so the port path exists when the program is handed
    // it.
    StartDesktop();
    StartInstrument(1281);
    StartProgram();
    WaitForHandshake();
    AnswerInstrumentInformation(true);
}

// Presses key on the main window, then answers each dialog that appears with Return until the
// simulator's readingIndex moves. Each dialog's id goes into seen, so a dialog that is still
// closing is not answered twice. The loop ends when the reading comes, including when it comes
// before any dialog.
void DesktopTest::Measure(const char* key)
{
    ASSERT_TRUE(instrument);
    const int readingsBefore = instrument->readingIndex;
    ASSERT_TRUE(WaitForMainWindowFocus()) << "the main window has no focus" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QString::fromLatin1(key)));
    std::vector<uint32_t> seen;
    while (instrument->readingIndex == readingsBefore) {
        std::optional<Window> dialog;
        ASSERT_TRUE(WaitUntil([&] {
            // The loop keeps overwriting dialog, so the last unseen dialog in the list is the one
            // taken.
            for (const Window& w : Dialogs())
                if (std::find(seen.begin(), seen.end(), w.id) == seen.end())
                    dialog = w;
            return dialog || instrument->readingIndex != readingsBefore;
        })) << "neither a dialog nor a reading after " << key << DescribeWindows();
        // No dialog means the wait ended on the reading itself.
        if (!dialog)
            break;
        seen.push_back(dialog->id);
        // Enter goes to the dialog once the window manager has given it the
        // focus; one that closes by itself before then needs no key.
        ASSERT_TRUE(WaitUntil([&] { return FocusIsOn(dialog->id) || !desktop.Exists(dialog->id); }, 20000))
            << dialog->title.toStdString() << " does not get the focus" << DescribeWindows();
        // A dialog that closed by itself while waiting for the focus gets no Return.
        if (!desktop.Exists(dialog->id))
            continue;
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(dialog->id)) << dialog->title.toStdString();
    }
    // A two-step reading (taken at its first step) is filed once the program
    // has asked for its second step and taken the reply.
    ASSERT_TRUE(WaitForReplies([this] {
        // Without any 0xBC 0x02 request the reading counts as taken. With one, the third byte of
        // the last such request must be 1.
        const bool twoStep = instrument->CountReceived(0xBC, 0x02) > 0;
        return !twoStep || instrument->LastReceived(0xBC, 0x02)[2] == 1;
    })) << "the reading is not taken" << DescribeWindows();
}

void DesktopTest::PressThroughTheName(const char* key)
{
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QString::fromLatin1(key)));
    const auto name = WaitForDialog();
    ASSERT_TRUE(name) << "no name dialog after " << key << DescribeWindows();
    // sincePress starts just before Return on the name dialog; SkipWhenTheReadingWasAskedAgain
    // measures from this point.
    sincePress.start();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(name->id));
}

// Files a standard with F5 and waits for its curve in the spectral panel. It then runs
// beforePress, if given, and presses key with the simulator's reply held back.
void DesktopTest::FileAStandardThenPressHeld(const char* key, const QRect& panel, int blueEmpty,
                                             const std::function<void()>& beforePress)
{
    Measure("F5");
    if (HasFatalFailure())
        return;
    // blueEmpty already includes the legend's blue, so 100 pixels more means a curve has been
    // drawn.
    ASSERT_TRUE(WaitUntil([&] { return CountPixels(MainWindowPicture(), kTargetBlue, panel) > blueEmpty + 100; }))
        << "no standard filed";
    if (beforePress) {
        beforePress();
        if (HasFatalFailure())
            return;
    }
    PressHeld(key);
}

void DesktopTest::PressHeld(const char* key)
{
    // The Hold fault for 0xBC 0x02 is armed before the press so that it applies to the request the
    // press causes. The arguments 1 and 0 are passed as they stand.
    instrument->InjectFaultFor(0xBC, 0x02, sim::InstrumentSimulator::Fault::Hold, 1, 0);
    const int readings = instrument->readingIndex;
    PressThroughTheName(key);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitUntil([&] { return instrument->readingIndex > readings; })) << "no reading taken";
    // Records how many first-step requests had come when the reading was taken, for
    // SkipWhenTheReadingWasAskedAgain to compare against.
    firstStepsAsked = FirstStepsAsked();
}

// panel, blueEmpty and redEmpty are outputs: the panel's place and its blue and red counts before
// anything is filed.
void DesktopTest::StartThenPressHeld(const char* key, QRect& panel, int& blueEmpty, int& redEmpty,
                                     const std::function<void()>& beforePress)
{
    StartCalibratedProgram();
    if (HasFatalFailure())
        return;
    const QImage picture = SpectralPanelPicture(panel);
    blueEmpty = CountPixels(picture, kTargetBlue, panel);
    redEmpty = CountPixels(picture, kSampleRed, panel);
    FileAStandardThenPressHeld(key, panel, blueEmpty, beforePress);
}

int DesktopTest::FirstStepsAsked() const
{
    // Counts requests 0xBC 0x02 whose third byte is 0.
    return int(std::count_if(instrument->received.begin(), instrument->received.end(), [](const CommandFrame& f) {
        return f[0] == 0xBC && f[1] == 0x02 && f[2] == 0;
    }));
}

// More first-step requests than were recorded means the program asked for the reading again. That
// is accepted only after its time-out: at least kReadingTimeOutMs since the press skips the test,
// anything sooner fails it. For example, a repeat at 9 000 ms skips, and one at 3 000 ms fails.
void DesktopTest::SkipWhenTheReadingWasAskedAgain()
{
    // The program's time-out of a reading.
    constexpr qint64 kReadingTimeOutMs = 8000;
    if (FirstStepsAsked() == firstStepsAsked)
        return;
    const qint64 since = sincePress.elapsed();
    ASSERT_GE(since, kReadingTimeOutMs) << "the reading was asked again " << since << " ms after the press";
    GTEST_SKIP() << "the program asked the reading again (its time-out ran out before the test released the "
                    "reply, "
                 << since << " ms after the press): the machine was too busy for this test";
}

// Returns whether the dialog closed. *timedOut tells whether a window of the program whose title
// holds the given text appeared. Both are set on every turn, so after a time-out of ms both can be
// false.
bool DesktopTest::WaitForCalibrationEnd(uint32_t dialog, bool* timedOut, int ms) const
{
    bool closed = false;
    WaitUntil([&] {
        *timedOut = desktop.Find([](const QString& t) { return t.contains(QStringLiteral("超时")); },
                                 program.processId()).has_value();
        closed = !desktop.Exists(dialog);
        return closed || *timedOut;
    }, ms);
    return closed;
}

std::optional<Window> DesktopTest::OpenIlluminantDialog()
{
    // The dialog is reached through the key path alt+s, Down three times, Return. A dialog with
    // any other title counts as no dialog.
    if (!WaitForMainWindowFocus()
        || !desktop.Key({QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                         QStringLiteral("Return")}))
        return std::nullopt;
    const auto dialog = WaitForDialog();
    if (!dialog || dialog->title != QStringLiteral("光源设置"))
        return std::nullopt;
    return dialog;
}

void DesktopTest::OpenArchive(const QString& path, QString* dialogTitle)
{
    openArchive(path, dialogTitle, false);
}

void DesktopTest::OpenLongArchive(const QString& path)
{
    openArchive(path, nullptr, true);
}

// With whileWorking, every wait lasts as long as the program keeps using processor time. Otherwise
// each wait has WaitUntil's 20 s bound.
void DesktopTest::openArchive(const QString& path, QString* dialogTitle, bool whileWorking)
{
    const auto wait = [&](const std::function<bool()>& done) {
        return whileWorking ? WaitWhileTheProgramWorks(done) : WaitUntil(done);
    };
    ASSERT_TRUE(WaitForMainWindowFocus()) << "the main window has no focus" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+o")));
    const auto files = WaitForDialog();
    ASSERT_TRUE(files) << "no file dialog after Ctrl+O" << DescribeWindows();
    if (dialogTitle)
        *dialogTitle = files->title;
    // The path is typed into the file dialog, which WaitForDialog has already seen take the focus,
    // and Return accepts it.
    ASSERT_TRUE(desktop.Type(path));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(files->id)) << "the file dialog stays";
    // The file is read before the record list shows.
    const auto records = whileWorking ? WaitForDialogAfterWork() : WaitForDialog();
    ASSERT_TRUE(records) << "no record list" << DescribeWindows();
    // The list fills from the event loop after the dialog shows; a load
    // before then loads nothing.
    ASSERT_TRUE(wait([&] {
        return FindText(desktop.Grab(desktop.ClientGeometry(records->id)), QStringLiteral("Film A"), ListFont()).has_value();
    })) << "the record list shows no record";
    // The last button of the record list loads every record; the list
    // stays open until Escape.
    ASSERT_TRUE(desktop.Key({QStringLiteral("shift+Tab"), QStringLiteral("space"), QStringLiteral("Escape")}));
    ASSERT_TRUE(wait([&] { return !desktop.Exists(records->id); })) << "the record list stays";
}

// The value handed to WaitWhileMoving moves only in steps of at least kWorkMs of processor time.
// For example, with worked at 500, readings of 530 and 590 keep 500, and 600 moves it to 600, so
// an idle program's small use is not counted. The final done() makes a wait that ended on the
// program's exit return false.
bool DesktopTest::WaitWhileTheProgramWorks(const std::function<bool()>& done) const
{
    // An idle program (its timers, a window painted) takes a few hundredths
    // of a second of processor time over kStillMs; one at work takes more
    // than a second over it, also on a busy machine.
    constexpr qint64 kWorkMs = 100;
    const qint64 pid = program.processId();
    // /proc/PID/stat of the program's process; ProcessorMs gives -1 once it is gone.
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    qint64 worked = e2e::ProcessorMs(stat);
    return ::WaitWhileMoving([&] { return done() || !ProgramRunning(); },
                             [&] {
                                 const qint64 now = e2e::ProcessorMs(stat);
                                 if (now >= worked + kWorkMs)
                                     worked = now;
                                 return worked;
                             },
                             kStillMs, 10)
           && done();
}

// Takes the first of the program's dialogs and keeps waiting, as long as the program works, until
// that dialog has the focus.
std::optional<Window> DesktopTest::WaitForDialogAfterWork() const
{
    // As WaitForDialog: the window counts once it has the focus.
    std::optional<Window> found;
    WaitWhileTheProgramWorks([&] {
        const std::vector<Window> dialogs = Dialogs();
        if (dialogs.empty())
            return false;
        found = dialogs.front();
        return FocusIsOn(found->id);
    });
    return found;
}

// Every managed window of the program other than the main window counts, whether file dialog or
// message.
std::vector<Window> DesktopTest::Dialogs() const
{
    std::vector<Window> out;
    for (const Window& w : desktop.Windows())
        if (w.pid == program.processId() && w.id != mainWindow.id)
            out.push_back(w);
    return out;
}

bool DesktopTest::FocusIsOn(uint32_t window) const
{
    // A mapped popup takes every key, so the focus counts only while the program has none.
    return desktop.ActiveWindow() == window && desktop.Popups(program.processId()).empty();
}

bool DesktopTest::WaitForFocus(uint32_t window, int ms) const
{
    return WaitUntil([&] { return FocusIsOn(window); }, ms);
}

bool DesktopTest::WaitForMainWindowFocus(int ms) const
{
    return WaitForFocus(mainWindow.id, ms);
}

std::optional<Window> DesktopTest::SaveAs(const QString& path)
{
    // The key path alt+f, a opens the save dialog. The file dialog is returned possibly still
    // open; SaveAsClosingTheMessage waits for its close.
    if (!WaitForMainWindowFocus() || !desktop.Key({QStringLiteral("alt+f"), QStringLiteral("a")}))
        return std::nullopt;
    const auto files = WaitForDialog();
    if (!files || !desktop.Type(path) || !desktop.Key(QStringLiteral("Return")))
        return std::nullopt;
    return files;
}

bool DesktopTest::SaveAsClosingTheMessage(const QString& path)
{
    const auto files = SaveAs(path);
    // The file must exist on disk before the following dialog is looked for; Return then closes
    // that dialog.
    if (!files || !WaitForClose(files->id) || !WaitUntil([&] { return QFileInfo::exists(path); }))
        return false;
    const auto saved = WaitForDialog();
    return saved && desktop.Key(QStringLiteral("Return")) && WaitForClose(saved->id);
}

std::optional<Window> DesktopTest::OpenFile(const QString& path)
{
    if (!WaitForMainWindowFocus() || !desktop.Key(QStringLiteral("ctrl+o")))
        return std::nullopt;
    const auto files = WaitForDialog();
    // Returns whatever dialog follows the file dialog's close, or nothing if any step fails.
    if (!files || !desktop.Type(path) || !desktop.Key(QStringLiteral("Return")) || !WaitForClose(files->id))
        return std::nullopt;
    return WaitForDialog();
}

// skip lists windows to pass over, such as a dialog already handled; the first remaining dialog is
// the one waited on.
std::optional<Window> DesktopTest::WaitForDialog(const std::vector<uint32_t>& skip, int ms) const
{
    // A dialog counts once the window manager has given it the focus and no
    // popup holds the keyboard: keys sent before then go to whichever window
    // still has them.
    std::optional<Window> found;
    WaitUntil([&] {
        for (const Window& w : Dialogs())
            if (std::find(skip.begin(), skip.end(), w.id) == skip.end()) {
                found = w;
                return FocusIsOn(w.id);
            }
        return false;
    }, ms);
    return found;
}

// Builds the text appended to failure messages. It lists every managed window with its pid, title
// and frame, marks the main window and the focus, then lists the program's popups.
std::string DesktopTest::DescribeWindows() const
{
    QString out;
    const uint32_t active = desktop.ActiveWindow();
    for (const Window& w : desktop.Windows()) {
        const QRect r = desktop.FrameGeometry(w.id);
        out += QStringLiteral("\n  window %1 pid %2 \"%3\" at %4,%5 %6x%7%8%9")
                   .arg(w.id)
                   .arg(w.pid)
                   .arg(w.title)
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(w.id == mainWindow.id ? QStringLiteral(" (main)") : QString())
                   .arg(w.id == active ? QStringLiteral(" (focus)") : QString());
    }
    for (uint32_t popup : desktop.Popups(program.processId()))
        out += QStringLiteral("\n  popup %1, which holds the keyboard").arg(popup);
    return out.toStdString();
}

bool DesktopTest::WaitForClose(uint32_t window, int ms) const
{
    return WaitUntil([&] { return !desktop.Exists(window); }, ms);
}

// keys brings up the question; answer is sent as one xdotool key name, and the question must close
// afterwards.
void DesktopTest::AnswerUnsavedQuestion(const char* keys, const char* answer)
{
    ASSERT_TRUE(WaitForMainWindowFocus());
    ASSERT_TRUE(desktop.Key(QString::fromLatin1(keys)));
    const auto question = WaitForDialog();
    ASSERT_TRUE(question) << "no question after " << keys << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QString::fromLatin1(answer)));
    ASSERT_TRUE(WaitForClose(question->id));
}

std::optional<Window> DesktopTest::FileDialogAfterQuestion(const char* keys, const char* answer)
{
    AnswerUnsavedQuestion(keys, answer);
    // After a failed assertion in AnswerUnsavedQuestion no dialog is looked for.
    return HasFatalFailure() ? std::nullopt : WaitForDialog();
}

void DesktopTest::NewWithoutSaving()
{
    AnswerUnsavedQuestion("ctrl+n", "alt+n");
}

// Each turn grabs the window's frame and needs every text found in it. The last picture is kept
// whether the texts were found or not, so a failed wait leaves the screen it saw.
bool DesktopTest::WaitForTexts(uint32_t window, const QStringList& texts, const QString& pictureName, int ms) const
{
    QImage shot;
    const bool shown = WaitUntil([&] {
        shot = desktop.Grab(desktop.FrameGeometry(window));
        for (const QString& text : texts)
            if (!FindText(shot, text, ListFont()))
                return false;
        return true;
    }, ms);
    KeepPicture(shot, pictureName);
    return shown;
}

// EXPECT rather than ASSERT lets the function return a value. On a time-out it returns the last
// picture, and panel stays invalid.
QImage DesktopTest::SpectralPanelPicture(QRect& panel) const
{
    QImage picture;
    EXPECT_TRUE(WaitUntil([&] {
        picture = MainWindowPicture();
        panel = SpectralPanel(picture);
        return panel.isValid();
    })) << "no spectral panel";
    return picture;
}

QImage DesktopTest::MainWindowPicture() const
{
    // The picture is the client area only, so its coordinates start at the main window's inner
    // corner.
    return desktop.Grab(desktop.ClientGeometry(mainWindow.id));
}

void DesktopTest::KeepPicture(const QImage& picture, const QString& name) const
{
    const QString dir = QStringLiteral(ORVELA_E2E_PICTURES);
    QDir().mkpath(dir);
    // Slashes in the name become dashes, so the file lands directly in dir.
    QString file = name;
    file.replace(u'/', u'-');
    // Written by a thread of the pool (TearDown waits for it): compressing a
    // screen takes the test's thread, and the simulator with it, a second or
    // more on a busy machine.
    QThreadPool::globalInstance()->start(
        [picture, path = dir + u'/' + file + QStringLiteral(".png")] { picture.save(path); });
}

// Builds a JSON archive holding one standard, Film A, with the blue spectrum and samples records
// S1, S2, and so on with the red spectrum. A sample's haze rises by one per record from 61.25.
// haze and passValue are strings with six decimals, for example 79.580000. With samples 0 the
// sampleList is empty.
QByteArray ColourArchive(int samples)
{
    // none is value-initialised, so every point of it is zero.
    const sim::Spectrum none{}, red = sim::RedSample(), blue = sim::BlueSample();
    const auto spectrum = [](const sim::Spectrum& s) {
        QJsonArray a;
        for (float v : s)
            a.append(double(v));
        return a;
    };
    const auto record = [&](const QString& name, const sim::Spectrum& s, double haze, double trans, int id) {
        QJsonObject o;
        o[QStringLiteral("clarity")] = 98.5;
        o[QStringLiteral("dataT1")] = spectrum(none);
        o[QStringLiteral("dataT3")] = spectrum(none);
        o[QStringLiteral("dataT4")] = spectrum(s);
        o[QStringLiteral("dataValues")] = spectrum(s);
        o[QStringLiteral("haze")] = QString::number(haze, 'f', 6);
        o[QStringLiteral("isHazeData")] = true;
        o[QStringLiteral("m_dataType")] = 0;
        o[QStringLiteral("name")] = name;
        o[QStringLiteral("passValue")] = QString::number(trans, 'f', 6);
        o[QStringLiteral("standardId")] = id;
        o[QStringLiteral("uuid")] = QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662D%1}").arg(id % 10);
        return o;
    };
    QJsonObject standard = record(QStringLiteral("Film A"), blue, 79.58, 20.29, 0);
    QJsonArray list;
    for (int i = 0; i < samples; ++i)
        list.append(record(QStringLiteral("S%1").arg(i + 1), red, 61.25 + i, 33.75, 1));
    standard[QStringLiteral("sampleList")] = list;
    return QJsonDocument(QJsonArray{standard}).toJson(QJsonDocument::Compact);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure, just as a failed open does.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QFont ListFont()
{
    // The font FindText renders texts in when it searches dialogs and the record list.
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSize(9);
    return f;
}

QFont PanelFont(int pixels)
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(pixels);
    // With antialiasing off, glyphs are drawn in full colour only, without blended edge pixels.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// 300 x 210 pixels at x = 520 of the view, which starts at the main window's
// left edge below the toolbar. Its legend ("Target" in blue, "Sample" in
// red) is drawn from the start and places it vertically.
QRect SpectralPanel(const QImage& window)
{
    // The legend is searched for only in the upper half of the 300-pixel column at x = 520.
    const QRect column(520, 0, 300, window.height() / 2);
    const QRect legend = BoundsOf(window, kTargetBlue, column).united(BoundsOf(window, kSampleRed, column));
    if (legend.isEmpty())
        return QRect();
    // The panel starts 30 pixels above the legend's top, clamped at 0. For example, a legend at y
    // = 120 gives a panel covering rows 90 to 299.
    return QRect(520, std::max(0, legend.top() - 30), 300, 210);
}

int CountPixels(const QImage& image, QRgb colour, const QRect& area)
{
    // An invalid area means the whole image; a valid one is clipped to the image.
    const QRect r = area.isValid() ? area.intersected(image.rect()) : image.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // Each scan line is read as QRgb, so the image must have 32 bits per pixel.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            n += (line[x] & 0xFFFFFFu) == (colour & 0xFFFFFFu);
    }
    return n;
}

// Returns the smallest rectangle holding every pixel of the colour within the area, or a null
// QRect when none matches.
QRect BoundsOf(const QImage& image, QRgb colour, const QRect& area)
{
    const QRect r = area.isValid() ? area.intersected(image.rect()) : image.rect();
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if ((line[x] & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                box = box.united(QRect(x, y, 1, 1));
    }
    return box;
}

} // namespace e2e
