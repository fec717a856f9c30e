// The link while the instrument is away: the processor time the process
// takes per second of wall time (in percent of one core) while the device is
// gone, over ten quick replugs of 200 to 500 ms (the port hangs up under the
// link and comes back on another tty), and over the second after a loss
// (the device pulled and not back). The link is the program's own, with its
// own intervals and its own watch over the ports, against the
// instrument simulator on a pseudo-terminal in the same process (it idles
// while the device is away). A link that spins on the dead port takes a
// whole core (100 %); one that closes the port at its hang-up idles.
//
// The tests count what proves that without a clock: how often the dead port
// woke the program (tests/port_wakeups.h: at most twice for its hang-up).
//
// Budget: below 30 % of a core while away, below 0.3 s in the second after a
// loss. Measured (RelWithDebInfo, 8 cores, median of 5):
//   idle: 0.6 % away, 3 ms in the second after the loss;
//   two busy loops per core beside it: 0.8 % and 4 ms;
//   two cores (taskset), four busy loops: 0.9 % and 4 ms;
//   beside other builds and test runs (load 9 to 20): 1.1 to 2.2 % and 3 to
//     16 ms.
// (A dead port left open woke the replug test over a million times in a
// gap of 200 to 500 ms.)

#include "EventLoopWait.h"
#include "InstrumentLink.h"
#include "InstrumentSimulator.h"
#include "SerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <functional>
#include <memory>

namespace {

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The beat of the waits: it keeps the event loop going while nothing else
// happens, at a cost the figures can bear.
constexpr int kBeatMs = 20;

// The link up against the simulator, its handshake done.
struct Away {
    Away()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "bench_link_away";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        port = folder.path() + QStringLiteral("/instrument");
        qputenv("ORVELA_PORT", port.toLocal8Bit());
        instrument = std::make_unique<sim::InstrumentSimulator>(1281);
        if (!instrument->Start(port)) {
            error = "the simulator does not start";
            return;
        }
        link = std::make_unique<CInstrumentLink>();
        link->OpenInstrumentLink();
        if (!Up())
            error = "no handshake";
    }
    // Up, and the handshake done, within a wait a loaded machine meets.
    bool Up()
    {
        return WaitUntil([this] { return link->IsUp() && link->HandshakeStage() == 0 && instrument->Unread() == 0; },
                         60000, kBeatMs);
    }

    QTemporaryDir folder;
    QString port;
    std::unique_ptr<sim::InstrumentSimulator> instrument;
    std::unique_ptr<CInstrumentLink> link;
    const char* error = nullptr;
};

Away& Shared()
{
    static Away* a = new Away;
    return *a;
}

// Ten replugs; the time is the wall time away, the figure the processor
// time over it.
void BM_TenQuickReplugs(benchmark::State& state)
{
    Away& a = Shared();
    if (a.error) {
        state.SkipWithError(a.error);
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        cpu = wall = 0;
        for (int i = 0; i < 10; ++i) {
            const int gapMs = 200 + 300 * i / 9;
            QElapsedTimer clock;
            clock.start();
            const double before = CpuSeconds();
            if (!a.instrument->Replug(gapMs) || !WaitUntil([&] { return a.instrument->IsFindable(); }, 60000, kBeatMs)) {
                state.SkipWithError("the device did not come back");
                return;
            }
            cpu += CpuSeconds() - before;
            wall += double(clock.nsecsElapsed()) / 1e9;
            // Found again at the port watcher's next look (untimed).
            if (!a.Up()) {
                state.SkipWithError("no handshake after the replug");
                return;
            }
        }
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent_away"] = 100.0 * cpu / wall;
    state.counters["cpu_ms_away"] = 1000.0 * cpu;
}
BENCHMARK(BM_TenQuickReplugs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The device pulled: the second after the link saw the loss.
void BM_SecondAfterALoss(benchmark::State& state)
{
    Away& a = Shared();
    if (a.error) {
        state.SkipWithError(a.error);
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        a.instrument->Vanish();
        if (!WaitUntil([&] { return !a.link->IsUp(); }, 60000, kBeatMs)) {
            state.SkipWithError("the loss was not seen");
            return;
        }
        const double before = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        WaitUntil([] { return false; }, 1000, kBeatMs);
        cpu = CpuSeconds() - before;
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Back for the next repetition (untimed).
        if (!a.instrument->Return() || !a.Up()) {
            state.SkipWithError("no handshake after the return");
            return;
        }
    }
    state.counters["cpu_ms"] = 1000.0 * cpu;
}
BENCHMARK(BM_SecondAfterALoss)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
