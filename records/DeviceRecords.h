#pragma once
// The instrument's device information and calibration parameters, and the
// block in which one fitting table is sent to the instrument.
//
// All three are byte images of what travels over the link, little-endian and
// without padding: every field sits at its natural alignment, and the
// static_asserts below pin each offset and size, so a record can be filled or
// sent with a plain memcpy.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the instrument records are little-endian byte images");

constexpr int kFitTablePoints = 20;

// Instrument type codes (DeviceInfoRecord::m_nTypeCode).
constexpr int kModelSpectral1 = 0x501;   // 1281
constexpr int kModelSpectral2 = 0x502;   // 1282
constexpr int kModelHazeFirst = 0x503;   // 1283..1285: haze-only types
constexpr int kModelHazeLast = 0x505;
constexpr int kModelSpectral3 = 0x506;   // 1286

// 168 bytes, copied whole from the handshake reply.
struct DeviceInfoRecord
{
    uint8_t m_reserved0[2];
    uint16_t m_nTypeCode;          // instrument type code
    uint8_t m_reserved1[30];
    char m_szModel[30];            // ANSI, NUL-terminated
    char m_szSerial[90];           // ANSI, NUL-terminated
    uint8_t m_bHideModelRow;       // non-zero hides the model row of the information dialog
    uint8_t m_reserved2;
    uint8_t m_bNeutralBranding;    // brand flag
    uint8_t m_reserved3[11];
};

// The correction coefficients come in pairs: [0] for the ASTM test standard,
// [1] for ISO. The block holds the instrument's other calibration data in the
// bytes between the named fields; they are kept as sent.
struct CalibrationParameterBlock
{
    uint8_t m_reserved0[28];
    float m_fA4[2];                // quartic term
    uint8_t m_reserved1[156];
    float m_fA3[2];                // cubic term
    uint8_t m_reserved2[156];
    float m_fA2[2];                // square term
    uint8_t m_reserved3[156];
    float m_fA1[2];                // linear term
    uint8_t m_reserved4[156];
    float m_fA0[2];                // constant
    uint8_t m_reserved5[156];
    float m_fHazeMeasured[kFitTablePoints];
    uint8_t m_reserved6[84];
    float m_fK[2];                 // slope of the line
    uint8_t m_reserved7[156];
    float m_fB[2];                 // intercept of the line
    uint8_t m_reserved8[156];
    float m_fTransMeasured[kFitTablePoints];
    uint8_t m_reserved9[84];
    float m_fTransTarget[kFitTablePoints];
    uint8_t m_reserved10[84];
    float m_fClarityMeasured[kFitTablePoints];
    uint8_t m_reserved11[84];
    float m_fClarityTarget[kFitTablePoints];
    uint8_t m_reserved12[84];
    int32_t m_nClarityCount;
    int32_t m_nClaritySet;
    uint8_t m_reserved13[156];
    float m_fHazeTarget[kFitTablePoints];
    uint8_t m_reserved14[248];
    float m_fClarityLargest;
    uint8_t m_reserved15[136];
    int32_t m_nHazeCount;
    int32_t m_nTransCount;
    int32_t m_nHazeSet;            // 1: the haze table is set
    int32_t m_nTransSet;           // 1: the total transmittance table is set
    float m_fHazeLargest;
    float m_fTransLargest;
};

// One fitting table as sent to the instrument: 200 bytes.
struct FitTableBlock
{
    int32_t m_nCount;              // 0..20
    float m_fMeasured[kFitTablePoints];
    float m_fTarget[kFitTablePoints];
    float m_fLargest;              // largest of 0 and measured[0..n-1]
    uint8_t m_zero[32];
};

// The block for n points (n is limited to 0..20); unused points and the tail
// are zero. The largest measured value starts at 0, so a table of negative
// values only carries 0.
inline FitTableBlock MakeFitTableBlock(int n, const float* pMeasured, const float* pTarget)
{
    FitTableBlock block{};
    n = n < 0 ? 0 : (n > kFitTablePoints ? kFitTablePoints : n);
    block.m_nCount = n;
    for (int i = 0; i < n; ++i) {
        block.m_fMeasured[i] = pMeasured[i];
        block.m_fTarget[i] = pTarget[i];
        if (pMeasured[i] > block.m_fLargest)
            block.m_fLargest = pMeasured[i];
    }
    return block;
}

