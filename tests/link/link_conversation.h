#pragma once
// The link object in a conversation with an instrument that answers in
// order but loses whole replies for good, holds them for longer than any
// time-out, doubles and cuts them, driven by a list of operation bytes:
// presses (and the instrument's key at any moment), cancels, haze
// calibrations, time passing (until a wait runs out, or for a while) and the
// line's faults. The instrument here behaves
// as the real one: a first step (of a reading or of a haze calibration)
// takes a new reading, and so does a clarity (BC 04) and a haze-only
// reading (BD 02); a second step answers from the newest one; a device-
// information piece is answered with that piece. A reply stays on the line
// until it is delivered or lost, however many time-outs pass meanwhile.
//
// What must hold whatever the line does:
// - each reading handed over has both spectra of one reading the instrument
//   took for the press being answered (its request or its resend), a
//   clarity or a haze-only reading is one the instrument took for that
//   press, and a press is handed at most one reading;
// - readings handed over never outnumber presses;
// - the references change only with a calibration reported done, and one
//   reported done holds both steps of one calibration run;
// - at the end, a press still waiting whose newest request has its reply
//   whole on the line files its reading once the line delivers everything
//   whole (Finish);
// - never two requests live (or held for the line to come back in step) at
//   once;
// - the reply of a request live when it comes whole is taken for that
//   request: never dropped, and never taken for another request (a reply
//   of a request given up or sent again leaves every live request as it
//   was);
// - at the end, with the line quiet and every timer of the link run out,
//   nothing is outstanding, the link is free and a press is taken;
// - a handshake asks for the reference data once (a doubled reply does not
//   start its last stage again);
// - nothing is sent while the link is down, no request's time-out runs then,
//   and a press asked then ends at once with the measurement failure;
// - a press asked while the link's handshake is on its way (its first, or
//   one asked again) waits for it: nothing is sent for it until the
//   handshake has ended or given up, so that its reading is computed with
//   what this link's instrument brings;
// - a press fails only for a reason of its own: something was asked for it
//   (its request, its resend, or a piece to put the line back in step) and
//   did not come back in time, the link was lost with it, or it was asked
//   while the link was down.
// The conversation keeps a clock of its own: every timer the link starts is
// due at a time on it, the request line reads its time from it, and waiting
// runs what is due in its order. The link can also be lost (a key or a reply
// read before the loss, not yet handled, then finds the link gone) and
// plugged in again, which starts the handshake; the instrument answers its
// requests too.
// Shared by the fuzz target and the bounded random test of the link.

#include "InstrumentLink.h"
#include "LinkProtocol.h"
#include "probed_link.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace conversation {

// A link without a port: the frames it sends go to the instrument model,
// and its clocks read the conversation's time.
class Link : public linktest::ProbedLink
{
public:
    // A clock of the link's waits: the conversation's time, and when its
    // wait asked to be woken (-1: nothing due).
    struct Clock : LinkClock {
        const int64_t* now = nullptr;
        int64_t wake = -1;
        std::function<void()> call;
        int64_t Now() const override { return *now; }
        void WakeAt(int64_t when) override { wake = when; }
    };
    struct Clocks : LinkClock::Source {
        const int64_t* now = nullptr;
        std::vector<Clock*> all;   // owned by the link
        std::unique_ptr<LinkClock> Make(std::function<void()> wake) override
        {
            auto c = std::make_unique<Clock>();
            c->now = now;
            c->call = std::move(wake);
            all.push_back(c.get());
            return c;
        }
    };
    std::vector<CommandFrame> sent;
    // For each frame sent: a request waited for the line to come back in
    // step when it was written; the record of the request line it went out
    // for (0: a frame of no request of the line).
    std::vector<bool> sentResyncing;
    std::vector<uint64_t> sentRequests;
    // Requests of the request line (calibrations, measurements and the
    // device-information pieces) written while the link was down.
    int sentWhileDown = 0;
    // Frames written for a request of the line: the request itself, or a
    // device-information piece while a request waits for the line to come
    // back in step.
    uint64_t writtenForRequests = 0;
    // The conversation's time (ms), and the clocks of the link's waits,
    // made in the order of its waits: the request line's, the
    // handshake's, the memory read's, a new standard's, a partial frame's.
    int64_t now = 0;
    Clocks clocks;
    enum { kLineClock, kHandshakeClock, kMemoryClock, kStandardClock, kPartialFrameClock };
    Link()
    {
        clocks.now = &now;
        useClocks(clocks);
    }
    Clock& ClockOf(int which) { return *clocks.all[size_t(which)]; }
    void WriteFrame(const CommandFrame& frame) override
    {
        // A link that is down writes nothing.
        if (IsUp()) {
            sent.push_back(frame);
            sentResyncing.push_back(IsResyncing());
            if (IsLineRequest(frame) || (frame[0] == wire::kFamilyBB && frame[1] == 0x12 && IsResyncing()))
                ++writtenForRequests;
            // The line makes the record of a request before it writes it.
            sentRequests.push_back(IsLineRequest(frame) && !Requests().empty() ? Requests().back().id : 0);
        } else if ((frame[0] == wire::kFamilyBB && (frame[1] == 0x01 || frame[1] == 0x06 || frame[1] == 0x12))
                 || (frame[0] != wire::kFamilyBB && frame[1] <= 0x04))
            ++sentWhileDown;
    }
    // A calibration or measurement request, which the request line sends.
    static bool IsLineRequest(const CommandFrame& f)
    {
        return (f[0] == wire::kFamilyBB && f[1] == 0x01) || (f[0] != wire::kFamilyBB && f[1] <= 0x04);
    }
};

