#pragma once
// The link object as the tests drive it: through the hooks of the program's
// own paths (a port opened, a port lost, the bytes read, the port watcher's
// look), the clocks of its waits and its intervals. With no port the link
// writes nothing; tests feed its parser the frames the instrument would send.

#include "InstrumentLink.h"
#include "SerialPort.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace linktest {

// The clocks of a test's link (useClocks). Time is the event loop's, and the
// test may move it on at once: every wake-up call due by then is made, in
// the order due. Each clock keeps the call it was asked for, so that the test
// sees when a wait of the link is due. Otherwise the calls come as in the
// program, by timers of the event loop, unless the test holds a clock.
// Every waiter leaves at once: the press on its way and every calibration
// run or waited for are given up.
inline void GiveUpEverything(CInstrumentLink& link)
{
    link.GiveUpPress();
    for (const auto kind : {CInstrumentLink::Calibration::Zero, CInstrumentLink::Calibration::Haze,
                            CInstrumentLink::Calibration::Clarity})
        link.GiveUpCalibration(kind);
}

class TestClocks : public LinkClock::Source
{
public:
    // The link's clocks, in the order it makes them.
    enum Which { Line, Handshake, Memory, Standards, PartialFrame };

    TestClocks() : m_state(std::make_shared<State>()) { m_state->elapsed.start(); }
    int64_t Now() const { return m_state->Now(); }
    // When the wait on this clock is due; -1: nothing waits on it.
    int64_t WakeOf(Which which) const
    {
        const auto& clocks = m_state->clocks;
        return size_t(which) < clocks.size() ? clocks[size_t(which)]->when : -1;
    }
    // Time passes by ms at once.
    void Advance(int64_t ms)
    {
        m_state->moved += std::max<int64_t>(ms, 0);
        // The calls due by now, in the order due (a call may ask for another).
        for (int guard = 0; guard < 100000; ++guard) {
            Clock* first = nullptr;
            for (Clock* c : m_state->clocks)
                if (c->when >= 0 && c->when <= Now() && (!first || c->when < first->when))
                    first = c;
            if (!first)
                break;
            first->Call();
        }
        // The others keep their time, counted from now.
        for (Clock* c : m_state->clocks)
            c->Schedule();
    }
    // The calls of this clock come only when the test moves time on
    // (Advance, RunOut), never by a timer of the event loop: its wait runs
    // out when the test says, however slowly the machine runs.
    void Hold(Which which)
    {
        if (size_t(which) < m_state->clocks.size()) {
            m_state->clocks[size_t(which)]->held = true;
            m_state->clocks[size_t(which)]->Schedule();
        }
    }
    // Time passes until the wait on this clock is due, and its call comes
    // (after every call due before it); false when nothing waits on it.
    bool RunOut(Which which)
    {
        const int64_t when = WakeOf(which);
        if (when < 0)
            return false;
        Advance(when - Now());
        return true;
    }

    std::unique_ptr<LinkClock> Make(std::function<void()> wake) override
    {
        return std::make_unique<Clock>(m_state, std::move(wake));
    }

private:
    class Clock;
    // Shared with the clocks, which may outlive the source.
    struct State {
        QElapsedTimer elapsed;
        int64_t moved = 0;
        std::vector<Clock*> clocks;   // in the order made
        int64_t Now() const { return elapsed.elapsed() + moved; }
    };
    class Clock final : public LinkClock
    {
    public:
        Clock(std::shared_ptr<State> state, std::function<void()> wake)
            : m_state(std::move(state)), m_wake(std::move(wake))
        {
            m_timer.setSingleShot(true);
            m_timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_timer, &QTimer::timeout, [this] { Call(); });
            m_state->clocks.push_back(this);
        }
        ~Clock() override { std::erase(m_state->clocks, this); }
        int64_t Now() const override { return m_state->Now(); }
        void WakeAt(int64_t at) override
        {
            when = at;
            Schedule();
        }
        void Schedule()
        {
            if (when < 0 || held)
                m_timer.stop();
            else
                m_timer.start(int(std::clamp<int64_t>(when - Now(), 0, std::numeric_limits<int>::max())));
        }
        // The call is made, and is over.
        void Call()
        {
            when = -1;
            m_timer.stop();
            m_wake();
        }
        int64_t when = -1;
        bool held = false;   // called only when the test moves time on

    private:
        std::shared_ptr<State> m_state;
        std::function<void()> m_wake;
        QTimer m_timer;
    };
    std::shared_ptr<State> m_state;
};

class ProbedLink : public CInstrumentLink
{
public:
    explicit ProbedLink(QObject* parent = nullptr) : CInstrumentLink(parent) { useClocks(m_testClocks); }

    // A port opened: the link is up and the handshake begins.
    void Plug() { linkOpened(); }
    // The port lost: everything that waited ends.
    void Unplug() { OnLinkDown(); }
    // Bytes read from the port: whole frames are queued for the parser.
    void Read(const uint8_t* bytes, size_t count) { receive(bytes, count); }
    // The port watcher looks at the ports now, as its interval does.
    void LookForPorts() { portWatcher()->Poll(); }
    // The clocks of the link's waits.
    TestClocks& Clocks() { return m_testClocks; }
    // The intervals (read when a wait starts).
    LinkTimings& Timings() { return m_timings; }
    // Frames the link has written (or would have, with no port open).
    uint64_t FramesWritten() const { return m_nFramesWritten; }

    void WriteFrame(const CommandFrame& frame) override
    {
        ++m_nFramesWritten;
        CInstrumentLink::WriteFrame(frame);
    }

    // Plugged with no port, the handshake answered as the instrument of
    // this device information answers it (its calibration table and
    // reference data zero), the link free.
    void PlugAndShakeHands(const DeviceInfoRecord& info)
    {
        Plug();
        uint8_t bytes[4 * wire::kInfoPieceSize] = {};
        std::memcpy(bytes, &info, sizeof info);
        for (int p = 0; p < wire::kDeviceInfoPieces; ++p) {
            CommandFrame f = wire::BuildFrame(wire::kFamilyBB, 0x12, uint8_t(p));
            std::memcpy(f.data() + 5, bytes + wire::kInfoPieceSize * p, wire::kInfoPieceSize);
            f[wire::kSumOffset] = wire::FrameSum(f.data());
            OnInstrumentFrame(f.data(), int(f.size()));
        }
        for (int p = 0; p < wire::kCalibrationPieces; ++p) {
            const CommandFrame f = wire::BuildFrame(wire::kFamilyBC, 0x20, uint8_t(p));
            OnInstrumentFrame(f.data(), int(f.size()));
        }
        for (int b = 0; b < wire::kReferenceBlocks; ++b) {
            const CommandFrame f = wire::BuildFrame(wire::kFamilyBC, 0x19, 0, uint8_t(b));
            OnInstrumentFrame(f.data(), int(f.size()));
        }
    }

private:
    TestClocks m_testClocks;
    uint64_t m_nFramesWritten = 0;
};

} // namespace linktest
