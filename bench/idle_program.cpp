// What the program costs while it waits: the built program on a virtual
// display, at rest for a while, with no instrument and with one linked (the
// instrument simulator on a pseudo-terminal, its handshake done). Measured
// from outside: the processor time of its threads (/proc/PID/task/*/schedstat),
// their context switches (each a wake-up), and, over a second interval of the
// same length, the files it opens and its system calls (strace attached).
//
//   build/bin/bench_idle [seconds] [program]   (60 s and build/bin/orvela by default)
//
// Needs Xvfb and strace (scripts/setup installs both). Where the device
// manager runs (/run/udev/control), the program hears of ports through its
// events; where not, it lists the ports' folder at its interval; with an
// instrument on a pseudo-terminal it looks at that path at its interval.
//
// Measured over 60 s (RelWithDebInfo, 8 cores; the processor time varies
// with what else runs, the wake-ups and files do not):
//   device events: no instrument 1.4 ms, 2 wake-ups, no file opened, no
//     system call; linked 35 ms, 123 wake-ups, no file opened, 540 calls;
//   the ports' folder listed: no instrument 44 ms, 120 wake-ups, 59 files
//     opened (a listing a second), 414 calls; linked 21 ms, 122 wake-ups,
//     no file opened, 540 calls.
// A comparison of the whole port list every second cost 1.1 to 1.3 s of
// processor time (about 2 % of a core), 250 to 270 wake-ups, 170,000 files
// opened and 530,000 system calls over the same 60 s.

#include "InstrumentSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

// Runs the event loop for ms (the simulator answers meanwhile).
void Pass(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Sample {
    // Per thread: processor time (ns) and context switches.
    std::map<QString, std::pair<qint64, qint64>> threads;
};

Sample Take(qint64 pid)
{
    Sample s;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile sched(base + u'/' + tid + QStringLiteral("/schedstat"));
        QFile status(base + u'/' + tid + QStringLiteral("/status"));
        if (!sched.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
            continue;
        const qint64 ns = sched.readAll().split(' ').value(0).toLongLong();
        qint64 switches = 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        s.threads[tid] = {ns, switches};
    }
    return s;
}

// Processor time (ns) and switches between two samples, over the threads
// present in both.
std::pair<qint64, qint64> Between(const Sample& a, const Sample& b)
{
    qint64 ns = 0, switches = 0;
    for (const auto& [tid, v] : b.threads) {
        const auto it = a.threads.find(tid);
        if (it == a.threads.end())
            continue;
        ns += v.first - it->second.first;
        switches += v.second - it->second.second;
    }
    return {ns, switches};
}

// strace attached for seconds: the opens and all system calls.
std::pair<int, int> Trace(qint64 pid, int seconds, const QString& out)
{
    QProcess strace;
    strace.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-p"),
                                           QString::number(pid), QStringLiteral("-o"), out});
    if (!strace.waitForStarted(5000))
        return {-1, -1};
    Pass(seconds * 1000);
    strace.terminate();
    strace.waitForFinished(5000);
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return {-1, -1};
    int opens = 0, calls = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QByteArray call = line.mid(line.indexOf(' ') + 1).trimmed();
        // The calls that strace's attaching itself interrupts and restarts
        // are none of the program's.
        if (call.isEmpty() || call.contains("resumed>") || call.startsWith("restart_syscall"))
            continue;
        ++calls;
        if (call.startsWith("open(") || call.startsWith("openat(") || call.startsWith("openat2("))
            ++opens;
    }
    return {opens, calls};
}

void Measure(const char* what, const QString& binary, const QString& display, const QString& portPath,
             int seconds)
{
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("ORVELA_DOCUMENTS"), home.path());
    env.remove(QStringLiteral("ORVELA_PORT"));
    if (!portPath.isEmpty())
        env.insert(QStringLiteral("ORVELA_PORT"), portPath);
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(binary, {});
    if (!program.waitForStarted(10000)) {
        std::printf("%s: the program does not start\n", what);
        return;
    }
    // Its start-up and, with an instrument, the handshake are over.
    Pass(10000);
    const qint64 pid = program.processId();
    const Sample before = Take(pid);
    Pass(seconds * 1000);
    const auto [ns, switches] = Between(before, Take(pid));
    const auto [opens, calls] = Trace(pid, seconds, home.filePath(QStringLiteral("strace.txt")));
    std::printf("%-32s  CPU %7.1f ms (%5.3f %% of a core)  wake-ups %6lld  files opened %6d  system calls %7d\n",
                what, double(ns) / 1e6, double(ns) / 1e7 / seconds, static_cast<long long>(switches), opens, calls);
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const QString binary = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ORVELA_BINARY_DIR "/orvela");

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    while (xvfb.waitForReadyRead(30000) && !number.contains('\n'))
        number += xvfb.readAllStandardOutput();
    if (!number.contains('\n')) {
        std::printf("Xvfb names no display\n");
        return 1;
    }
    const QString display = u':' + QString::fromLatin1(number.trimmed());
    const bool events = QFile::exists(QStringLiteral("/run/udev/control"));
    std::printf("%d s at rest; ports told by %s\n", seconds,
                events ? "the device manager's events" : "a listing of the ports' folder at an interval");

    Measure("no instrument", binary, display, QString(), seconds);

    QTemporaryDir ports;
    sim::InstrumentSimulator instrument(1281);
    if (instrument.Start(ports.filePath(QStringLiteral("instrument"))))
        Measure("instrument linked (pty, path looked at)", binary, display,
                ports.filePath(QStringLiteral("instrument")), seconds);
    else
        std::printf("the simulator does not start\n");

    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return 0;
}
