/*
 * Computes colour indices in two layers: pure functions over plain numbers and spectra return raw
 * values that may be NaN or infinite, and CColor members call them for each geometry (0 SCI, 1
 * SCE, through Result and Spectrum) and store them with non-finite values turned into 0.
 * UndefinedIndices reruns the raw formulas on the record's current values to tell which stored
 * zeros had no value. The density weights are built once, on first use, and shared.
 * CalcIntegratedKS reads the K/S stored by CalcKS, and CalcScx and CalcTcs read the standard's own
 * stored results, so those must be computed first.
 */
#include "Indices.h"

#include "Color.h"
#include "ColorimetryTables.h"
#include "Munsell.h"

#include <algorithm>
#include <cmath>

namespace {

#include "enginedata/IndexTables.inc"

// R457 weights (ISO 2470), 400..510 nm = slots 4..15; every other slot 0.
constexpr float kR457[kSpectrumPoints] = {
    0, 0, 0, 0, 0.213f, 1.430f, 3.885f, 7.364f, 12.295f, 17.609f, 21.345f, 18.933f,
    11.334f, 4.333f, 1.195f, 0.064f,
};

// Chromaticity of the Gardner standards 1..18.
constexpr float kGardnerX[18] = {0.3177f, 0.3233f, 0.3329f, 0.3437f, 0.3558f, 0.3767f,
                                 0.4044f, 0.4207f, 0.4343f, 0.4503f, 0.4842f, 0.5077f,
                                 0.5392f, 0.5646f, 0.5857f, 0.6047f, 0.6290f, 0.6477f};
constexpr float kGardnerY[18] = {0.3303f, 0.3352f, 0.3452f, 0.3644f, 0.3840f, 0.4061f,
                                 0.4352f, 0.4498f, 0.4640f, 0.4760f, 0.4818f, 0.4638f,
                                 0.4458f, 0.4270f, 0.4089f, 0.3921f, 0.3701f, 0.3521f};

// Density weights 10^p * lambda and their sums, made once. Stored by
// wavelength, so that the sums of a spectrum run side by side, in pairs: a
// 14th table of zero weights makes the count even.
constexpr int kDensityLanes = kDensityTables + 1;

// The constructor never writes lane 13 of w, which keeps the zero of its initializer; sum has no
// entry for that lane, since only the 13 real tables get a density.
struct DensityWeights
{
    alignas(16) double w[kSpectrumPoints][kDensityLanes] = {};
    double sum[kDensityTables];

