#pragma once
// The instrument's 60-byte frames: building requests, finding whole frames in
// the byte stream the port delivers, and telling replies apart.
//
// Layout of every frame, requests and replies alike:
//   0 family (0xBB all types, 0xBC spectral types, 0xBD haze-only types)
//   1 command, 2..5 parameters, 6..57 payload (52 bytes),
//   58 0xFF, 59 the 8-bit sum of bytes 0..58.
// Multi-byte values in payloads are little-endian.
//
// Pure code without Qt: the main window's link half and the tests use it
// byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wire {

constexpr int kFrameSize = 60;
constexpr int kPayloadSize = 52;
constexpr int kPayloadOffset = 6;
constexpr int kTrailerOffset = 58;
constexpr int kSumOffset = 59;

constexpr uint8_t kFamilyBB = 0xBB;
constexpr uint8_t kFamilyBC = 0xBC;
constexpr uint8_t kFamilyBD = 0xBD;

// The records the handshake reads in pieces: a piece of the device
// information (BB 12) or of the calibration table (BC 20) carries 50 bytes
// (reply bytes 5 to 54); the reference data (BC 19) comes in four blocks.
constexpr int kInfoPieceSize = 50;
constexpr int kDeviceInfoPieces = 4;
constexpr int kCalibrationPieces = 54;
constexpr int kReferenceBlocks = 4;

} // namespace wire

// One frame as it travels.
using CommandFrame = std::array<uint8_t, wire::kFrameSize>;

namespace wire {

// The 8-bit sum of bytes 0..58.
uint8_t FrameSum(const uint8_t* frame);
// Byte 58 is 0xFF and byte 59 the sum.
bool HasValidTrailer(const uint8_t* frame);

// A request: parameters and payload as given (missing payload bytes 0), then
// 0xFF and the sum. At most 52 payload bytes are taken.
CommandFrame BuildFrame(uint8_t family, uint8_t command, uint8_t p1 = 0, uint8_t p2 = 0,
                        uint8_t p3 = 0, uint8_t p4 = 0, const uint8_t* payload = nullptr,
                        size_t payloadSize = 0);

// BB 12: one piece (0 to 3) of the device information. The handshake asks
// for them, and so does the request line to put itself back in step.
CommandFrame DeviceInfoRequest(int piece);

// Little-endian reads at a byte offset of a frame or block buffer.
inline int32_t ReadInt32(const uint8_t* bytes, int offset)
{
    uint32_t v = uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8
                 | uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
    return int32_t(v);
}
inline uint16_t ReadWord(const uint8_t* bytes, int wordIndex)
{
    return uint16_t(bytes[2 * wordIndex] | bytes[2 * wordIndex + 1] << 8);
}

// What a reply is, in the order the parser tests it.
enum class ReplyKind {
    Ignored,
    MeasureKey,          // 00 00 00 or BB 20 20: the instrument's measure key
    BBMeasureError,      // BB 01 with b2 FF / FE / FD
    BBReading,           // BB 01 with b2 0, 1 or 2
    BBNewStandardAck,    // BB 06
    BBMemoryBlock,       // BB 03
    BBCalibrationResult, // BB 10, BB 11, BB 15
    BBDeviceInfo,        // BB 12
    BCZeroCal,           // BC 00
    BCHazeCal,           // BC 01
    BCMeasure,           // BC 02
    BCClarityCal,        // BC 03
    BCClarityMeasure,    // BC 04
    BCReferenceData,     // BC 19
    BCCalibrationTable,  // BC 20
    BDZeroCal,           // BD 00
    BDHazeCal,           // BD 01
    BDMeasure,           // BD 02
};
ReplyKind ClassifyReply(const uint8_t* frame);

// Spectrum of 43 values from the 16-bit words of a block buffer, in
// hundredths of a percent, starting at a word index.
void WordsToSpectrum(const uint8_t* blockBuffer, int firstWord, float* out43);
// The calibration-spectrum rule: 0 at 360..390 nm, words 0..30 at 400..700
// nm, 0 at 710..780 nm.
void WordsToVisibleSpectrum(const uint8_t* blockBuffer, float* out43);

// Reassembles 60-byte frames from the bytes the port delivers, in whatever
// pieces they come (a frame split over reads, several frames in one read).
//
// A frame whose trailer is right is taken at once. Where the bytes at hand do
// not start with a right trailer, the trailer is used to find the boundary
// again: a right frame starting within the next 60 bytes means the bytes
// before it were a stray fragment, which is dropped. Otherwise the 60 bytes
// are a whole frame with a wrong trailer (the instrument's measure-key frame
// carries none): it is handed on as such once 120 bytes are at hand, or when
// the caller reports that nothing more came (Expire). Expire also drops a
// partial frame. No allocation: a fixed buffer.
class FrameAssembler
{
public:
    struct Stats {
        uint64_t frames = 0;          // frames handed on
        uint64_t badTrailers = 0;     // of these, with a wrong trailer
        uint64_t droppedBytes = 0;    // stray or partial bytes dropped
        uint64_t droppedPieces = 0;   // how many times bytes were dropped
    };
    // What the assembler reports; frames are valid only during the call.
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void OnFrame(const uint8_t* frame, bool trailerOk) = 0;
        virtual void OnDropped(size_t count, bool partial) { (void)count; (void)partial; }
    };

    // Takes the bytes; hands on every frame that is complete. Answers
    // whether bytes remain waiting (the caller then starts its partial-frame
    // timer, long enough for a pause of the line within a frame (200 ms),
    // and calls Expire when it runs out).
    bool Push(const uint8_t* data, size_t size, Sink& sink);
    // Nothing more came: a waiting whole frame is handed on, a partial one
    // dropped.
    void Expire(Sink& sink);
    size_t Pending() const { return m_len - m_pos; }
    void Reset() { m_pos = m_len = 0; }
    const Stats& GetStats() const { return m_stats; }

private:
    void process(Sink& sink, bool expired);
    void hand(Sink& sink, bool ok);
    void drop(Sink& sink, size_t count, bool partial);

    static constexpr size_t kCapacity = 4096;
    uint8_t m_buf[kCapacity];
    size_t m_pos = 0;
    size_t m_len = 0;
    Stats m_stats;
};

} // namespace wire
