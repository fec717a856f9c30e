// The frame layer byte for byte: building requests, reassembling frames
// from the byte stream, telling replies apart, decoding spectra.

#include "LinkProtocol.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using wire::FrameAssembler;

// Records every frame the assembler hands on, with its ok flag, and adds up the dropped byte
// counts, so a case can check that each pushed byte was accounted for exactly once.
struct Collected : FrameAssembler::Sink {
    std::vector<std::pair<CommandFrame, bool>> frames;
    size_t dropped = 0;
    void OnFrame(const uint8_t* f, bool ok) override
    {
        CommandFrame c;
        // Copies exactly 60 bytes, one whole frame, so a frame can be compared by value against
        // the frame that was built.
        std::copy(f, f + 60, c.begin());
        frames.push_back({c, ok});
    }
    // The flag is ignored here: the tests only count how many bytes were dropped, not why.
    void OnDropped(size_t n, bool) override { dropped += n; }
};

// Turns a frame into a byte vector so that cases can slice it and join it with other bytes.
std::vector<uint8_t> bytesOf(const CommandFrame& f)
{
    return {f.begin(), f.end()};
}

// Joins the parts in the order given, for example a stray fragment followed by a whole frame.
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The parameters 1, 2, 3, 4 sit in bytes 2 to 5, and the payload {1,2,3} follows in bytes 6 to 8,
// with byte 9 left at zero. Byte 58 is the 0xFF trailer, and byte 59 is the sum of bytes 0 to 58
// mod 256.
TEST(WireFrameTest, LayoutParametersPayloadTrailerAndSum)
{
    const uint8_t payload[3] = {1, 2, 3};
    const CommandFrame f = wire::BuildFrame(0xBC, 0x02, 1, 2, 3, 4, payload, 3);
    EXPECT_EQ(f[0], 0xBC);
    EXPECT_EQ(f[1], 0x02);
    EXPECT_EQ((std::vector<int>{f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]}),
              (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 0}));
    EXPECT_EQ(f[58], 0xFF);
    unsigned sum = 0;
    // The sum includes the 0xFF trailer at byte 58, not only the header and payload.
    for (int i = 0; i < 59; ++i)
        sum += f[i];
    EXPECT_EQ(f[59], sum % 256);
    EXPECT_TRUE(wire::HasValidTrailer(f.data()));

    // Bytes adding up to 0x1FE give the sum 0xFE: 0xBB + 0x44 + 0xFF = 0x1FE.
    EXPECT_EQ(wire::BuildFrame(0xBB, 0x44)[59], 0xFE);
    // More than 52 payload bytes: the trailer stays where it belongs.
    std::vector<uint8_t> big(80, 0x11);
    // The payload starts at byte 6, so only bytes 6 to 57 (52 bytes) can hold it; the rest of the
    // 80 is cut off.
    const CommandFrame g = wire::BuildFrame(0xBB, 0x06, 0, 0, 0, 0, big.data(), big.size());
    EXPECT_EQ(g[57], 0x11);
    EXPECT_EQ(g[58], 0xFF);
}

TEST(WireFrameTest, RepliesAreToldApartInTheParsersOrder)
{
    using K = wire::ReplyKind;
    struct Case {
        std::vector<uint8_t> head;
        K kind;
    };
    // Within one command byte the third byte can decide the kind: BB 01 gives an error for FF or
    // FD, a reading for 02 and Ignored for 03. An all-zero head is a MeasureKey, but 00 00 01 is
    // Ignored.
    const Case cases[] = {
        {{0x00, 0x00, 0x00}, K::MeasureKey},
        {{0xBB, 0x20, 0x20}, K::MeasureKey},
        {{0xBB, 0x01, 0xFF}, K::BBMeasureError},
        {{0xBB, 0x01, 0xFD}, K::BBMeasureError},
        {{0xBB, 0x01, 0x02}, K::BBReading},
        {{0xBB, 0x01, 0x03}, K::Ignored},
        {{0xBB, 0x06, 0x00}, K::BBNewStandardAck},
        {{0xBB, 0x03, 0x00}, K::BBMemoryBlock},
        {{0xBB, 0x15, 0x00}, K::BBCalibrationResult},
        {{0xBB, 0x12, 0x03}, K::BBDeviceInfo},
        {{0xBB, 0x13, 0x00}, K::Ignored},
        {{0xBC, 0x00, 0x00}, K::BCZeroCal},
        {{0xBC, 0x02, 0x01}, K::BCMeasure},
        {{0xBC, 0x04, 0x00}, K::BCClarityMeasure},
        {{0xBC, 0x19, 0x00}, K::BCReferenceData},
        {{0xBC, 0x20, 0x35}, K::BCCalibrationTable},
        {{0xBC, 0x05, 0x00}, K::Ignored},
        {{0xBD, 0x01, 0x00}, K::BDHazeCal},
        {{0xBD, 0x02, 0x00}, K::BDMeasure},
        {{0xBD, 0x03, 0x00}, K::Ignored},
        {{0x00, 0x00, 0x01}, K::Ignored},
        {{0x12, 0x01, 0x00}, K::Ignored},
    };
    for (const Case& c : cases) {
        // The rest of the frame stays zero, so only the three head bytes differ between cases.
        uint8_t f[60] = {};
        std::copy(c.head.begin(), c.head.end(), f);
        // On a failure the head bytes are printed to show which case went wrong.
        EXPECT_EQ(int(wire::ClassifyReply(f)), int(c.kind)) << int(c.head[0]) << " " << int(c.head[1]);
    }
}

TEST(WireFrameTest, SpectraFromWords)
{
    // Each word is stored low byte first, with word w set to w*100+5: word 0 is the bytes 05 00,
    // and word 1 is 105.
    uint8_t buf[260] = {};
    for (int w = 0; w < 100; ++w) {
        buf[2 * w] = uint8_t((w * 100 + 5) & 0xFF);
        buf[2 * w + 1] = uint8_t((w * 100 + 5) >> 8);
    }
    float full[43];
    // Each value is the start value plus the word divided by 100: word 0 (5) gives 52.05, and word
    // 42 (4205) gives 94.05.
    wire::WordsToSpectrum(buf, 52, full);
    EXPECT_FLOAT_EQ(full[0], 52.05f);
    EXPECT_FLOAT_EQ(full[42], 94.05f);
    float visible[43];
    // Index i stands for 360+10i nm. Only indices 4 to 34 (400 to 700 nm) take words 0 to 30; word
    // 30 (3005) gives 30.05, and indices outside that range stay zero.
    wire::WordsToVisibleSpectrum(buf, visible);
    EXPECT_EQ(visible[3], 0.0f);    // 390 nm
    EXPECT_FLOAT_EQ(visible[4], 0.05f);   // 400 nm = word 0
    EXPECT_FLOAT_EQ(visible[34], 30.05f); // 700 nm = word 30
    EXPECT_EQ(visible[35], 0.0f);   // 710 nm
}

// How the byte stream arrives, and what must come out of it.
TEST(FrameAssemblerTest, FramesComeOutWholeHoweverTheBytesArrive)
{
    const CommandFrame a = wire::BuildFrame(0xBC, 0x02, 0, 0);
    const CommandFrame b = wire::BuildFrame(0xBC, 0x02, 0, 1);
    CommandFrame bad = wire::BuildFrame(0xBD, 0x02);
    // Flipping bits only in the sum byte keeps the frame's shape, so it is handed on whole but
    // with ok false.
    bad[59] ^= 0x33;
    CommandFrame key{};  // the measure key: no trailer at all
    const std::vector<uint8_t> stray = {0xBC, 0x02, 0x00, 0x01, 0x99};

    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> reads;
        bool expire;  // nothing more arrives afterwards
        std::vector<std::pair<CommandFrame, bool>> frames;
        size_t dropped;
    };
    // ab is 120 bytes, so the 90-byte first read holds all of a and 30 bytes of b.
    const std::vector<uint8_t> ab = cat({bytesOf(a), bytesOf(b)});
    // Expire is needed where bytes would otherwise wait for more input. A bad frame alone is
    // handed on only at expiry, while 25 bytes of a partial frame are counted as dropped.
    const Case cases[] = {
        {"one frame", {bytesOf(a)}, false, {{a, true}}, 0},
        {"split 40 + 20", {{a.begin(), a.begin() + 40}, {a.begin() + 40, a.end()}}, false, {{a, true}}, 0},
        {"two in one read", {ab}, false, {{a, true}, {b, true}}, 0},
        {"one and a half, then the rest", {{ab.begin(), ab.begin() + 90}, {ab.begin() + 90, ab.end()}}, false,
         {{a, true}, {b, true}}, 0},
        {"stray fragment before a frame", {cat({stray, bytesOf(a)})}, false, {{a, true}}, stray.size()},
        {"stray fragment, frame split after it", {stray, {a.begin(), a.begin() + 30}, {a.begin() + 30, a.end()}},
         false, {{a, true}}, stray.size()},
        {"wrong checksum, alone", {bytesOf(bad)}, true, {{bad, false}}, 0},
        {"wrong checksum, then a right frame", {cat({bytesOf(bad), bytesOf(a)})}, false, {{bad, false}, {a, true}}, 0},
        {"measure key", {bytesOf(key)}, true, {{key, false}}, 0},
        {"partial frame left alone", {{a.begin(), a.begin() + 25}}, true, {}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameAssembler fa;
        Collected out;
        for (const auto& r : c.reads)
            fa.Push(r.data(), r.size(), out);
        if (c.expire)
            fa.Expire(out);
        EXPECT_EQ(out.frames, c.frames);
        EXPECT_EQ(out.dropped, c.dropped);
        // Whatever the input, nothing may be left waiting at the end of a case.
        EXPECT_EQ(fa.Pending(), 0u);
    }

    // Byte by byte: every frame whole, nothing dropped.
    FrameAssembler fa;
    Collected out;
    // Three passes over ab, one byte at a time, give six frames; the last one is b.
    for (int rep = 0; rep < 3; ++rep)
        for (uint8_t byte : ab)
            fa.Push(&byte, 1, out);
    ASSERT_EQ(out.frames.size(), 6u);
    EXPECT_EQ(out.frames[5].first, b);
    EXPECT_EQ(out.dropped, 0u);
    // After a partial frame timed out, the next frame is whole again.
    fa.Push(a.data(), 17, out);
    fa.Expire(out);
    fa.Push(b.data(), b.size(), out);
    ASSERT_EQ(out.frames.size(), 7u);
    EXPECT_EQ(out.frames.back().first, b);
}