    DensityWeights()
    {
        for (int j = 0; j < kDensityTables; ++j) {
            sum[j] = 0.0;
            for (int i = 0; i < kSpectrumPoints; ++i) {
                // Slot i is the wavelength 360 + 10i nm: slot 0 is 360, slot 42 is 780.
                w[i][j] = std::pow(10.0, double(kDensityLogProducts[j][i])) * (360 + 10 * i);
                sum[j] += w[i][j];
            }
        }
    }
};

const DensityWeights& densityWeights()
{
    // A function-local static: built on the first call, initialised only once even when first
    // calls run concurrently, then shared by every later call.
    static const DensityWeights weights;
    return weights;
}

float finiteOr0(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// K/S without the zero rule.
double ksOf(double R)
{
    const double r = R / 100.0;
    // R is in percent: R = 50 gives r = 0.5 and 0.5^2 / 1 = 0.25; R = 0 divides by 0 and gives
    // infinity.
    return (1.0 - r) * (1.0 - r) / (2.0 * r);
}

bool isC(int ill) { return ill == IllC; }
bool isD65(int ill) { return ill == IllD65; }

} // namespace

// --- whiteness, tint and yellowness ---------------------------------------------

float YellownessE313_73Raw(float Y, float Z)
{
    return float(100.0 * (1.0 - 0.847 * double(Z) / double(Y)));
}

float YellownessD1925Raw(float X, float Y, float Z)
{
    return float(100.0 * (1.28 * double(X) - 1.06 * double(Z)) / double(Y));
}

WhitenessValues WhitenessIndices(const WhitenessInput& in)
{
    WhitenessValues v;
    const bool two = in.observer == Observer2;
    const float x = in.x, y = in.y, X = in.X, Y = in.Y, Z = in.Z;

    // CIE whiteness and tint exist only under D65; for any other illuminant they keep their
    // default 0.
    if (isD65(in.illuminant)) {
        const float xn = two ? 0.3127f : 0.3138f;
        const float yn = two ? 0.3290f : 0.3310f;
        v.wiCie = Y + 800.0f * (xn - x) + 1700.0f * (yn - y);
        v.tintCie = two ? 1000.0f * (0.3127f - x) - 650.0f * (0.329f - y)
                        : 900.0f * (0.3138f - x) - 650.0f * (0.331f - y);
    }

    // ASTM E313-10 white points: C, D50, D65.
    float xn = 0, yn = 0;
    // False for every illuminant but C, D50 and D65, which leaves the E313-10 values, AATCC and YI
    // E313-10 at 0.
    bool e313 = true;
    switch (in.illuminant) {
    case IllC:
        xn = two ? 0.3101f : 0.3104f;
        yn = two ? 0.3161f : 0.3191f;
        break;
    case IllD50:
        xn = two ? 0.3457f : 0.3477f;
        yn = two ? 0.3585f : 0.3595f;
        break;
    case IllD65:
        xn = two ? 0.3127f : 0.3138f;
        yn = two ? 0.3290f : 0.3310f;
        break;
    default:
        e313 = false;
    }
    if (e313) {
        v.wiE313_10 = Y + 800.0f * (xn - x) + 1700.0f * (yn - y);
        v.tintE313 = (two ? 1000.0f : 900.0f) * (xn - x) - 650.0f * (yn - y);
        // AATCC takes the E313-10 whiteness under C and D65 only; under D50 it stays 0.
        if (isC(in.illuminant) || isD65(in.illuminant))
            v.wiAatcc = v.wiE313_10;
    }
    // Y = 0 is skipped before dividing; finiteOr0 still catches a quotient that overflows.
    if ((isC(in.illuminant) || isD65(in.illuminant)) && Y != 0.0f) {
        float cx, cz;
        if (isC(in.illuminant)) {
            cx = two ? 1.2769f : 1.2871f;
            cz = two ? 1.0592f : 1.0781f;
        } else {
            cx = two ? 1.2985f : 1.3013f;
            cz = two ? 1.1335f : 1.1498f;
        }
        v.yiE313_10 = finiteOr0(100.0f * (cx * X - cz * Z) / Y);
    }

    v.wiE313_73 = 3.388f * Z - 3.0f * Y;
    v.yiE313_73 = finiteOr0(YellownessE313_73Raw(Y, Z));
    v.yiD1925 = finiteOr0(YellownessD1925Raw(X, Y, Z));
    v.wiGanz = Y - 1868.322f * x - 3695.69f * y + 1809.441f;
    v.tintGanz = -1001.223f * x + 748.366f * y + 68.261f;
    v.wiHunter = in.hunterL - 3.0f * in.hunterB;
    // A reference white Z of 0 gives 0 instead of a division by 0.
    v.wiTaube = in.Zn != 0.0f ? 400.0f * Z / in.Zn - 3.0f * Y : 0.0f;
    v.wiBerger = two ? Y + 3.44f * Z - 3.895f * X : Y + 3.448f * Z - 3.904f * X;
    return v;
}

// --- single-number scales ------------------------------------------------------------

float WeightedBrightnessOf(const float* R)
{
    float s = 0.0f;
    // Slots outside 400..510 nm have weight 0, so only slots 4..15 add to the sum.
    for (int i = 0; i < kSpectrumPoints; ++i)
        s += R[i] * kR457[i];
    return s;
}

float PtCoRaw(float t)
{
    if (!std::isfinite(t))
        return NAN;
    // t^3 and t^4 formed in single precision, left to right; every term in
    // double.
    const float t3 = t * t * t, t4 = t * t * t * t;
    const double td = t;
    double p = 0.000120819 * t4 - 0.009039137 * t3 + 0.306239642 * td * td + 19.15703762 * td
               - 3.941705557;
    if (std::isnan(p))   // t^4 and t^3 overflowed: the quartic term wins
        p = 500.0;
    // t = 0 gives p = -3.94, clamped to 0; an infinite p clamps to 500.
    return float(std::clamp(p, 0.0, 500.0));
}

float SayboltOf(float L, float a, float b)
{
    const double dl = 101.31 - L, da = 0.55 - a, db = 0.83 - b;
    const double d = std::sqrt(dl * dl + da * da + db * db);
    // The distance d of the Lab point from (101.31, 0.55, 0.83) sets the value: d = 10 gives 44.5
    // / (1 - 2.55) + 51.1 = 22.4; d = 100 gives about -29.8, clamped to -16; d = 10^2.55 divides
    // by 0 and the infinity is clamped.
    const double s = 44.5 / (std::log10(d) - 2.55) + 51.1;
    // Only a NaN L, a or b gets here; the result becomes 0.
    if (std::isnan(s))
        return 0.0f;
    return float(std::clamp(s, -16.0, 30.0));
}

float AstmD1500Raw(float X, float Y, float Z)
{
    // An X, Y or Z of 0 makes its -log10 term +infinity, clamped to 8; a negative one gives NaN.
    const double v = 0.25 + 0.8695 * (-std::log10(X / 98.072) - std::log10(Y / 100.0)
                                      - std::log10(Z / 118.225));
    if (std::isnan(v))
        return NAN;
    return float(std::clamp(v, 0.0, 8.0));
}

GardnerValue GardnerOf(float x, float y)
{
    GardnerValue g;
    // The negated test also sends a NaN x to step 0, fraction 0.
    if (!(x >= kGardnerX[0]))
        return g;
    if (x >= kGardnerX[17]) {
        g.step = 18;
        return g;
    }
    int i = 0;
    // Ends by i = 16 at the latest, since x < kGardnerX[17] here.
    while (!(x < kGardnerX[i + 1]))
        ++i;
    const float dx = kGardnerX[i + 1] - kGardnerX[i], dy = kGardnerY[i + 1] - kGardnerY[i];
    g.step = i + 1;
    // Projection of the point onto the segment from standard i+1 to standard i+2, divided by its
    // squared length: 0 at the first, 1 at the second; y can push it outside 0..1.
    g.fraction = (dx * (x - kGardnerX[i]) + dy * (y - kGardnerY[i])) / (dx * dx + dy * dy);
    return g;
}

// --- spectra ------------------------------------------------------------------------------

void DensitiesRaw(const float* R, double out[kDensityTables])
{
    const DensityWeights& dw = densityWeights();
    // Each table's sum in wavelength order, as a sum of its own.
    alignas(16) double s[kDensityLanes] = {};
    for (int i = 0; i < kSpectrumPoints; ++i) {
        const double r = R[i];
#pragma GCC unroll 14   // kDensityLanes: the sums stay in registers
        for (int j = 0; j < kDensityLanes; ++j)
            s[j] += dw.w[i][j] * r * 0.01;
    }
    // s holds the sums of W*R/100; a table whose band has no light leaves s[j] at 0 and its
    // density at log10 of a division by 0, infinity. Lane 13 is never read.
    for (int j = 0; j < kDensityTables; ++j)
        out[j] = std::log10(dw.sum[j] / s[j]);
}

float KubelkaMunk(float R)
{
    if (R == 0.0f)
        return 0.0f;
    return float(ksOf(R));
}

float KubelkaMunkMax(const float* R)
{
    int m = -1;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        // Strict < keeps the first wavelength of a tie; zero and negative reflectances are never
        // chosen.
        if (R[i] > 0.0f && (m < 0 || R[i] < R[m]))
            m = i;
    }
    return m < 0 ? 0.0f : float(ksOf(R[m]));
}