using Spectrum = std::array<float, 43>;

// The words of run k, step s (a reading's or a calibration's), 31 words over
// two blocks of 26: unique to (k, s) for k below kRuns.
constexpr int kRuns = 1000;
inline uint16_t runWord(int k, int s, int i)
{
    return uint16_t(100 + (k % kRuns) * 60 + s * 30 + i % 30);
}

inline CommandFrame runBlock(uint8_t command, int k, int s, int block)
{
    uint8_t payload[wire::kPayloadSize] = {};
    for (int w = 0; w < 26; ++w) {
        const int word = 26 * block + w;
        const uint16_t v = word < 31 ? runWord(k, s, word) : 0;
        payload[2 * w] = uint8_t(v);
        payload[2 * w + 1] = uint8_t(v >> 8);
    }
    return wire::BuildFrame(wire::kFamilyBC, command, uint8_t(s), uint8_t(block), 0, 0, payload, sizeof payload);
}

// The clarity of clarity reading k (hundredths of a percent), and the
// haze-only reading k (T2 and T4 in ten-thousandths): unique to k.
inline int32_t runClarity(int k)
{
    return 1000 + k % kRuns;
}
inline int32_t runHazeOnly(int k)
{
    return 500000 + (k % kRuns) * 10;
}

inline Spectrum runSpectrum(int k, int s)
{
    uint8_t buffer[260] = {};
    for (int b = 0; b < 2; ++b) {
        const CommandFrame f = runBlock(0x02, k, s, b);
        std::memcpy(buffer + wire::kPayloadSize * b, f.data() + wire::kPayloadOffset, wire::kPayloadSize);
    }
    Spectrum out{};
    wire::WordsToVisibleSpectrum(buffer, out.data());
    return out;
}

struct Reply {
    int id = 0;   // the request's number among those the instrument answered
    // The record of the request line it answers (0: no request of the line).
    uint64_t request = 0;
    std::vector<CommandFrame> frames;
};

class Conversation
{
public:
    Link link;
    // Readings (two-step and haze-only), clarities and calibration runs the
    // instrument took, numbered from 0.
    int readings = 0, clarities = 0, calibrations = 0;
    std::deque<Reply> line;
    // What went wrong, empty while everything holds.
    std::string fault;
    int presses = 0, handedOver = 0, calibrationsDone = 0;
    // Replies delivered whole to a request live when they came; of them,
    // those the link dropped; replies that a live request other than their
    // own took.
    int liveReplies = 0, liveRepliesDropped = 0, repliesTakenByAnother = 0;
    // Frames the link sent; the operations run.
    int requests = 0;
    std::vector<int> done;
    // The requests the instrument was sent, by family << 8 | command.
    std::map<int, int> asked;
    // Haze calibrations reported, by result; readings and calibrations
    // reported failed; standards stored; the instrument's key.
    std::map<CInstrumentLink::CalResult, int> hazeCalibrations;
    int measurementsFailed = 0;
    // Presses told a failure although nothing was asked for them.
    int failuresNotTheirOwn = 0;
    int standardsStored = 0, standardsNotAcknowledged = 0, standardsRefused = 0;
    int keys = 0;
    // What the conversations beside the requests told since the first
    // handshake: the handshake's records and its failures, the memory read's
    // end (whole, or failed: by the link's loss or not).
    int deviceInfos = 0, calibrationTables = 0, handshakesFailed = 0, handshakesEnded = 0;
    int memoryReadsDone = 0, memoryReadsFailed = 0, memoryReadsLost = 0;
    // The instrument refuses new standards (1 a name it holds, 2 its memory
    // full; 0 it takes them).
    int refuseStandards = 0;

