#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <limits>
#include <utility>

// Runs the event loop until done() holds, at most ms milliseconds. It wakes
// on every event (a short beat keeps it going when nothing else happens), so
// a round trip to the simulator or the program costs no fixed sleep.
inline bool WaitUntil(const std::function<bool()>& done, int ms, int beatMs = 5)
{
    QTimer beat;
    beat.start(beatMs);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(ms))
            return done();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// How long the work a test waits on may stand still before the wait gives
// up on it.
constexpr int kStillMs = 10000;

// Runs the event loop until done() holds, for as long as the work moves:
// false once progress() (the blocks read or answered, the processor time
// the program has used) has kept one value for stillMs. A wait on a
// long piece of work (the memory read, the pages of a report) so fails
// when the work stops, however long a busy machine makes the whole take.
template <class Progress>
bool WaitWhileMoving(const std::function<bool()>& done, Progress&& progress, int stillMs = kStillMs,
                     int beatMs = 5)
{
    auto last = progress();
    QElapsedTimer still;
    still.start();
    const bool ended = WaitUntil([&] {
        if (done())
            return true;
        auto now = progress();
        if (now != last) {
            last = std::move(now);
            still.restart();
            return false;
        }
        return still.hasExpired(stillMs);
    }, std::numeric_limits<int>::max(), beatMs);
    return ended && done();
}
