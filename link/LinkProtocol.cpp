/*
 * Builds and checks 60-byte frames, classifies replies by their family and command bytes, turns
 * little-endian words into spectra, and reassembles frames from a byte stream.
 * FrameAssembler::Push appends bytes to a fixed buffer and runs process. process hands on frames
 * whose trailer is right, drops stray fragments found by scanning for the next right trailer, or
 * hands on a whole frame whose trailer is wrong. Expire runs the same loop with the expired flag,
 * so nothing is left waiting. m_pos marks the first byte not yet taken and m_len the end of the
 * stored bytes.
 */
#include "LinkProtocol.h"

#include <algorithm>

namespace wire {

uint8_t FrameSum(const uint8_t* frame)
{
    unsigned sum = 0;
    // The sum includes the 0xFF at byte 58 and wraps modulo 256, so bytes summing to 0x1FE give
    // 0xFE.
    for (int i = 0; i < kSumOffset; ++i)
        sum += frame[i];
    return uint8_t(sum);
}

bool HasValidTrailer(const uint8_t* frame)
{
    return frame[kTrailerOffset] == 0xFF && frame[kSumOffset] == FrameSum(frame);
}

CommandFrame BuildFrame(uint8_t family, uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3,
                        uint8_t p4, const uint8_t* payload, size_t payloadSize)
{
    CommandFrame f{};
    f[0] = family;
    f[1] = command;
    f[2] = p1;
    f[3] = p2;
    f[4] = p3;
    f[5] = p4;
    if (payload)
        std::memcpy(f.data() + kPayloadOffset, payload, std::min<size_t>(payloadSize, kPayloadSize));
    // The trailer must be set before the sum, because FrameSum includes byte 58.
    f[kTrailerOffset] = 0xFF;
    f[kSumOffset] = FrameSum(f.data());
    return f;
}

CommandFrame DeviceInfoRequest(int piece)
{
    return BuildFrame(kFamilyBB, 0x12, uint8_t(piece));
}

ReplyKind ClassifyReply(const uint8_t* b)
{
    // The measure-key patterns are tested before the family switch; otherwise BB 20 20 would fall
    // to the BB default and come out Ignored.
    if ((b[0] == 0 && b[1] == 0 && b[2] == 0) || (b[0] == 0xBB && b[1] == 0x20 && b[2] == 0x20))
        return ReplyKind::MeasureKey;
    switch (b[0]) {
    case kFamilyBB:
        switch (b[1]) {
        case 0x01:
            if (b[2] == 0xFF || b[2] == 0xFE || b[2] == 0xFD)
                return ReplyKind::BBMeasureError;
            return b[2] <= 2 ? ReplyKind::BBReading : ReplyKind::Ignored;
        case 0x06: return ReplyKind::BBNewStandardAck;
        case 0x03: return ReplyKind::BBMemoryBlock;
        case 0x10:
        case 0x11:
        case 0x15: return ReplyKind::BBCalibrationResult;
        case 0x12: return ReplyKind::BBDeviceInfo;
        default: return ReplyKind::Ignored;
        }
    case kFamilyBC:
        switch (b[1]) {
        case 0x00: return ReplyKind::BCZeroCal;
        case 0x01: return ReplyKind::BCHazeCal;
        case 0x02: return ReplyKind::BCMeasure;
        case 0x03: return ReplyKind::BCClarityCal;
        case 0x04: return ReplyKind::BCClarityMeasure;
        case 0x19: return ReplyKind::BCReferenceData;
        case 0x20: return ReplyKind::BCCalibrationTable;
        default: return ReplyKind::Ignored;
        }
    case kFamilyBD:
        switch (b[1]) {
        case 0x00: return ReplyKind::BDZeroCal;
        case 0x01: return ReplyKind::BDHazeCal;
        case 0x02: return ReplyKind::BDMeasure;
        default: return ReplyKind::Ignored;
        }
    default:
        return ReplyKind::Ignored;
    }
}

void WordsToSpectrum(const uint8_t* blockBuffer, int firstWord, float* out43)
{
    for (int i = 0; i < 43; ++i)
        out43[i] = float(ReadWord(blockBuffer, firstWord + i) * 0.01);
}

void WordsToVisibleSpectrum(const uint8_t* blockBuffer, float* out43)
{
    for (int i = 0; i < 43; ++i)
        out43[i] = (i >= 4 && i <= 34) ? float(ReadWord(blockBuffer, i - 4) * 0.01) : 0.0f;
}

// --- FrameAssembler -----------------------------------------------------------

bool FrameAssembler::Push(const uint8_t* data, size_t size, Sink& sink)
{
    while (size > 0) {
        // The bytes already taken are moved out only when the new bytes would not fit after m_len.
        if (m_pos > 0 && m_len + size > kCapacity) {
            std::memmove(m_buf, m_buf + m_pos, m_len - m_pos);
            m_len -= m_pos;
            m_pos = 0;
        }
        // Only what fits is copied now; the loop copies the rest once processing has taken bytes.
        const size_t n = std::min(size, kCapacity - m_len);
        std::memcpy(m_buf + m_len, data, n);
        m_len += n;
        data += n;
        size -= n;
        process(sink, false);
        // Still full after processing: take the oldest frame as it stands
        // rather than stall (cannot happen with the rules above, which never
        // keep more than 119 bytes).
        if (m_len - m_pos >= kCapacity)
            hand(sink, false);
    }
    // Rewinding to the start once every byte is taken means later pushes seldom need the move.
    if (m_pos == m_len)
        m_pos = m_len = 0;
    return Pending() > 0;
}

void FrameAssembler::Expire(Sink& sink)
{
    process(sink, true);
    // process with expired set takes every byte, so this only rewinds the buffer.
    m_pos = m_len = 0;
}

void FrameAssembler::hand(Sink& sink, bool ok)
{
    ++m_stats.frames;
    if (!ok)
        ++m_stats.badTrailers;
    const size_t at = m_pos;
    // m_pos moves on before OnFrame, so the frame already counts as taken during the call.
    m_pos += kFrameSize;
    sink.OnFrame(m_buf + at, ok);
}

void FrameAssembler::drop(Sink& sink, size_t count, bool partial)
{
    m_stats.droppedBytes += count;
    ++m_stats.droppedPieces;
    m_pos += count;
    sink.OnDropped(count, partial);
}

void FrameAssembler::process(Sink& sink, bool expired)
{
    for (;;) {
        const size_t avail = m_len - m_pos;
        if (avail < size_t(kFrameSize)) {
            if (expired && avail > 0)
                drop(sink, avail, true);
            return;
        }
        const uint8_t* p = m_buf + m_pos;
        if (HasValidTrailer(p)) {
            hand(sink, true);
            continue;
        }
        // Where does the next right frame start, within one frame length?
        const size_t last = std::min<size_t>(kFrameSize, avail - kFrameSize);
        size_t k = 0;
        for (size_t i = 1; i <= last; ++i) {
            if (p[i + kTrailerOffset] == 0xFF && HasValidTrailer(p + i)) {
                k = i;
                break;
            }
        }
        // A right frame at an offset k below 60 means the first k bytes were a fragment.
        if (k > 0 && k < size_t(kFrameSize)) {
            drop(sink, k, false);
            continue;
        }
        // A right frame at exactly 60 means these 60 bytes are a whole frame with a wrong trailer;
        // with 120 bytes and no candidate, or on expiry, it is handed on the same way.
        if (k == size_t(kFrameSize) || avail >= size_t(2 * kFrameSize) || expired) {
            hand(sink, false);
            continue;
        }
        return;  // wait for more bytes
    }
}

} // namespace wire