    Conversation()
    {
        link.SetDocumentState([] {
            CInstrumentLink::DocumentState d;
            d.present = true;
            d.modelCode = 1281;
            d.testMode = 2;
            return d;
        });
        // The end of every press: its reading, or its failure (nothing is
        // told of a press given up).
        QObject::connect(&link, &CInstrumentLink::pressFinished, &link, [this](const std::shared_ptr<CPress>& p) {
            if (p->GetEnd() == CPress::End::Came && p->IsClarity())
                onClarity(p->Clarity());
            else if (p->GetEnd() == CPress::End::Came)
                onReading(p->GetReading());
            else if (p->GetEnd() == CPress::End::Failed)
                onFailure(*p);
        });
        QObject::connect(&link, &CInstrumentLink::calibrationFinished, &link,
                         [this](CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result) {
                             onCalibration(kind, result);
                         });
        QObject::connect(&link, &CInstrumentLink::newStandardStored, &link, [this] {
            ++standardsStored;
            afterLoss("a standard stored");
        });
        QObject::connect(&link, &CInstrumentLink::newStandardNotAcknowledged, &link,
                         [this] { ++standardsNotAcknowledged; });
        QObject::connect(&link, &CInstrumentLink::newStandardRefused, &link, [this] { ++standardsRefused; });
        QObject::connect(&link, &CInstrumentLink::deviceInfoArrived, &link, [this] { ++deviceInfos; });
        QObject::connect(&link, &CInstrumentLink::calibrationParametersArrived, &link, [this] { ++calibrationTables; });
        QObject::connect(&link, &CInstrumentLink::handshakeFailed, &link, [this] { ++handshakesFailed; });
        QObject::connect(&link, &CInstrumentLink::handshakeEnded, &link, [this] {
            ++handshakesEnded;
            m_handshakeEnded = true;
        });
        QObject::connect(&link, &CInstrumentLink::memoryReadDone, &link, [this] { ++memoryReadsDone; });
        QObject::connect(&link, &CInstrumentLink::memoryReadFailed, &link, [this](bool linkLost) {
            ++memoryReadsFailed;
            memoryReadsLost += linkLost ? 1 : 0;
        });
        // The instrument's key, as the frame takes it: a press when the
        // link is free.
        QObject::connect(&link, &CInstrumentLink::measureKeyPressed, &link, [this] {
            ++keys;
            afterLoss("the instrument's key");
            press();
        });
        std::copy_n(link.References().m_arrCalSpectrum1, 43, m_refs[0].begin());
        std::copy_n(link.References().m_arrCalSpectrum2, 43, m_refs[1].begin());
        // The instrument is plugged in and answers the handshake; what the
        // conversation counts starts after it.
        link.Plug();
        answer();
        for (int i = 0; i < 100 && link.HandshakeStage() != 0; ++i) {
            deliver(-1, 1);
            answer();
        }
        check();
        requests = 0;
        asked.clear();
        deviceInfos = calibrationTables = 0;
    }

    // One operation byte.
    void Step(uint8_t op)
    {
        done.push_back(op);
        // Frames read before are handled now, as the event loop runs.
        handleRead();
        switch (op & 7) {
        case 0: press(); break;
        case 1: deliver(-1, 1); break;
        case 2: lose(); break;
        case 3: deliver((op >> 3) & 1, 1); break;
        case 4: deliver(-1, 2); break;
        case 5:
            if ((op >> 3) < 8)
                timer();
            else if ((op >> 3) < 16)
                Wait(((op >> 3) - 7) * 700);   // 0.7 to 5.6 s pass: what comes next comes within a wait
            else
                event((op >> 3) & 7);
            break;
        case 6:
            // 6|8 cancel; 6|224 and 6|240 the clarity of a reading and a
            // haze-only reading; 6 otherwise a calibration.
            if (op & 8)
                Cancel();
            else if ((op >> 4) == 14)
                press([this] { return link.SendClarityMeasureBC() != nullptr; });
            else if ((op >> 4) == 15)
                press([this] { return link.SendMeasureBD(0); });
            else
                link.SendHazeCalibrationBC(0);
            break;
        case 7: {
            // The key's frame, between any two replies (on a line that is
            // there).
            const uint8_t key[wire::kFrameSize] = {};
            if (link.IsUp())
                link.OnInstrumentFrame(key, wire::kFrameSize);
            break;
        }
        }
        answer();
        check();
    }

