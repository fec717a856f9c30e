#pragma once
// Colour indices as pure functions over plain numbers: whiteness, tint and
// yellowness, ISO 2470 brightness, platinum-cobalt, Saybolt, ASTM D1500,
// Gardner, densities, Kubelka-Munk K/S and strengths, visible-light mean
// reflectance and 8° gloss. The CColor members that store them in a record's
// result blocks are in Indices.cpp as well.
//
// Spectra are 43 values in percent, 360..780 nm in 10-nm steps. A formula
// without a finite value (a division by Y = 0, the logarithm of no light) is
// stored as 0 and reported by UndefinedIndices, so that it is shown as "-".

#include <cstdint>

class CColor;

constexpr int kDensityTables = 13;

// --- whiteness, tint and yellowness -------------------------------------------

struct WhitenessInput
{
    float X = 0, Y = 0, Z = 0;      // tristimulus values
    float x = 0, y = 0;             // chromaticity
    float hunterL = 0, hunterB = 0; // Hunter L and b
    float Zn = 0;                   // Z of the reference white
    int observer = 0;               // 1 = 2°, any other value 10°
    int illuminant = 0;             // illuminant code
};

struct WhitenessValues
{
    float tintCie = 0, tintE313 = 0, tintGanz = 0;
    float wiCie = 0, wiGanz = 0, wiHunter = 0, wiTaube = 0, wiBerger = 0, wiAatcc = 0;
    float wiE313_73 = 0, wiE313_10 = 0;
    float yiE313_73 = 0, yiE313_10 = 0, yiD1925 = 0;
};

// Every value; the CIE indices are 0 unless the illuminant is D65, the E313-10
// ones unless it is C, D50 or D65 (AATCC and YI E313-10: C or D65).
WhitenessValues WhitenessIndices(const WhitenessInput& in);

// The two yellowness indices that divide by Y, not made finite (NaN or
// infinite for Y = 0).
float YellownessE313_73Raw(float Y, float Z);
float YellownessD1925Raw(float X, float Y, float Z);

// --- single-number scales --------------------------------------------------------

// Sum of R * w with the R457 weights (single-precision running sum).
float WeightedBrightnessOf(const float* R);
// Pt-Co (Hazen, APHA) from YI(D1925), limited to 0..500. NaN when t is not
// finite.
float PtCoRaw(float yiD1925);
// Saybolt colour from L*, a*, b*, limited to -16..30.
float SayboltOf(float L, float a, float b);
// ASTM D1500 colour from X, Y, Z, limited to 0..8; NaN for negative values.
float AstmD1500Raw(float X, float Y, float Z);

struct GardnerValue
{
    int step = 0;
    float fraction = 0;
};
// Gardner colour: step 0 below the first standard, 18 from the last one on,
// otherwise the segment and the projection onto it.
GardnerValue GardnerOf(float x, float y);

// --- spectra --------------------------------------------------------------------

// Densities of the 13 tables (visual, status A, T, M, E) of one spectrum,
// log10(sum W / sum W*R/100), W = 10^p * lambda. Not made finite (no light in
// a table's band gives infinity).
void DensitiesRaw(const float* R, double out[kDensityTables]);

// K/S = (1 - R/100)^2 / (2 R/100); 0 for R = 0.
float KubelkaMunk(float R);
// The largest K/S of a spectrum: K/S at the smallest positive reflectance (the
// first wavelength holding it); 0 when no reflectance is positive. A
// reflectance of 0 is a wavelength not measured, as in the K/S table.
float KubelkaMunkMax(const float* R);

struct StrengthValues
{
    float appearance = 0;   // sum K/S(sample) / sum K/S(standard)
    float color = 0;        // K/S ratio at the standard's smallest reflectance
};
// Both ratios, not made finite. Wavelengths where either spectrum is 0 (not
// measured) are left out; the colour strength is taken at the first
// wavelength of the standard's smallest positive reflectance.
StrengthValues StrengthsRaw(const float* stdR, const float* smpR);

// Sum R*w / sum w with the ISO 9050 D65 * V(lambda) weights.
float VisibleLightMean(const float* R);
// 1.9427 * sum (Rsci - Rsce) * ybar10, at least 0.
float GlossOf(const float* sci, const float* sce);

// --- what is shown as "-" ------------------------------------------------------------

enum UndefinedIndex : uint32_t {
    UndefYiE313_73 = 1u << 0,
    UndefYiD1925 = 1u << 1,
    UndefPtCo = 1u << 2,            // from the SCI YI(D1925)
    UndefAstmD1500 = 1u << 3,       // from the SCI X, Y, Z
    UndefAppearanceStrength = 1u << 4,
    UndefColorStrength = 1u << 5,
    UndefMunsell = 1u << 6,         // no Munsell value (Y below 0) or chromaticity
    UndefDensityFirst = 1u << 8,    // density table j: UndefDensityFirst << j
};
// The values of one geometry of a record (0 SCI, 1 SCE) whose formula has no
// finite value, evaluated from the record's current X, Y, Z and spectra (and
// its standard's for the strengths). Those values are stored as 0.
uint32_t UndefinedIndices(const CColor& c, int nGeometry);
