#pragma once
// A line as a misbehaving instrument delivers it: the replies of a few known
// readings (BC 02 steps, BB 01 of both geometries) to the link's requests,
// blocks lost, random frames between them and pieces cut; and the check that
// every spectrum the link filed is one of those the line served.
//
// Random frames carry no 0xFF byte and the served replies carry it only as
// their trailer, so no frame the line makes up out of random bytes can pass
// the check: whatever is filed can only come from the served blocks.
// Shared by the fuzz target and the bounded random test of the parser.

#include "KestrelDoc.h"
#include "MainFrm.h"
#include "LinkProtocol.h"
#include "SourceColor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace linkstream {

constexpr int kReadings = 4;

// The 26-word blocks of reading k: BC 02 step s (31 words, 400..700 nm) or
// BB 01 of both geometries (43 + 43 words at 0 and 52).
inline uint16_t servedWord(int k, int spectrum, int i)
{
    // 10.00 % .. 90.00 %; neither byte is ever 0xFF.
    const int v = 1000 + ((k * 37 + spectrum * 11 + i * 5) % 80) * 100 + k;
    return uint16_t((v & 0xFF) == 0xFF ? v - 1 : v);
}

inline CommandFrame servedBlock(int k, bool bb, int step, int block)
{
    uint8_t payload[wire::kPayloadSize] = {};
    for (int w = 0; w < 26; ++w) {
        const int word = 26 * block + w;
        uint16_t v = 0;
        if (!bb && word < 31)
            v = servedWord(k, step, word);
        else if (bb && word < 43)
            v = servedWord(k, 0, word);
        else if (bb && word >= 52 && word < 95)
            v = servedWord(k, 1, word - 52);
        payload[2 * w] = uint8_t(v);
        payload[2 * w + 1] = uint8_t(v >> 8);
    }
    return bb ? wire::BuildFrame(wire::kFamilyBB, 0x01, 2, uint8_t(block), uint8_t(step), 0, payload, sizeof payload)
              : wire::BuildFrame(wire::kFamilyBC, 0x02, uint8_t(step), uint8_t(block), 0, 0, payload, sizeof payload);
}

// The spectra as the link turns the served words into percent.
struct Served {
    std::vector<std::array<float, 43>> first, second;
    Served()
    {
        for (int k = 0; k < kReadings; ++k) {
            for (bool bb : {false, true}) {
                std::array<uint8_t, 260> buffer{};
                for (int s = 0; s < 2; ++s) {
                    for (int b = 0; b < (bb ? 4 : 2); ++b) {
                        const CommandFrame f = servedBlock(k, bb, bb ? 1 : s, b);
                        std::copy_n(f.data() + wire::kPayloadOffset, wire::kPayloadSize, buffer.data() + 52 * b);
                    }
                    std::array<float, 43> spectrum{};
                    if (bb)
                        wire::WordsToSpectrum(buffer.data(), s == 0 ? 0 : 52, spectrum.data());
                    else
                        wire::WordsToVisibleSpectrum(buffer.data(), spectrum.data());
                    (s == 0 ? first : second).push_back(spectrum);
                }
            }
        }
    }
    static bool in(const std::vector<std::array<float, 43>>& set, const float* s)
    {
        return std::any_of(set.begin(), set.end(),
                           [s](const std::array<float, 43>& a) { return std::equal(a.begin(), a.end(), s); });
    }
    // Both spectra of a filed record are served ones (a first-geometry BB
    // reading files its spectrum twice).
    bool Holds(const CSourceColor& r) const
    {
        return in(first, r.m_fSci) && (in(second, r.m_fSce) || in(first, r.m_fSce));
    }
};

// One piece of the line: the link's request for a reply (as the link
// sends it, from which the reply's blocks count), then bytes.
struct Segment {
    bool request = false;
    bool bb = false;
    int step = 0;
    std::vector<uint8_t> bytes;
};

// The line for a list of operation bytes. Below 0xA0: the request and the
// reply of served reading op & 3, BB 01 of both geometries (bit 2) or BC 02
// step bit 3, its blocks in order, block (op >> 4) & 3 lost when bit 6 is
// set. Below 0xF0: 60 random bytes from rnd (0xFF replaced; odd ops with the
// head of a reading). Else: the line so far cut by op & 15 bytes.
template <typename NextByte>
std::vector<Segment> MakeLine(const uint8_t* ops, size_t count, NextByte rnd)
{
    std::vector<Segment> line;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t op = ops[i];
        if (op < 0xA0) {
            Segment s;
            s.request = true;
            s.bb = op & 4;
            s.step = s.bb ? 1 : (op >> 3) & 1;
            const int blocks = s.bb ? 4 : 2;
            const int lost = (op & 0x40) ? ((op >> 4) & 3) % blocks : -1;
            for (int block = 0; block < blocks; ++block) {
                if (block == lost)
                    continue;
                const CommandFrame f = servedBlock(op & 3, s.bb, s.step, block);
                s.bytes.insert(s.bytes.end(), f.begin(), f.end());
            }
            line.push_back(std::move(s));
        } else if (op < 0xF0) {
            Segment s;
            for (int b = 0; b < wire::kFrameSize; ++b) {
                uint8_t x = rnd();
                if (b == 0 && (op & 1))
                    x = op & 2 ? wire::kFamilyBC : wire::kFamilyBB;
                if (b == 1 && (op & 1))
                    x = op & 2 ? 0x02 : 0x01;
                s.bytes.push_back(x == 0xFF ? 0xFE : x);
            }
            line.push_back(std::move(s));
        } else if (!line.empty()) {
            std::vector<uint8_t>& last = line.back().bytes;
            last.resize(last.size() - std::min<size_t>(last.size(), op & 0x0F));
        }
    }
    return line;
}

// Sends what the line asks of the link: before a reply, its request (the
// one before given up first, as a time-out does). A link out of step asks
// for a device-information piece first: the line answers it at once.
inline void Request(CMainFrame& frame, const Segment& s)
{
    CInstrumentLink& link = frame.Link();
    link.GiveUpPress();
    if (s.bb)
        frame.SendMeasureBB(0);
    else
        frame.SendMeasureBC(s.step);
    if (link.IsResyncing()) {
        const CommandFrame piece = wire::BuildFrame(wire::kFamilyBB, 0x12, uint8_t(link.ResyncPiece()));
        link.OnInstrumentFrame(piece.data(), wire::kFrameSize);
    }
}

// Every record the document holds: the standard and the samples.
inline bool AllFiledServed(const CKestrelDoc& doc, const Served& served)
{
    if (doc.m_pStandard && !served.Holds(*doc.m_pStandard))
        return false;
    for (const CSourceColor* s : doc.m_listSamples)
        if (!served.Holds(*s))
            return false;
    return true;
}

} // namespace linkstream