    void Run(const uint8_t* ops, size_t count)
    {
        for (size_t i = 0; i < count && fault.empty() && readings < kRuns - 1 && calibrations < kRuns - 1; ++i)
            Step(ops[i]);
        if (fault.empty() && readings < kRuns - 4 && calibrations < kRuns - 4)
            Finish();
    }

    // The line delivers everything whole, in order, and the link's timers
    // run, in the order they are due, only when it has nothing left: a press
    // still waiting whose newest request has its reply whole on the line
    // (its request's or its resend's, after whatever came before) files that
    // reading. Then, with the line quiet and no timer running, nothing is
    // outstanding, the link is free and a press is taken.
    void Finish()
    {
        handleRead();
        const bool waiting = link.HasLiveReading() && !m_filed.count(m_press);
        const bool answered =
            std::any_of(line.begin(), line.end(), [this](const Reply& r) { return r.id == m_lastId; });
        for (int guard = 0; guard < 1000 && fault.empty(); ++guard) {
            handleRead();
            if (!line.empty())
                deliver(-1, 1);
            else if (!nextTimer())
                break;
            answer();
            check();
        }
        if (fault.empty() && waiting && answered && !m_filed.count(m_press))
            fault = "a press whose request was answered whole filed nothing";
        if (!fault.empty())
            return;
        if (std::any_of(link.clocks.all.begin(), link.clocks.all.end(),
                        [](const Link::Clock* c) { return c->wake >= 0; }))
            fault = "a timer still runs with the line quiet";
        else if (outstanding() > 0)
            fault = "a request outstanding with the line quiet and every timer run out";
        else if (link.IsBusy())
            fault = "the link busy with nothing outstanding, the line quiet and every timer run out";
        else if (link.IsUp() && !link.SendMeasureBC(0))
            fault = "a press refused with the line quiet and every timer run out";
    }

    // --- what the user and the instrument do, for the named conversations -----------
    // Time passes: the timers due meanwhile run, in their order.
    void Wait(int64_t ms)
    {
        const int64_t until = link.now + ms;
        for (;;) {
            const int id = dueTimer();
            if (id == kNone || dueOf(id) > until)
                break;
            link.now = std::max(link.now, dueOf(id));
            fire(id);
            answer();
            check();
        }
        link.now = until;
    }
    void Press() { Step(0); }
    // The clarity of the reading filed last (BC 04); a haze-only reading
    // (BD 02, the ASTM standard).
    void PressClarity() { Step(0xE6); }
    void PressHazeOnly() { Step(0xF6); }
    // The reply at the head of the line, whole; lost for good.
    void Deliver() { Step(1); }
    void Lose() { Step(2); }
    // What was read from the port is handled, as the event loop runs.
    void Settle()
    {
        handleRead();
        answer();
        check();
    }
    // F4's haze calibration (the calibration dialog's wait).
    void Calibrate() { Step(6); }
    // The haze calibration of a haze-only type (one step, BD 01).
    void CalibrateHazeOnly()
    {
        link.SendHazeCalibrationBD();
        answer();
        check();
    }
    // The instrument information's haze calibration (its own wait).
    void CalibrateFromInformation() { event(6); answer(); check(); }
    // Every waiter leaves at once: the press on its way and the
    // calibrations are given up.
    void Cancel() { linktest::GiveUpEverything(link); }
    // File > New as the frame runs it, after the document was emptied.
    void New() { link.GiveUpPress(); }
    // The link is lost (the port went away) and comes back.
    void Unplug() { event(1); answer(); check(); }
    void Plug() { event(2); answer(); check(); }
    // The reply at the head of the line with its last frame twice.
    void DeliverLastFrameTwice() { event(3); answer(); check(); }
    // The reply at the head of the line, and the instrument's key, read from
    // the port but not handled yet (the event loop has not run).
    void ReadReply() { event(4); }
    void ReadKey() { event(5); }
    void SendNewStandard() { event(7); answer(); check(); }
    // The memory read (its image cleared first), as the record list dialog
    // starts it.
    void ReadMemory()
    {
        link.ClearMemoryImage();
        link.StartMemoryRead();
        answer();
        check();
    }
    // The bytes of the instrument's memory in block n.
    static std::array<uint8_t, wire::kPayloadSize> MemoryBlock(int n)
    {
        std::array<uint8_t, wire::kPayloadSize> b{};
        for (int i = 0; i < wire::kPayloadSize; ++i)
            b[size_t(i)] = uint8_t(n * 7 + i * 13 + (n >> 8));
        return b;
    }
    int LiveRequests() const { return outstanding(); }

private:
    std::array<Spectrum, 2> m_refs{};
    std::map<std::pair<int, int>, Spectrum> m_spectra;
    int m_newestReading = -1, m_newestCalibration = -1;
    // Presses numbered from 1 (0: none yet); the press each reading (and
    // each clarity) was taken for; the presses that had their reading.
    int m_press = 0;
    std::map<int, int> m_readingPress, m_clarityPress;
    std::set<int> m_filed;
    // Replies numbered as their requests came; the newest request's.
    int m_nextId = 0, m_lastId = -1;
    // The link was lost and not plugged in again; the handshake of the last
    // plug ended (its last stage ran).
    bool m_lost = false;
    bool m_handshakeEnded = false;
    // The calibration asked last was the haze-only type's (BD 01).
    bool m_hazeOnlyCalibration = false;
    // The frames written for requests before the press on its way was
    // asked; a press is being asked while the link is down.
    uint64_t m_writtenBeforePress = 0;
    bool m_askedWhileDown = false;

