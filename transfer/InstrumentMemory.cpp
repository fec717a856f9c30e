#include "InstrumentMemory.h"

#include "AnsiCodec.h"
#include "Haze.h"
#include "SourceColor.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace memimage {

namespace {

int32_t int32At(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

float floatAt(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The name field: at most 17 bytes before a NUL.
QString nameAt(const uint8_t* rec)
{
    const char* p = reinterpret_cast<const char*>(rec + 4);
    return AnsiDecode(QByteArray(p, qsizetype(strnlen(p, 17))));
}

} // namespace

QString TestStandardText(uint8_t code)
{
    if (code == 0)
        return QStringLiteral("ASTM");
    if (code == 1)
        return QStringLiteral("ISO");
    return {};
}

bool UsesSpectralLayout(int modelCode)
{
    return modelCode == 1281 || modelCode == 1282 || modelCode == 1286;
}

std::unique_ptr<CSourceColor> DecodeRecord(const uint8_t* rec, bool isStandard, bool spectral,
                                           const float* refFirst, const float* refSecond)
{
    const int testMode = isStandard ? 0 : int(int8_t(rec[2]));
    const uint8_t standardCode = rec[isStandard ? 70 : 62];
    const uint8_t illuminant = rec[isStandard ? 71 : 63];
    // A standard written with its haze and transmittance typed in carries no
    // spectrum (its spectral words, bytes 84 to 247, are all 0; the count
    // field after them is not part of it): it is read as the haze layout
    // reads a record, whatever the instrument's type.
    const bool withSpectrum = spectral && std::any_of(rec + 84, rec + 248, [](uint8_t b) { return b != 0; });
    float first[43] = {}, second[43] = {};
    if (withSpectrum) {
        // Two runs of 43 words from bytes 84 and 166 (they overlap).
        for (int i = 0; i < 43; ++i) {
            first[i] = float(uint16_t(rec[84 + 2 * i] | rec[85 + 2 * i] << 8)) / 100.0f;
            second[i] = float(uint16_t(rec[166 + 2 * i] | rec[167 + 2 * i] << 8)) / 100.0f;
        }
    } else {
        first[0] = 100.0f;
        second[0] = 1.0f;
    }
    // A record that names its test standard has its haze computed from its
    // spectra under that standard, so that its label and values agree.
    std::optional<HazeStandardScope> ownStandard;
    if (standardCode <= 1)
        ownStandard.emplace(standardCode);
    auto record = std::make_unique<CSourceColor>(testMode, first, second, refFirst, refSecond,
                                                 int32At(rec + 252), nameAt(rec));
    ownStandard.reset();
    record->m_bHaze = 1;
    record->m_strTestStandard = TestStandardText(standardCode);
    // Without reference spectra the spectra give no haze: the record shows
    // the values the instrument stored with it.
    const bool noReference = std::all_of(refFirst, refFirst + 43, [](float v) { return v == 0.0f; });
    if (!withSpectrum || noReference) {
        if (!withSpectrum)
            record->m_dataType = DataTypeHaze;
        const double v = floatAt(rec + 76);
        const float t = floatAt(rec + 80);
        if (illuminant == 0) {
            record->m_fHaze[0] = float(v);
            record->m_fHaze[1] = record->m_fHaze[2] = float(v / 0.98);
        } else {
            record->m_fHaze[0] = float(0.98 * v);
            record->m_fHaze[1] = record->m_fHaze[2] = float(v);
        }
        record->m_fTotalTrans[0] = record->m_fTotalTrans[1] = record->m_fTotalTrans[2] = t;
    }
    return record;
}

void DecodeImage(const uint8_t* image, int modelCode, const float* refFirst, const float* refSecond,
                 std::vector<std::unique_ptr<CSourceColor>>& standards,
                 std::vector<std::unique_ptr<CSourceColor>>& samples)
{
    const bool spectral = UsesSpectralLayout(modelCode);
    for (int k = 0; k < kSlots; ++k) {
        const uint8_t* slot = image + size_t(k) * kSlotSize;
        if (slot[0] != 1)
            continue;
        std::unique_ptr<CSourceColor> standard = DecodeRecord(slot, true, spectral, refFirst, refSecond);
        standard->m_nSampleCount = 0;
        for (int j = 0; j < kSamplesPerSlot; ++j) {
            const uint8_t* rec = slot + kRecordSize + size_t(j) * kRecordSize;
            if (rec[0] != 1)
                continue;
            samples.push_back(DecodeRecord(rec, false, spectral, refFirst, refSecond));
            ++standard->m_nSampleCount;
        }
        standards.push_back(std::move(standard));
    }
}

} // namespace memimage
