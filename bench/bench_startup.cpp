// The program's start-up as a user meets it: the built executable started on
// a desktop of its own (Xvfb with openbox, as the desktop tests run it, no
// instrument at its port), until its main window takes commands (the view
// shows). Each repetition is one start of the program, which is then killed;
// the folders stay, so every start but a warm-up one is a later start, not
// the first.
//
// Figures per start: the wall time from the start to the view on the screen
// (the benchmark's time), and the processor time (user and system) the
// program used until then, of its main thread and of the whole process. Read
// the median. On a loaded machine the wall time grows with the load; the main
// thread's processor time grows too on a shared core (caches, hyperthreads),
// far less.
//
// Budget: the main thread ≤ 1 s of processor time up to commands.
// Measured (RelWithDebInfo, 8 cores, median of 9 starts; the clock ticks in
// hundredths of a second):
//   idle: 0.71 s wall, main thread 0.19 s, process 0.21 s;
//   two busy loops per core beside it: 1.1 s wall, main thread 0.24 s,
//     process 0.28 s;
//   two cores (taskset), four busy loops: 1.2 s wall, main thread 0.21 s,
//     process 0.22 s;
//   beside other builds and test runs (load 9 to 20): 1.0 to 1.4 s wall,
//     main thread 0.46 to 0.75 s; with two busy loops per core on top
//     2.7 s wall, main thread 0.56 s.
// A shared core's processor time grows with what else runs on it, work
// that fills the caches most: the desktop test that asserted the budget
// failed with 1.05 s at a load of 30.
//
// Run: build/bin/bench_startup (the desktop's packages as scripts/setup
// installs them; the benchmark is skipped without them).

#include "desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <signal.h>

#include <memory>

namespace {

QString BuildBin() { return QStringLiteral(ORVELA_BINARY_DIR); }

// The program folder as the desktop tests lay it out: the build's resources,
// linked, with setup.ini and Language.ini copies of the program's own.
bool LayOutProgramFolder(const QString& root)
{
    const QString from = BuildBin() + QStringLiteral("/resources");
    const QString res = root + QStringLiteral("/resources");
    if (!QDir().mkpath(res))
        return false;
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString to = res + u'/' + entry.fileName();
        const bool copied = entry.fileName().endsWith(QStringLiteral(".ini"))
                                ? QFile::copy(entry.absoluteFilePath(), to)
                                : QFile::link(entry.absoluteFilePath(), to);
        if (!copied)
            return false;
    }
    return true;
}

// The desktop, the folders and the environment of the program, made once.
struct StartUp {
    StartUp()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "bench_startup";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        for (const char* tool : {"Xvfb", "openbox"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                error = QStringLiteral("%1 is missing: scripts/setup installs it").arg(QString::fromLatin1(tool));
        if (!error.isEmpty())
            return;
        if (!home.isValid() || !docs.isValid() || !runtime.isValid() || !LayOutProgramFolder(home.path())) {
            error = QStringLiteral("the program folder could not be laid out");
            return;
        }
        if (!desktop.Start(1920, 1080, &error))
            return;
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVELA_HOME"), home.path());
        desktop.ForProgram(env, docs.path(), runtime.path(), runtime.path() + QStringLiteral("/no-instrument"));
    }

    struct Figures {
        double wallMs = 0, mainThreadCpuMs = 0, processCpuMs = 0;
    };

    // One start up to commands; false (and error) when it does not get
    // there.
    bool Run(Figures* figures)
    {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer wall;
        wall.start();
        program.start(BuildBin() + QStringLiteral("/orvela"), {});
        if (!program.waitForStarted(20000)) {
            error = QStringLiteral("the program does not start");
            return false;
        }
        const qint64 pid = program.processId();
        const auto main = desktop.WaitForWindow([](const QString&) { return true; }, pid, 60000);
        // The view's lists are white; until the view shows, the window is
        // grey around its toolbar (DesktopTest::WaitForCommands).
        const bool commands = main && e2e::WaitUntil([&] {
            const QImage window = desktop.Grab(desktop.ClientGeometry(main->id));
            qsizetype white = 0;
            for (int y = 0; y < window.height(); ++y)
                for (int x = 0; x < window.width(); ++x)
                    white += (window.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
            return !window.isNull() && white > qsizetype(window.width()) * 100;
        }, 60000);
        figures->wallMs = double(wall.nsecsElapsed()) / 1e6;
        figures->mainThreadCpuMs = double(e2e::ProcessorMs(QStringLiteral("/proc/%1/task/%1/stat").arg(pid)));
        figures->processCpuMs = double(e2e::ProcessorMs(QStringLiteral("/proc/%1/stat").arg(pid)));
        ::kill(pid_t(pid), SIGKILL);
        program.waitForFinished(10000);
        if (!commands)
            error = main ? QStringLiteral("the main window shows no view") : QStringLiteral("no main window");
        return commands && figures->mainThreadCpuMs >= 0 && figures->processCpuMs >= 0;
    }

    QString error;
    QTemporaryDir home, docs, runtime;
    e2e::Desktop desktop;
    QProcessEnvironment env;
};

StartUp& Shared()
{
    // Ended at the program's exit: the display and its window manager stop,
    // the folders go.
    static StartUp s;
    static const bool warm = [] {
        // The first start lays out the settings and the documents' folders
        // (the first start of a user): a warm-up, not measured.
        StartUp::Figures warmUp;
        return s.error.isEmpty() && s.Run(&warmUp);
    }();
    (void)warm;
    return s;
}

void BM_StartUpToCommands(benchmark::State& state)
{
    StartUp& s = Shared();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    StartUp::Figures f;
    for (auto _ : state) {
        if (!s.Run(&f)) {
            state.SkipWithError(s.error.toStdString().c_str());
            return;
        }
        state.SetIterationTime(f.wallMs / 1000.0);
    }
    state.counters["main_thread_cpu_ms"] = f.mainThreadCpuMs;
    state.counters["process_cpu_ms"] = f.processCpuMs;
    state.counters["wall_ms"] = f.wallMs;
}
BENCHMARK(BM_StartUpToCommands)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace
