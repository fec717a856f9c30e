// Byte layouts of the device information, calibration parameters and
// fitting-table block (sizes and offsets are also checked at compile time).

#include "DeviceRecords.h"
#include "Haze.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies value's bytes to offset in host byte order, the form the records are then copied from.
template <typename T>
void put(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

TEST(DeviceRecords, DeviceInfoFromReplyBytes)
{
    // 0xEE marks every byte not written below, so each string must end at its own zero byte.
    std::vector<uint8_t> bytes(sizeof(DeviceInfoRecord), 0xEE);
    put<uint16_t>(bytes, 2, 0x0504);
    std::memcpy(bytes.data() + 34, "HX-20\0", 6);
    std::memcpy(bytes.data() + 64, "SN0042\0", 7);
    bytes[154] = 1;
    bytes[156] = 0;
    // Filled by a raw copy of the buffer, as from a device reply.
    DeviceInfoRecord info;
    std::memcpy(&info, bytes.data(), sizeof info);
    EXPECT_EQ(info.m_nTypeCode, 0x504);
    EXPECT_STREQ(info.m_szModel, "HX-20");
    EXPECT_STREQ(info.m_szSerial, "SN0042");
    EXPECT_EQ(info.m_bHideModelRow, 1);
    EXPECT_EQ(info.m_bNeutralBranding, 0);
}

TEST(DeviceRecords, CalibrationCoefficientsPerStandard)
{
    std::vector<uint8_t> bytes(sizeof(CalibrationParameterBlock), 0);
    // Byte offset of each term's ASTM coefficient; the ISO one is the next float, 4 bytes on.
    const size_t offsets[7] = {28, 192, 356, 520, 684, 1012, 1176};   // a4 a3 a2 a1 a0 K B
    for (int k = 0; k < 7; ++k) {
        put<float>(bytes, offsets[k], float(k + 1));        // ASTM
        put<float>(bytes, offsets[k] + 4, float(-(k + 1))); // ISO
    }
    // Point count and set flag of the haze fitting table.
    put<int32_t>(bytes, 2628, 3);     // haze table: 3 points, set
    put<int32_t>(bytes, 2636, 1);
    // Index 2 (8 bytes on) of the haze table's measured and target arrays.
    put<float>(bytes, 848 + 8, 70.0f);
    put<float>(bytes, 2160 + 8, 72.0f);
    put<int32_t>(bytes, 2640, 1);     // transmittance table set
    put<int32_t>(bytes, 2000, 1);     // clarity table set
    CalibrationParameterBlock cal;
    std::memcpy(&cal, bytes.data(), sizeof cal);

    // Standard 0 selects the ASTM coefficients and 1 the ISO ones.
    const HazeCorrection astm = HazeCorrectionFor(cal, 0);
    const HazeCorrection iso = HazeCorrectionFor(cal, 1);
    const float gotAstm[7] = {astm.a4, astm.a3, astm.a2, astm.a1, astm.a0, astm.K, astm.B};
    const float gotIso[7] = {iso.a4, iso.a3, iso.a2, iso.a1, iso.a0, iso.K, iso.B};
    for (int k = 0; k < 7; ++k) {
        EXPECT_FLOAT_EQ(gotAstm[k], float(k + 1));
        EXPECT_FLOAT_EQ(gotIso[k], float(-(k + 1)));
    }
    const FitTableRef haze = GetFitTable(cal, FitTableHaze);
    EXPECT_EQ(*haze.m_pCount, 3);
    EXPECT_EQ(*haze.m_pSet, 1);
    EXPECT_FLOAT_EQ(haze.m_pMeasured[2], 70.0f);
    EXPECT_FLOAT_EQ(haze.m_pTarget[2], 72.0f);
    EXPECT_EQ(*GetFitTable(cal, FitTableTrans).m_pSet, 1);
    EXPECT_EQ(*GetFitTable(cal, FitTableClarity).m_pSet, 1);
}

TEST(DeviceRecords, FitTableBlockOfThreePoints)
{
    const float measured[3] = {10.0f, 55.0f, 30.0f};
    const float target[3] = {11.0f, 50.0f, 31.0f};
    const FitTableBlock block = MakeFitTableBlock(3, measured, target);
    uint8_t bytes[sizeof block];
    std::memcpy(bytes, &block, sizeof block);

    // Layout: count at 0, 20 measured floats from 4, 20 targets from 84, the largest value at 164,
    // zeros up to 200 bytes.
    std::vector<uint8_t> expected(200, 0);
    put<int32_t>(expected, 0, 3);
    for (int i = 0; i < 3; ++i) {
        put<float>(expected, 4 + 4 * i, measured[i]);
        put<float>(expected, 84 + 4 * i, target[i]);
    }
    // The largest is taken from the measured values only: 55, although the targets' largest is 50.
    put<float>(expected, 164, 55.0f);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 200), expected);

    // A count of 0 reads no points and leaves the largest at 0.
    const FitTableBlock empty = MakeFitTableBlock(0, measured, target);
    EXPECT_EQ(empty.m_nCount, 0);
    EXPECT_FLOAT_EQ(empty.m_fLargest, 0.0f);

    // The largest value starts at 0: a table of negative values carries 0.
    const float negative[3] = {-4.0f, -1.5f, -9.0f};
    EXPECT_FLOAT_EQ(MakeFitTableBlock(3, negative, target).m_fLargest, 0.0f);
}
