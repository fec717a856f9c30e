#pragma once
// The time of the link's waits. No part of the link that waits (the request
// line, the handshake, the memory read, a new standard on its way, a frame
// cut by a pause of the line) keeps a timer of its own: each reads the time
// from its clock and asks it for a wake-up call when its next wait is due.
// In the program every clock is a timer of the event loop, all reading one
// time; the tests give the link clocks of their own, so that time passes as
// they say.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

class LinkClock
{
public:
    virtual ~LinkClock() = default;
    // Milliseconds, never going back.
    virtual int64_t Now() const = 0;
    // The wake-up call is due at this time (-1: none); replaces the call
    // asked for before. A call, once made, is over.
    virtual void WakeAt(int64_t when) = 0;

    // Makes the clocks of one link: each calls its wake function when its
    // call is due.
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual std::unique_ptr<LinkClock> Make(std::function<void()> wake) = 0;
    };
};

// One wait on a clock, set for a time or not: what a part that waits for
// one thing at a time keeps.
class LinkAlarm
{
public:
    explicit LinkAlarm(LinkClock& clock) : m_clock(&clock) {}
    LinkAlarm(const LinkAlarm&) = delete;
    LinkAlarm& operator=(const LinkAlarm&) = delete;

    // Another clock from now on; a wait that is set goes with it.
    void SetClock(LinkClock& clock)
    {
        const int64_t when = m_when;
        Stop();
        m_clock = &clock;
        At(when);
    }
    int64_t Now() const { return m_clock->Now(); }
    // Due at this time (-1: not set); the clock is asked only for a change.
    void At(int64_t when)
    {
        if (when == m_when)
            return;
        m_when = when;
        m_clock->WakeAt(when);
    }
    void After(int ms) { At(Now() + std::max(ms, 0)); }
    void Stop() { At(-1); }
    bool IsSet() const { return m_when >= 0; }
    // The clock's call came: the wait is over.
    void Rang() { m_when = -1; }

private:
    LinkClock* m_clock;
    int64_t m_when = -1;
};