StrengthValues StrengthsRaw(const float* stdR, const float* smpR)
{
    StrengthValues v;
    double sumStd = 0.0, sumSmp = 0.0;
    int m = -1;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        if (stdR[i] > 0.0f && (m < 0 || stdR[i] < stdR[m]))
            m = i;
        // Only wavelengths nonzero in both spectra enter the sums, while m comes from the standard
        // alone, so the colour strength can fall on a wavelength the sums skip.
        if (stdR[i] != 0.0f && smpR[i] != 0.0f) {
            sumStd += ksOf(stdR[i]);
            sumSmp += ksOf(smpR[i]);
        }
    }
    // Both sums 0, as when no wavelength is nonzero in both spectra, give NaN.
    v.appearance = float(sumSmp / sumStd);
    // A sample reflectance of 0 at m makes the numerator infinite.
    v.color = m < 0 ? NAN : float(ksOf(smpR[m]) / ksOf(stdR[m]));
    return v;
}

float VisibleLightMean(const float* R)
{
    double s = 0.0, w = 0.0;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        s += double(R[i]) * kVisibleLightWeights[i];
        w += kVisibleLightWeights[i];
    }
    return float(s / w);
}

float GlossOf(const float* sci, const float* sce)
{
    // Always the 10° ybar, whatever the record's observer.
    const double (*cmf)[3] = ObserverCmf(Observer10);
    double s = 0.0;
    for (int i = 0; i < kSpectrumPoints; ++i)
        s += (double(sci[i]) - sce[i]) * cmf[i][1];
    const double g = 1.9427 * s;
    return g < 0.0 ? 0.0f : float(g);
}

uint32_t UndefinedIndices(const CColor& c, int g)
{
    const CColorResult& r = g == 0 ? c.m_resSci : c.m_resSce;
    uint32_t mask = 0;
    if (!std::isfinite(YellownessE313_73Raw(r.m_fY, r.m_fZ)))
        mask |= UndefYiE313_73;
    if (!std::isfinite(YellownessD1925Raw(r.m_fX, r.m_fY, r.m_fZ)))
        mask |= UndefYiD1925;
    const CColorResult& sci = c.m_resSci;
    if (!std::isfinite(PtCoRaw(YellownessD1925Raw(sci.m_fX, sci.m_fY, sci.m_fZ))))
        mask |= UndefPtCo;
    if (!std::isfinite(AstmD1500Raw(sci.m_fX, sci.m_fY, sci.m_fZ)))
        mask |= UndefAstmD1500;
    if (!std::isfinite(MunsellValue(r.m_fY)) || !std::isfinite(r.m_fx) || !std::isfinite(r.m_fy))
        mask |= UndefMunsell;
    double d[kDensityTables];
    DensitiesRaw(c.Spectrum(g), d);
    // Table j sets bit 8 + j: table 12 is bit 20.
    for (int j = 0; j < kDensityTables; ++j) {
        if (!std::isfinite(d[j]))
            mask |= UndefDensityFirst << j;
    }
    // Without a standard the strength bits stay clear.
    if (const CColor* std = c.GetStandard()) {
        const StrengthValues s = StrengthsRaw(std->Spectrum(g), c.Spectrum(g));
        if (!std::isfinite(s.appearance))
            mask |= UndefAppearanceStrength;
        if (!std::isfinite(s.color))
            mask |= UndefColorStrength;
    }
    return mask;
}

// --- the record's members ---------------------------------------------------------------

void CColor::CalcWhitenessYellowness()
{
    // Both geometries share the record's observer and illuminant; only the block's own X, Y, Z,
    // chromaticity and Hunter values differ.
    for (int g = 0; g < 2; ++g) {
        CColorResult& r = Result(g);
        WhitenessInput in;
        in.X = r.m_fX;
        in.Y = r.m_fY;
        in.Z = r.m_fZ;
        in.x = r.m_fx;
        in.y = r.m_fy;
        in.hunterL = r.m_fLHunter;
        in.hunterB = r.m_fbHunter;
        in.Zn = g_fWhiteZ;
        in.observer = m_nObserver;
        in.illuminant = m_nIlluminant;
        const WhitenessValues v = WhitenessIndices(in);
        r.m_fTintCie = v.tintCie;
        r.m_fTintE313 = v.tintE313;
        r.m_fTintGanz = v.tintGanz;
        r.m_fWiCie = v.wiCie;
        r.m_fWiGanz = v.wiGanz;
        r.m_fWiHunter = v.wiHunter;
        r.m_fWiTaube = v.wiTaube;
        r.m_fWiBerger = v.wiBerger;
        r.m_fWiAatcc = v.wiAatcc;
        r.m_fWiE313_73 = v.wiE313_73;
        r.m_fWiE313_10 = v.wiE313_10;
        r.m_fYiE313_73 = v.yiE313_73;
        r.m_fYiE313_10 = v.yiE313_10;
        r.m_fYiD1925 = v.yiD1925;
    }
}

float CColor::WeightedBrightness(const float* pSpectrum)
{
    return WeightedBrightnessOf(pSpectrum);
}

void CColor::CalcIsoBrightness()
{
    m_resSci.m_fIsoBrightness = 0.01f * WeightedBrightness(m_fSci);
    m_resSce.m_fIsoBrightness = 0.01f * WeightedBrightness(m_fSce);
}

void CColor::CalcPtCo(float fYiD1925)
{
    // The same value goes into both result blocks; the YI the caller passes decides it.
    m_resSci.m_fPtCo = m_resSce.m_fPtCo = finiteOr0(PtCoRaw(fYiD1925));
}

void CColor::CalcSaybolt(float fL, float fA, float fB)
{
    m_resSci.m_fSaybolt = m_resSce.m_fSaybolt = SayboltOf(fL, fA, fB);
}

void CColor::CalcAstmD1500(float fX, float fY, float fZ)
{
    m_resSci.m_fAstmD1500 = m_resSce.m_fAstmD1500 = finiteOr0(AstmD1500Raw(fX, fY, fZ));
}

void CColor::CalcGardner(float fx, float fy, int nGeometry)
{
    const GardnerValue v = GardnerOf(fx, fy);
    // Only the block of nGeometry is written; the other keeps its Gardner values.
    CColorResult& r = Result(nGeometry);
    r.m_nGardnerStep = v.step;
    r.m_fGardnerFrac = v.fraction;
}

void CColor::CalcDensity()
{
    for (int g = 0; g < 2; ++g) {
        double d[kDensityTables];
        DensitiesRaw(Spectrum(g), d);
        CColorResult& r = Result(g);
        for (int j = 0; j < kDensityTables; ++j)
            r.m_fDensity[j] = finiteOr0(float(d[j]));
    }
}

void CColor::CalcKS(const float* pSpectrum, int nGeometry)
{
    CColorResult& r = Result(nGeometry);
    for (int i = 0; i < kSpectrumPoints; ++i)
        r.m_fKS[i] = finiteOr0(KubelkaMunk(pSpectrum[i]));
    r.m_fKSMax = finiteOr0(KubelkaMunkMax(pSpectrum));
}

void CColor::CalcIntegratedKS()
{
    // Any observer but the 2° one uses the 10° functions.
    const double (*cmf)[3] = ObserverCmf(m_nObserver == Observer2 ? Observer2 : Observer10);
    for (int g = 0; g < 2; ++g) {
        CColorResult& r = Result(g);
        float s = 0.0f;
        // Weights each stored K/S by xbar + ybar + zbar at its wavelength, rounding to float at
        // every step; it reads m_fKS, so CalcKS must have filled both geometries first.
        for (int i = 0; i < kSpectrumPoints; ++i)
            s = float(s + (cmf[i][0] + cmf[i][1] + cmf[i][2]) * r.m_fKS[i]);
        r.m_fIntegratedKS = s;
    }
}

void CColor::CalcStrength(const float* pStdSpectrum, const float* pSmpSpectrum, int nGeometry)
{
    const StrengthValues v = StrengthsRaw(pStdSpectrum, pSmpSpectrum);
    CColorResult& r = Result(nGeometry);
    r.m_fAppearanceStrength = finiteOr0(v.appearance);
    r.m_fColorStrength = finiteOr0(v.color);
}

void CColor::CalcMeanReflectance()
{
    m_resSci.m_fMeanReflectance = VisibleLightMean(m_fSci);
    m_resSce.m_fMeanReflectance = VisibleLightMean(m_fSce);
}

void CColor::CalcGloss()
{
    // One value from the SCI-minus-SCE difference, stored in both blocks.
    m_resSci.m_fGloss = m_resSce.m_fGloss = GlossOf(m_fSci, m_fSce);
}

void CColor::CalcScx(CColor* pStandard)
{
    for (int g = 0; g < 2; ++g) {
        const CColorResult& r = Result(g);
        // A standard (null pStandard) gets Z - X + 2.8; a sample subtracts the standard's stored
        // value from its own Z - X. A standard with Z - X = 5 gets 7.8, and a sample with Z - X =
        // 6 then gets 6 - 7.8 = -1.8.
        m_fScx[g] = pStandard ? (r.m_fZ - r.m_fX) - pStandard->m_fScx[g] : r.m_fZ - r.m_fX + 2.8f;
    }
}

void CColor::CalcTcs(CColor* pStandard)
{
    for (int g = 0; g < 2; ++g) {
        // A standard gets 1930; a sample adds 100 times its Y difference to the standard's value:
        // Y higher by 0.5 gives 50 + 1930 = 1980.
        m_fTcs[g] = pStandard ? (Result(g).m_fY - pStandard->Result(g).m_fY) * 100.0f + pStandard->m_fTcs[g]
                              : 1930.0f;
    }
}