    void press(const std::function<bool()>& ask = {})
    {
        // A press may be asked while the link is down (its name was given
        // after an unplug): it ends at once with the measurement failure.
        const bool up = link.IsUp();
        const int failed = measurementsFailed;
        const uint64_t written = link.writtenForRequests;
        m_askedWhileDown = !up;
        if (ask ? ask() : link.SendMeasureBC(0)) {
            ++presses;
            ++m_press;
            m_writtenBeforePress = written;
            if (up && link.HandshakeStage() != 0 && link.writtenForRequests != written && fault.empty())
                fault = "press " + std::to_string(m_press) + " sent while the handshake is on its way";
        }
        if (!up && fault.empty()) {
            handleRead();
            if (measurementsFailed != failed + 1)
                fault = "a press asked while the link is down did not end at once with the failure";
        }
        m_askedWhileDown = false;
    }

    // The press on its way failed: something asked for it did not come back
    // in time, the link was lost with it, or it was asked while the link was
    // down (it is told so at once, the link still down); never with nothing
    // asked for it.
    void onFailure(const CPress& p)
    {
        ++measurementsFailed;
        if (p.LinkLost() || m_askedWhileDown || !link.IsUp() || link.writtenForRequests > m_writtenBeforePress)
            return;
        ++failuresNotTheirOwn;
        if (fault.empty())
            fault = "press " + std::to_string(m_press) + " told a failure with nothing asked for it";
    }

    // The requests live or held (for the line to come back in step, a
    // calibration for the instrument's type, a reading for the handshake).
    int outstanding() const
    {
        return int(std::count_if(link.Requests().begin(), link.Requests().end(), [](const LinkRequest& r) {
            return r.state == LinkRequest::State::Live || r.state == LinkRequest::State::Resync
                   || r.state == LinkRequest::State::AwaitingFamily
                   || r.state == LinkRequest::State::AwaitingHandshake;
        }));
    }

    void check()
    {
        if (!fault.empty())
            return;
        // The references change only with a calibration reported done.
        const HazeReferences& rc = link.References();
        if (!std::equal(m_refs[0].begin(), m_refs[0].end(), rc.m_arrCalSpectrum1)
            || !std::equal(m_refs[1].begin(), m_refs[1].end(), rc.m_arrCalSpectrum2))
            fault = "the references changed with no calibration done";
        else if (handedOver > presses)
            fault = "more readings handed over than presses";
        else if (outstanding() > 1)
            fault = "two requests live at once";
        else if (link.sentWhileDown > 0)
            fault = "a request sent while the link is down";
        else if (!link.IsUp() && link.ClockOf(Link::kLineClock).wake >= 0)
            fault = "a request's time-out runs while the link is down";
        trackHandshake();
    }

    // The handshake's last stage runs once: after it ended, only a new plug
    // starts the handshake again (one that gave up is asked again by a
    // press, until it ended).
    void trackHandshake()
    {
        if (m_handshakeEnded && link.HandshakeStage() != 0 && fault.empty())
            fault = "the handshake started again after it ended";
    }

    // Something the link told while it was lost, from a frame read before
    // the loss.
    void afterLoss(const char* what)
    {
        if (m_lost && fault.empty())
            fault = std::string(what) + " from a frame read before the link was lost";
    }

    void handleRead() { QCoreApplication::sendPostedEvents(&link, QEvent::MetaCall); }

