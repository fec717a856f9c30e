#pragma once
// The link object in a conversation with an instrument that answers in
// order but loses whole replies for good, holds them for longer than any
// time-out, doubles and cuts them, driven by a list of operation bytes:
// presses (and the instrument's key at any moment), cancels, haze
// calibrations, time-outs and the line's faults. The instrument here behaves
// as the real one: a first step (of a reading or of a haze calibration)
// takes a new reading; a second step answers from the newest one; a device-
// information piece is answered with that piece. A reply stays on the line
// until it is delivered or lost, however many time-outs pass meanwhile.
//
// What must hold whatever the line does:
// - each reading handed over has both spectra of one reading the instrument
//   took for the press being answered (its request or its resend), and a
//   press is handed at most one reading;
// - readings handed over never outnumber presses;
// - the references change only with a calibration reported done, and one
//   reported done holds both steps of one calibration run;
// - at the end, a press still waiting whose newest request has its reply
//   whole on the line files its reading once the line delivers everything
//   whole (Finish).
// Shared by the fuzz target and the bounded random test of the link.

#include "InstrumentLink.h"
#include "LinkProtocol.h"
#include "RecordContext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace conversation {

// A link without a port: the frames it sends go to the instrument model,
// and its clock is the conversation's.
class Link : public CInstrumentLink
{
public:
    std::vector<CommandFrame> sent;
    Link() { setUp(true); }
    void WriteFrame(const CommandFrame& frame) override { sent.push_back(frame); }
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
    std::vector<CommandFrame> frames;
};

class Conversation
{
public:
    Link link;
    // Readings and calibration runs the instrument took, numbered from 0.
    int readings = 0, calibrations = 0;
    std::deque<Reply> line;
    // What went wrong, empty while everything holds.
    std::string fault;
    int presses = 0, handedOver = 0, calibrationsDone = 0;
    // Frames the link sent; the operations run.
    int requests = 0;
    std::vector<int> done;

    Conversation()
    {
        link.m_fnDocumentState = [] {
            CInstrumentLink::DocumentState d;
            d.present = true;
            d.modelCode = 1281;
            d.testMode = 2;
            return d;
        };
        QObject::connect(&link, &CInstrumentLink::readingArrived, &link,
                         [this](const CInstrumentLink::Reading& r) { onReading(r); });
        QObject::connect(&link, &CInstrumentLink::calibrationFinished, &link,
                         [this](CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result) {
                             onCalibration(kind, result);
                         });
        // The instrument's key, as the frame takes it: a press when the
        // link is free.
        QObject::connect(&link, &CInstrumentLink::measureKeyPressed, &link, [this] { press(); });
        std::copy_n(GetRecordContext().m_arrCalSpectrum1, 43, m_refs[0].begin());
        std::copy_n(GetRecordContext().m_arrCalSpectrum2, 43, m_refs[1].begin());
    }

    // One operation byte.
    void Step(uint8_t op)
    {
        done.push_back(op);
        switch (op & 7) {
        case 0: press(); break;
        case 1: deliver(-1, 1); break;
        case 2: lose(); break;
        case 3: deliver((op >> 3) & 1, 1); break;
        case 4: deliver(-1, 2); break;
        case 5: timer(op >> 3); break;
        case 6:
            if (op & 8)
                link.AbandonOutstandingRequest();
            else
                link.SendHazeCalibrationBC(0);
            break;
        case 7: {
            // The key's frame, between any two replies.
            const uint8_t key[wire::kFrameSize] = {};
            link.OnInstrumentFrame(key, wire::kFrameSize);
            break;
        }
        }
        answer();
        // The references change only with a calibration reported done.
        const RecordContext& rc = GetRecordContext();
        if (fault.empty()
            && (!std::equal(m_refs[0].begin(), m_refs[0].end(), rc.m_arrCalSpectrum1)
                || !std::equal(m_refs[1].begin(), m_refs[1].end(), rc.m_arrCalSpectrum2)))
            fault = "the references changed with no calibration done";
        if (fault.empty() && handedOver > presses)
            fault = "more readings handed over than presses";
    }

