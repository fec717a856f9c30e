#pragma once
// Haze and total transmittance of a transmission measurement (ASTM D1003 /
// ISO 14782 geometry): T1 incident light, T2 light through the specimen, T3
// light scattered by the instrument, T4 light scattered by instrument and
// specimen. CSourceColor::CalcHaze (Haze.cpp) runs the whole computation on a
// record; the pieces below are its steps, pure functions over plain numbers.

class CSourceColor;
struct CalibrationParameterBlock;

// Maps x through a fitting table of n points (1..20): piecewise linear through
// the origin, the points sorted by measured value, and (100, 100). Sorts the
// two arrays in place by measured value. n outside 1..20 returns x unchanged.
// Degenerate tables never give a non-finite result: where a segment has no
// width (a first measured value of 0, or a last one of 100 for x above it)
// the target of the table point is returned; a non-finite x is returned as is.
float InterpolateCurve(float x, int n, float* pMeasured, float* pTarget);
// The sort of InterpolateCurve alone: pairs by measured value, ascending, by
// exchange; n outside 1..20 leaves the arrays as they are.
void SortFitTable(int n, float* pMeasured, float* pTarget);
// Sorts the haze and the total transmittance fitting tables of a block.
void SortFittingTables(CalibrationParameterBlock& block);

// 100 when 99.9 <= v <= 100.1, else 0 when v < 0, else v.
float ClampPercent(float v);
// 100 when 99.9 <= v <= 100.1, else v.
float SnapPercent(float v);

// The instrument's correction coefficients for one test standard.
struct HazeCorrection
{
    float a4 = 0, a3 = 0, a2 = 0, a1 = 0, a0 = 0;
    float K = 0, B = 0;
};
// nStandard 0 ASTM, 1 ISO.
HazeCorrection HazeCorrectionFor(const CalibrationParameterBlock& block, int nStandard);

// The instrument correction, applied when K is not 0: above a haze of 35 the
// line h*K + B, else the quartic.
float CorrectHaze(float h, const HazeCorrection& c);
// The ASTM remap above 40: the raw readings t..100 (t the raw reading that
// the line maps to 40) run linearly onto 40..100. Skipped when K is 0 or
// when t is 100 (the formula would divide by 0).
float RemapAstmHaze(float h, const HazeCorrection& c);

// One illuminant slot (0 A, 1 C, 2 D65) from its four readings: the raw haze
// (T4/T2 - T3/T1) * 100 limited to 0..100, corrected and, under ASTM,
// remapped. No usable light (T2 < 0.01, or T1 = 0) gives 100: for slot A
// after the correction, for C and D65 before it. The result lies in 0..100.
float HazeFromReadings(int nSlot, float T1, float T2, float T3, float T4,
                       const HazeCorrection& c, bool bAstm);
// T2 / T1 * 100, 0 when negative, not finite or when T1 = 0.
float TotalTransFromReadings(float T1, float T2);

// While it lives, the haze computation of records (CSourceColor::CalcHaze)
// works under test standard nStandard (0 ASTM, 1 ISO) instead of the
// document's: for records measured under a standard of their own.
class HazeStandardScope
{
public:
    explicit HazeStandardScope(int nStandard);
    // The standard the record's label names ("ASTM", "ISO"); a record without
    // one leaves the document's in force.
    explicit HazeStandardScope(const CSourceColor& record);
    ~HazeStandardScope();
    HazeStandardScope(const HazeStandardScope&) = delete;
    HazeStandardScope& operator=(const HazeStandardScope&) = delete;

private:
    int m_nSaved;
};