    void event(int which)
    {
        switch (which) {
        case 0:
            // Time passes until the next timer is due.
            nextTimer();
            break;
        case 1: {
            if (!link.IsUp())
                break;
            // The port went away: what the instrument had not sent is gone
            // (it took the requests written before).
            answer();
            link.Unplug();
            line.clear();
            m_lost = true;
            if (fault.empty()
                && (link.StdBlockPending() >= 0 || link.ClockOf(Link::kStandardClock).wake >= 0))
                fault = "a new standard still waits for its acknowledgement after the link was lost";
            else if (fault.empty() && (link.IsOutOfStep() || !link.Requests().empty()))
                fault = "the line's state outlived the link";
            break;
        }
        case 2:
            if (link.IsUp())
                break;
            m_lost = false;
            m_handshakeEnded = false;
            link.Plug();
            break;
        case 3: {
            if (line.empty())
                break;
            const Reply r = line.front();
            line.pop_front();
            for (const CommandFrame& f : r.frames) {
                link.OnInstrumentFrame(f.data(), wire::kFrameSize);
                check();
            }
            if (!r.frames.empty())
                link.OnInstrumentFrame(r.frames.back().data(), wire::kFrameSize);
            break;
        }
        case 4: {
            if (line.empty() || !link.IsUp())
                break;
            const Reply r = line.front();
            line.pop_front();
            for (const CommandFrame& f : r.frames)
                link.Read(f.data(), f.size());
            expirePartialFrame();
            break;
        }
        case 5: {
            // A key's frame has no trailer: it is taken whole when the line
            // pauses after it.
            if (!link.IsUp())
                break;
            const uint8_t key[wire::kFrameSize] = {};
            link.Read(key, sizeof key);
            expirePartialFrame();
            break;
        }
        case 6:
            link.SendHazeCalibrationBC(0, CInstrumentLink::CalWait::Information);
            break;
        case 7:
            if (link.StdBlockPending() < 0) {
                uint8_t record[256] = {1, 0, 2};
                link.SendNewStandard(record, sizeof record);
            }
            break;
        }
    }

    void expirePartialFrame()
    {
        Link::Clock& c = link.ClockOf(Link::kPartialFrameClock);
        if (c.wake >= 0) {
            link.now = std::max(link.now, c.wake);
            c.wake = -1;
            c.call();
        }
    }

    const Spectrum& spectrum(int k, int s)
    {
        auto it = m_spectra.find({k, s});
        if (it == m_spectra.end())
            it = m_spectra.emplace(std::make_pair(k, s), runSpectrum(k, s)).first;
        return it->second;
    }
    // The run whose step s has this spectrum; -1 when none.
    int runOf(const float* values, int s, int runs)
    {
        for (int k = 0; k < runs; ++k) {
            const Spectrum& sp = spectrum(k, s);
            if (std::equal(sp.begin(), sp.end(), values))
                return k;
        }
        return -1;
    }