// Random input in random pieces: every byte is either in a frame handed on
// or counted as dropped, never more than 119 bytes wait, nothing breaks.
TEST(FrameAssemblerTest, RandomInputIsAccountedFor)
{
    // A fixed seed makes every round repeat exactly.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 20; ++round) {
        FrameAssembler fa;
        Collected out;
        size_t total = 0;
        std::vector<uint8_t> chunk;
        for (int i = 0; i < 400; ++i) {
            // Chunks are 0 to 699 bytes long, so some pushes are empty.
            chunk.resize(rng() % 700);
            for (uint8_t& x : chunk)
                x = uint8_t(rng());
            // Now and then a right frame in the noise.
            if (!chunk.empty() && rng() % 4 == 0) {
                const CommandFrame f = wire::BuildFrame(0xBC, uint8_t(rng()));
                // The frame lands at a random place in the noise, so it may arrive in one push or
                // be split across two.
                chunk.insert(chunk.begin() + long(rng() % chunk.size()), f.begin(), f.end());
            }
            total += chunk.size();
            fa.Push(chunk.data(), chunk.size(), out);
            // Fewer than two frames' worth of bytes may be held back at any time.
            ASSERT_LT(fa.Pending(), 120u);
            if (rng() % 10 == 0)
                fa.Expire(out);
        }
        fa.Expire(out);
        // After the final Expire, the bytes in 60-byte frames plus the dropped bytes must add up
        // to every byte that was pushed.
        EXPECT_EQ(out.frames.size() * 60 + out.dropped, total);
        // The assembler's own frame count must match the frames the sink received.
        EXPECT_EQ(fa.GetStats().frames, out.frames.size());
    }
}

TEST(PortDiscoveryTest, TheInstrumentsPortAndNoOther)
{
    // modem has a different vendor id; other has the same ids as ours but a different serial, and
    // ours carries modem's serial in lower case.
    const PortCandidate modem{QStringLiteral("/dev/ttyACM0"), true, 0x1234, 0x5740, QStringLiteral("00000000050C")};
    const PortCandidate plain{QStringLiteral("/dev/ttyS0"), false, 0, 0, QString()};
    const PortCandidate other{QStringLiteral("/dev/ttyACM1"), true, 0x0483, 0x5740, QStringLiteral("99")};
    const PortCandidate ours{QStringLiteral("/dev/ttyACM2"), true, 0x0483, 0x5740, QStringLiteral("00000000050c")};
    EXPECT_EQ(ChooseInstrumentPort({}), QString());
    // A plain port and a port with other ids give no choice at all.
    EXPECT_EQ(ChooseInstrumentPort({modem, plain}), QString());  // the first USB serial device is not it
    EXPECT_EQ(ChooseInstrumentPort({modem, other}), other.location);
    // Among ports with matching ids, ours is chosen over other.
    EXPECT_EQ(ChooseInstrumentPort({modem, other, ours}), ours.location);
}

} // namespace