    void Run(const uint8_t* ops, size_t count)
    {
        for (size_t i = 0; i < count && fault.empty() && readings < kRuns - 1 && calibrations < kRuns - 1; ++i)
            Step(ops[i]);
        if (fault.empty() && readings < kRuns - 4 && calibrations < kRuns - 4)
            Finish();
    }

    // The line delivers everything whole, in order, and the link's timers
    // run only when it has nothing left: a press still waiting whose newest
    // request has its reply whole on the line (its request's or its
    // resend's, after whatever came before) files that reading.
    void Finish()
    {
        const bool waiting = link.HasLiveReading() && !m_filed.count(m_press);
        const bool answered =
            std::any_of(line.begin(), line.end(), [this](const Reply& r) { return r.id == m_lastId; });
        for (int guard = 0; guard < 64 && fault.empty(); ++guard) {
            if (!line.empty())
                deliver(-1, 1);
            else if (!anyTimer())
                break;
            answer();
        }
        if (fault.empty() && waiting && answered && !m_filed.count(m_press))
            fault = "a press whose request was answered whole filed nothing";
    }

private:
    std::array<Spectrum, 2> m_refs{};
    std::map<std::pair<int, int>, Spectrum> m_spectra;
    int m_newestReading = -1, m_newestCalibration = -1;
    // Presses numbered from 1 (0: none yet); the press each reading was
    // taken for; the presses that had their reading.
    int m_press = 0;
    std::map<int, int> m_readingPress;
    std::set<int> m_filed;
    // Replies numbered as their requests came; the newest request's.
    int m_nextId = 0, m_lastId = -1;

    static constexpr int kTimers[] = {CInstrumentLink::IDT_MEASURE_TIMEOUT, CInstrumentLink::IDT_CAL_TIMEOUT,
                                      CInstrumentLink::IDT_CAL_STEP, CInstrumentLink::IDT_CAL_WAIT};

    void press()
    {
        if (link.SendMeasureBC(0)) {
            ++presses;
            ++m_press;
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
        for (const CommandFrame& f : link.sent) {
            ++requests;
            const int id = m_nextId++;
            m_lastId = id;
            Reply r;
            r.id = id;
            if (f[0] == wire::kFamilyBB && f[1] == 0x12) {
                r.frames.push_back(wire::BuildFrame(wire::kFamilyBB, 0x12, f[2]));
                line.push_back(std::move(r));
                continue;
            }
            if (f[0] != wire::kFamilyBC || (f[1] != 0x01 && f[1] != 0x02))
                continue;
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
    }

    // The reply at the head of the line, with a block lost (-1 none),
    // delivered times times.
    void deliver(int lostBlock, int times)
    {
        if (line.empty())
            return;
        const Reply r = line.front();
        line.pop_front();
        for (int t = 0; t < times; ++t)
            for (size_t b = 0; b < r.frames.size(); ++b)
                if (int(b) != lostBlock)
                    link.OnInstrumentFrame(r.frames[b].data(), wire::kFrameSize);
    }
    // The reply at the head of the line never comes.
    void lose()
    {
        if (!line.empty())
            line.pop_front();
    }
    // A running timer of the link goes off.
    void timer(int which)
    {
        const int id = kTimers[which % 4];
        if (link.IsTimerRunning(id)) {
            link.killLinkTimer(id);
            link.OnTimer(id);
        }
    }
    // The first running timer goes off; false when none runs.
    bool anyTimer()
    {
        for (int which = 0; which < 4; ++which) {
            if (link.IsTimerRunning(kTimers[which])) {
                timer(which);
                return true;
            }
        }
        return false;
    }

    void onReading(const CInstrumentLink::Reading& r)
    {
        ++handedOver;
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
        if (m_readingPress[k0] != m_press)
            fault = "reading " + std::to_string(k0) + " of press " + std::to_string(m_readingPress[k0])
                    + " handed over for press " + std::to_string(m_press);
        else if (!m_filed.insert(m_press).second)
            fault = "press " + std::to_string(m_press) + " handed a second reading";
    }
    void onCalibration(CInstrumentLink::Calibration kind, CInstrumentLink::CalResult result)
    {
        if (kind != CInstrumentLink::Calibration::Haze)
            return;
        const RecordContext& rc = GetRecordContext();
        if (result == CInstrumentLink::CalResult::Done) {
            ++calibrationsDone;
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