    // The instrument answers what the link sent: each request's reply goes
    // on the line, in order.
    void answer()
    {
        for (size_t i = 0; i < link.sent.size(); ++i) {
            const CommandFrame& f = link.sent[i];
            ++requests;
            ++asked[f[0] << 8 | f[1]];
            const int id = m_nextId++;
            // The newest request of a press: its reading, or a device-
            // information piece asked while it waits for the line to come
            // back in step (the handshake's too: its answer puts the line in
            // step as well); not a piece the handshake asks while no press
            // waits, nor a new standard's block.
            if (f[0] == wire::kFamilyBB && f[1] == 0x12) {
                if (link.sentResyncing[i])
                    m_lastId = id;
            } else if ((f[0] == wire::kFamilyBC && f[1] <= 0x04 && f[1] != 0x03)
                       || (f[0] == wire::kFamilyBD && f[1] == 0x02)) {
                m_lastId = id;
            }
            Reply r;
            r.id = id;
            r.request = link.sentRequests[i];
            if (f[0] == wire::kFamilyBB && (f[1] == 0x12 || f[1] == 0x06)) {
                // A device-information piece; a new standard's block taken
                // (or refused).
                r.frames.push_back(f[1] == 0x12        ? wire::BuildFrame(wire::kFamilyBB, 0x12, f[2])
                                   : refuseStandards ? wire::BuildFrame(wire::kFamilyBB, 0x06, 0, uint8_t(refuseStandards))
                                                     : wire::BuildFrame(wire::kFamilyBB, 0x06, 0, 0, f[4]));
                line.push_back(std::move(r));
                continue;
            }
            if (f[0] == wire::kFamilyBB && f[1] == 0x03) {
                // A block of the memory; the stop request has no answer.
                const int n = f[2] << 16 | f[3] << 8 | f[4];
                if (n == 0xFFFFFF)
                    continue;
                const std::array<uint8_t, wire::kPayloadSize> block = MemoryBlock(n);
                r.frames.push_back(
                    wire::BuildFrame(wire::kFamilyBB, 0x03, f[2], f[3], f[4], 0, block.data(), block.size()));
                line.push_back(std::move(r));
                continue;
            }
            if (f[0] == wire::kFamilyBC && (f[1] == 0x20 || f[1] == 0x19)) {
                // A piece of the calibration table; the four blocks of the
                // reference data.
                if (f[1] == 0x20)
                    r.frames.push_back(wire::BuildFrame(wire::kFamilyBC, 0x20, f[2]));
                for (int b = 0; f[1] == 0x19 && b < 4; ++b)
                    r.frames.push_back(wire::BuildFrame(wire::kFamilyBC, 0x19, 0, uint8_t(b)));
                line.push_back(std::move(r));
                continue;
            }
            if ((f[0] == wire::kFamilyBC && f[1] == 0x04) || (f[0] == wire::kFamilyBD && f[1] == 0x02)) {
                // A clarity, a haze-only reading: each takes a new one.
                const bool clarity = f[1] == 0x04;
                const int k = clarity ? clarities++ : readings++;
                (clarity ? m_clarityPress : m_readingPress)[k] = m_press;
                // The clarity at bytes 13 to 16; T2 and T4 at 6 to 13.
                uint8_t payload[wire::kPayloadSize] = {};
                const int32_t v = clarity ? runClarity(k) : runHazeOnly(k);
                for (int copy = 0; copy < (clarity ? 1 : 2); ++copy)
                    std::memcpy(payload + (clarity ? 7 : 4 * copy), &v, sizeof v);
                r.frames.push_back(wire::BuildFrame(f[0], f[1], f[2], 0, 0, 0, payload, sizeof payload));
                line.push_back(std::move(r));
                continue;
            }
            if (f[0] == wire::kFamilyBD && f[1] == 0x01) {
                // The haze-only type's calibration: one frame with its result
                // and its pair (100 %, 0.5 %).
                m_hazeOnlyCalibration = true;
                const uint8_t pair[8] = {0x40, 0x42, 0x0F, 0x00, 0x88, 0x13, 0x00, 0x00};
                r.frames.push_back(wire::BuildFrame(wire::kFamilyBD, 0x01, 0, 0, 0, 1, pair, sizeof pair));
                line.push_back(std::move(r));
                continue;
            }
            if (f[0] != wire::kFamilyBC || (f[1] != 0x01 && f[1] != 0x02))
                continue;
            if (f[1] == 0x01 && f[2] == 0)
                m_hazeOnlyCalibration = false;
            const int step = f[2];
            int& newest = f[1] == 0x02 ? m_newestReading : m_newestCalibration;
            int& count = f[1] == 0x02 ? readings : calibrations;
            if (step == 0) {
                newest = count++;
                if (f[1] == 0x02)
                    m_readingPress[newest] = m_press;
            }
            if (newest < 0)
                continue;   // a second step before any first: the instrument says nothing
            for (int b = 0; b < 2; ++b)
                r.frames.push_back(runBlock(f[1], newest, step, b));
            line.push_back(std::move(r));
        }
        link.sent.clear();
        link.sentResyncing.clear();
        link.sentRequests.clear();
    }