// A fitting table inside the calibration block, by reference.
struct FitTableRef
{
    float* m_pMeasured;
    float* m_pTarget;
    int32_t* m_pCount;
    int32_t* m_pSet;
    float* m_pLargest;
};
enum FitTableKind { FitTableHaze = 0, FitTableTrans = 1, FitTableClarity = 2 };
inline FitTableRef GetFitTable(CalibrationParameterBlock& b, FitTableKind kind)
{
    switch (kind) {
    case FitTableTrans:
        return {b.m_fTransMeasured, b.m_fTransTarget, &b.m_nTransCount, &b.m_nTransSet, &b.m_fTransLargest};
    case FitTableClarity:
        return {b.m_fClarityMeasured, b.m_fClarityTarget, &b.m_nClarityCount, &b.m_nClaritySet,
                &b.m_fClarityLargest};
    case FitTableHaze:
    default:
        return {b.m_fHazeMeasured, b.m_fHazeTarget, &b.m_nHazeCount, &b.m_nHazeSet, &b.m_fHazeLargest};
    }
}

// --- layout checks -----------------------------------------------------------

static_assert(std::is_standard_layout_v<DeviceInfoRecord> && std::is_trivially_copyable_v<DeviceInfoRecord>);
static_assert(sizeof(DeviceInfoRecord) == 168);
static_assert(offsetof(DeviceInfoRecord, m_nTypeCode) == 2);
static_assert(offsetof(DeviceInfoRecord, m_szModel) == 34);
static_assert(offsetof(DeviceInfoRecord, m_szSerial) == 64);
static_assert(offsetof(DeviceInfoRecord, m_bHideModelRow) == 154);
static_assert(offsetof(DeviceInfoRecord, m_bNeutralBranding) == 156);

static_assert(std::is_standard_layout_v<CalibrationParameterBlock> && std::is_trivially_copyable_v<CalibrationParameterBlock>);
static_assert(sizeof(CalibrationParameterBlock) == 2652);
static_assert(offsetof(CalibrationParameterBlock, m_fA4) == 28);
static_assert(offsetof(CalibrationParameterBlock, m_fA3) == 192);
static_assert(offsetof(CalibrationParameterBlock, m_fA2) == 356);
static_assert(offsetof(CalibrationParameterBlock, m_fA1) == 520);
static_assert(offsetof(CalibrationParameterBlock, m_fA0) == 684);
static_assert(offsetof(CalibrationParameterBlock, m_fK) == 1012);
static_assert(offsetof(CalibrationParameterBlock, m_fB) == 1176);
static_assert(offsetof(CalibrationParameterBlock, m_fHazeMeasured) == 848);
static_assert(offsetof(CalibrationParameterBlock, m_fHazeTarget) == 2160);
static_assert(offsetof(CalibrationParameterBlock, m_nHazeCount) == 2628);
static_assert(offsetof(CalibrationParameterBlock, m_nHazeSet) == 2636);
static_assert(offsetof(CalibrationParameterBlock, m_fHazeLargest) == 2644);
static_assert(offsetof(CalibrationParameterBlock, m_fTransMeasured) == 1340);
static_assert(offsetof(CalibrationParameterBlock, m_fTransTarget) == 1504);
static_assert(offsetof(CalibrationParameterBlock, m_nTransCount) == 2632);
static_assert(offsetof(CalibrationParameterBlock, m_nTransSet) == 2640);
static_assert(offsetof(CalibrationParameterBlock, m_fTransLargest) == 2648);
static_assert(offsetof(CalibrationParameterBlock, m_fClarityMeasured) == 1668);
static_assert(offsetof(CalibrationParameterBlock, m_fClarityTarget) == 1832);
static_assert(offsetof(CalibrationParameterBlock, m_nClarityCount) == 1996);
static_assert(offsetof(CalibrationParameterBlock, m_nClaritySet) == 2000);
static_assert(offsetof(CalibrationParameterBlock, m_fClarityLargest) == 2488);

static_assert(std::is_standard_layout_v<FitTableBlock> && std::is_trivially_copyable_v<FitTableBlock>);
static_assert(sizeof(FitTableBlock) == 200);
static_assert(offsetof(FitTableBlock, m_fMeasured) == 4);
static_assert(offsetof(FitTableBlock, m_fTarget) == 84);
static_assert(offsetof(FitTableBlock, m_fLargest) == 164);
static_assert(offsetof(FitTableBlock, m_zero) == 168);
