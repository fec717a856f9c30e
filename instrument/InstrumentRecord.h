#pragma once
// The 256-byte record of a standard as the instrument keeps it, built for
// sending: every byte a writer does not name is 0.

#include "AnsiCodec.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

using InstrumentRecordBytes = std::array<uint8_t, 256>;

namespace instrumentrecord {

constexpr int kUsedFlag = 0;
constexpr int kMode = 2;
constexpr int kName = 4;
constexpr int kNameBytes = 17;       // followed by a 0 byte at 21
constexpr int kConstant = 69;        // 2 in a typed haze standard
constexpr int kTestStandard = 70;
constexpr int kIlluminant = 71;
constexpr int kHaze = 76;
constexpr int kTransmittance = 80;
constexpr int kSpectrum = 84;        // 43 words, hundredths of a percent
constexpr int kTime = 252;

inline void PutInt32(InstrumentRecordBytes& r, int offset, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[size_t(offset + i)] = uint8_t(uint32_t(v) >> (8 * i));
}

inline void PutFloat(InstrumentRecordBytes& r, int offset, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutInt32(r, offset, int32_t(bits));
}

// Used flag 1, the mode byte, the name cut to 17 bytes of the code page on a
// character boundary, the time stamp; everything else 0.
inline InstrumentRecordBytes NewRecord(const QString& name, uint8_t mode, int32_t time)
{
    InstrumentRecordBytes r{};
    r[kUsedFlag] = 1;
    r[kMode] = mode;
    const QByteArray ansi = AnsiEncodeTruncated(name, kNameBytes);
    std::memcpy(r.data() + kName, ansi.constData(), size_t(ansi.size()));
    PutInt32(r, kTime, time);
    return r;
}

// Spectrum 1: 43 words of round(value × 100), kept within 0..65535.
inline void PutSpectrum(InstrumentRecordBytes& r, const float* values43)
{
    for (int i = 0; i < 43; ++i) {
        const double w = std::clamp(std::round(double(values43[i]) * 100.0), 0.0, 65535.0);
        const uint16_t word = std::isnan(w) ? 0 : uint16_t(w);
        r[size_t(kSpectrum + 2 * i)] = uint8_t(word & 0xFF);
        r[size_t(kSpectrum + 2 * i + 1)] = uint8_t(word >> 8);
    }
}

} // namespace instrumentrecord