    // The reply at the head of the line, with a block lost (-1 none),
    // delivered times times.
    void deliver(int lostBlock, int times)
    {
        if (line.empty())
            return;
        const Reply r = line.front();
        line.pop_front();
        const bool whole = lostBlock < 0 || size_t(lostBlock) >= r.frames.size();
        for (int t = 0; t < times; ++t) {
            // Its request live (waiting for this reply, not for a time-out
            // after a broken one), and the other requests live.
            const bool live = whole && t == 0 && r.request != 0 && liveRequest(r.request);
            std::vector<uint64_t> others;
            for (const LinkRequest& q : link.Requests())
                if (q.id != r.request && q.state == LinkRequest::State::Live && !q.replied)
                    others.push_back(q.id);
            for (size_t b = 0; b < r.frames.size(); ++b)
                if (int(b) != lostBlock) {
                    link.OnInstrumentFrame(r.frames[b].data(), wire::kFrameSize);
                    check();
                }
            if (live) {
                ++liveReplies;
                if (liveRequest(r.request)) {
                    ++liveRepliesDropped;
                    if (fault.empty())
                        fault = "the reply of a live request dropped";
                }
            }
            for (uint64_t id : others)
                if (std::none_of(link.Requests().begin(), link.Requests().end(),
                                 [id](const LinkRequest& q) { return q.id == id; })) {
                    ++repliesTakenByAnother;
                    if (fault.empty())
                        fault = "a reply taken for another request";
                }
        }
    }
    // The request of this record is live and waits for its reply.
    bool liveRequest(uint64_t id) const
    {
        return std::any_of(link.Requests().begin(), link.Requests().end(), [id](const LinkRequest& q) {
            return q.id == id && q.state == LinkRequest::State::Live && !q.replied;
        });
    }
    // The reply at the head of the line never comes.
    void lose()
    {
        if (!line.empty())
            line.pop_front();
    }
    // The wait of the request line due first runs out: time passes until
    // the line's wake-up call (every call due before it comes on the way).
    void timer()
    {
        const int64_t due = link.ClockOf(Link::kLineClock).wake;
        if (due >= 0)
            Wait(due - link.now);
    }
    static constexpr int kNone = -1;
    // The clock whose wake-up call is due first; kNone when none is.
    int dueTimer()
    {
        int first = kNone;
        for (size_t k = 0; k < link.clocks.all.size(); ++k)
            if (link.clocks.all[k]->wake >= 0 && (first == kNone || link.clocks.all[k]->wake < dueOf(first)))
                first = int(k);
        return first;
    }
    int64_t dueOf(int k) { return link.ClockOf(k).wake; }
    void fire(int k)
    {
        Link::Clock& c = link.ClockOf(k);
        c.wake = -1;   // the call is made
        c.call();
    }
    // Time passes until the timer due first, which goes off; false when
    // none runs.
    bool nextTimer()
    {
        const int id = dueTimer();
        if (id == kNone)
            return false;
        link.now = std::max(link.now, dueOf(id));
        fire(id);
        return true;
    }

    void onReading(const CInstrumentLink::Reading& r)
    {
        ++handedOver;
        afterLoss("a reading");
        if (r.source == CInstrumentLink::Reading::Source::BD) {
            // Its pair, as the reading left it.
            const float t2 = link.References().m_arrHazeCalData[3][0];
            const int k = int(std::lround((double(t2) * 10000.0 - 500000.0) / 10.0));
            onTaken(m_readingPress, k, "haze-only reading");
            return;
        }
        if (r.source != CInstrumentLink::Reading::Source::BCTwoStep) {
            fault = "a reading of another kind handed over";
            return;
        }
        const int k0 = runOf(r.first, 0, readings), k1 = runOf(r.second, 1, readings);
        if (k0 < 0 || k0 != k1) {
            fault = "reading mixes the first step of reading " + std::to_string(k0) + " with the second of "
                    + std::to_string(k1);
            return;
        }
        onTaken(m_readingPress, k0, "reading");
    }
    void onClarity(float clarity)
    {
        ++handedOver;
        afterLoss("a clarity");
        onTaken(m_clarityPress, int(std::lround(clarity * 100.0)) - 1000, "clarity");
    }
    // What the instrument took as its k-th reading (or clarity) is handed
    // over for the press on its way.
    void onTaken(std::map<int, int>& pressOf, int k, const std::string& what)
    {
        if (!fault.empty())
            return;
        if (!pressOf.count(k))
            fault = what + " " + std::to_string(k) + " handed over: the instrument took none";
        else if (pressOf[k] != m_press)
            fault = what + " " + std::to_string(k) + " of press " + std::to_string(pressOf[k]) + " handed over for press "
                    + std::to_string(m_press);
        else if (!m_filed.insert(m_press).second)
            fault = "press " + std::to_string(m_press) + " handed a second reading";
    }
    void onCalibration(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result)
    {
        if (kind != CInstrumentLink::Calibration::Haze)
            return;
        ++hazeCalibrations[result];
        if (result == CInstrumentLink::CalResult::Done || result == CInstrumentLink::CalResult::Failed)
            afterLoss("a calibration's result");
        const HazeReferences& rc = link.References();
        if (result == CInstrumentLink::CalResult::Done) {
            ++calibrationsDone;
            if (m_hazeOnlyCalibration)
                return;   // no spectra: the pair alone
            const int c0 = runOf(rc.m_arrCalSpectrum1, 0, calibrations), c1 = runOf(rc.m_arrCalSpectrum2, 1, calibrations);
            if (c0 < 0 || c0 != c1)
                fault = "calibration mixes the first step of run " + std::to_string(c0) + " with the second of "
                        + std::to_string(c1);
            std::copy_n(rc.m_arrCalSpectrum1, 43, m_refs[0].begin());
            std::copy_n(rc.m_arrCalSpectrum2, 43, m_refs[1].begin());
        }
    }
};

} // namespace conversation
