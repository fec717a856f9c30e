#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include <sys/resource.h>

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

// CPU time of this process, every thread, in seconds: over an idle span it
// shows whether anything spins.
inline double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}
