#pragma once
// The instrument's memory image: 100 slots of 51,456 bytes, each a standard
// record and 200 sample records of 256 bytes, decoded into measurement
// records.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CSourceColor;

namespace memimage {

constexpr int kRecordSize = 256;
constexpr int kSlotSize = 51456;
constexpr int kSlots = 100;
constexpr int kSamplesPerSlot = 200;

// "ASTM" for 0, "ISO" for 1, "" otherwise.
QString TestStandardText(uint8_t code);

// The layout of the records: spectral for type codes 1281, 1282 and 1286,
// haze values for every other code.
bool UsesSpectralLayout(int modelCode);

// One record at rec (256 bytes). isStandard picks the standard's bytes for
// test mode, test standard and illuminant. The reference spectra are the
// frame's (43 values each); while they are zero (no haze calibration yet) a
// spectral record takes the haze and transmittance stored with it, as a
// record of the haze layout does. A record of the spectral layout without
// a spectrum (a standard written with typed haze values) is read as the haze
// layout reads it: data type 3 with the haze and transmittance stored in it.
std::unique_ptr<CSourceColor> DecodeRecord(const uint8_t* rec, bool isStandard, bool spectral,
                                           const float* refFirst, const float* refSecond);

// Every used standard in slot order, each followed in samples by its used
// samples; a standard's sample count is the number of its used samples.
void DecodeImage(const uint8_t* image, int modelCode, const float* refFirst, const float* refSecond,
                 std::vector<std::unique_ptr<CSourceColor>>& standards,
                 std::vector<std::unique_ptr<CSourceColor>>& samples);

} // namespace memimage
