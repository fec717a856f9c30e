/*
 * Derives a colour record's values from two spectra (SCI and SCE) or from entered X, Y, Z or L*,
 * a*, b*, compares the record with a standard, judges the differences against a norm's tolerances,
 * and stores the name and spectra. The constructors and recompute() share one chain of steps: X,
 * Y, Z, then the chromaticity, then Munsell, L*, a*, b* and the indices built on them, then the
 * reference values. Every conversion reads the reference white in the three globals, so
 * SetWhitePoint() or ReferenceWhite() must run for the record's observer and illuminant before any
 * L*, a*, b* step. RecomputeMemo lets recompute() skip the whole chain when a measured record's
 * inputs are bit for bit unchanged, and compare() recomputes the standard under the record's own
 * observer and illuminant before taking differences.
 */
#include "Color.h"

#include "Archive.h"
#include "ColorimetryConvert.h"
#include "ColorimetryDifference.h"
#include "ColorimetryTables.h"
#include "LightSource.h"
#include "Norm.h"
#include "RecordContext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// The reference white that XyzToLab, LabToXyz, CalcHunterLab and CalcUv read. Every SetWhitePoint,
// SpectrumLab and EnteredLab call overwrites it, so a conversion uses the white of whichever call
// ran last, not that of the record it works on.
float g_fWhiteX = 94.81f;
float g_fWhiteY = 100.0f;
float g_fWhiteZ = 107.32f;

namespace {

// The largest value of both spectra, truncated. Values from a damaged file
// neither win (not numbers) nor overflow the int (beyond its range).
int maxReflectance(const float* sci, const float* sce)
{
    // Starting at minus infinity lets any number win, and a comparison with a NaN is false, so
    // NaNs never replace m. The largest value 102.7 gives 102, and -3.5 gives -3, because the cast
    // truncates toward zero.
    double m = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < kSpectrumPoints; ++i) {
        for (float v : {sci[i], sce[i]})
            if (v > m)
                m = v;
    }
    if (m == -std::numeric_limits<double>::infinity())
        return 0;   // no number at all
    return int(std::clamp(m, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Every value recompute() writes into a record, in one fixed order.
template <class Visit>
void visitRecomputed(CColor& c, Visit&& v)
{
    // takeValues and restoreValues both walk this list, so a field added here is saved and
    // restored in the same place. Each field takes one 32-bit slot whatever its size, a byte
    // included, so each field must fit in four bytes and the total must stay within
    // RecomputeMemo::kValues.
    for (CColorResult* r : {&c.m_resSci, &c.m_resSce}) {
        for (float* f : {&r->m_fX, &r->m_fY, &r->m_fZ, &r->m_fx, &r->m_fy,
                         &r->m_fMunsellV, &r->m_fMunsellC, &r->m_fMunsellHue, &r->m_fMunsellFamily,
                         &r->m_fIsoBrightness, &r->m_fGloss,
                         &r->m_fL, &r->m_fA, &r->m_fB, &r->m_fC, &r->m_fHue,
                         &r->m_fLHunter, &r->m_faHunter, &r->m_fbHunter, &r->m_fu, &r->m_fv,
                         &r->m_fTintCie, &r->m_fTintE313, &r->m_fTintGanz,
                         &r->m_fWiCie, &r->m_fWiGanz, &r->m_fWiHunter, &r->m_fWiTaube, &r->m_fWiBerger,
                         &r->m_fWiAatcc, &r->m_fWiE313_73, &r->m_fWiE313_10,
                         &r->m_fYiE313_73, &r->m_fYiE313_10, &r->m_fYiD1925,
                         &r->m_fPtCo, &r->m_fSaybolt, &r->m_fAstmD1500, &r->m_fGardnerFrac,
                         &r->m_fIntegratedKS})
            v(*f);
        for (float& f : r->m_fDensity)
            v(f);
        for (uint8_t& b : r->m_byRgb)
            v(b);
        v(r->m_nGardnerStep);
    }
    // m_strNearestName is not on the list; recompute() rebuilds it from m_nNearestRef after a
    // restore.
    v(c.m_nNearestRef);
    v(c.m_fNearestDist);
    v(c.m_nSecondRef);
    v(c.m_fSecondDist);
    for (float& f : c.m_fScx)
        v(f);
    for (float& f : c.m_fTcs)
        v(f);
}

} // namespace

// Inputs are kept and compared as raw bits, so a NaN matches the same NaN, and +0 and -0 count as
// different inputs. Each stored value is restored exactly as it was computed.
struct CColor::RecomputeMemo
{
    // Inputs, as bit patterns.
    int observer = 0, illuminant = 0;
    uint32_t spectra[2][kSpectrumPoints] = {};
    uint32_t ks[2][kSpectrumPoints] = {};
    int refCount = 0;
    uint32_t refs[kRefColorCount][3] = {};
    bool hasStandard = false;
    uint32_t standard[6] = {};   // its SCX, TCS and Y, SCI and SCE
    // Outputs, in the order of visitRecomputed.
    static constexpr int kValues = 128;
    uint32_t values[kValues] = {};

    bool matches(const CColor& c) const
    {
        if (c.m_nObserver != observer || c.m_nIlluminant != illuminant)
            return false;
        const RecordContext& ctx = GetRecordContext();
        // Only whether a standard is present is kept, not which one: another standard whose SCX,
        // TCS and Y are bit-equal still matches.
        if (ctx.m_nRefColorCount != refCount || (c.m_pStandard != nullptr) != hasStandard)
            return false;
        for (int g = 0; g < 2; ++g) {
            if (std::memcmp(spectra[g], c.Spectrum(g), sizeof spectra[g]) != 0
                || std::memcmp(ks[g], c.Result(g).m_fKS, sizeof ks[g]) != 0)
                return false;
        }
        // All kRefColorCount entries are compared, not just the first refCount, so a change in an
        // unused entry also forces a full recompute.
        for (int i = 0; i < kRefColorCount; ++i) {
            const RefColorEntry& e = ctx.m_arrRefColors[i];
            if (std::bit_cast<uint32_t>(e.m_fL) != refs[i][0] || std::bit_cast<uint32_t>(e.m_fA) != refs[i][1]
                || std::bit_cast<uint32_t>(e.m_fB) != refs[i][2])
                return false;
        }
        if (hasStandard) {
            uint32_t now[6];
            standardInputs(c, now);
            if (std::memcmp(now, standard, sizeof now) != 0)
                return false;
        }
        return true;
    }

    void takeInputs(const CColor& c)
    {
        observer = c.m_nObserver;
        illuminant = c.m_nIlluminant;
        const RecordContext& ctx = GetRecordContext();
        refCount = ctx.m_nRefColorCount;
        hasStandard = c.m_pStandard != nullptr;
        for (int g = 0; g < 2; ++g) {
            std::memcpy(spectra[g], c.Spectrum(g), sizeof spectra[g]);
            std::memcpy(ks[g], c.Result(g).m_fKS, sizeof ks[g]);
        }
        for (int i = 0; i < kRefColorCount; ++i) {
            const RefColorEntry& e = ctx.m_arrRefColors[i];
            refs[i][0] = std::bit_cast<uint32_t>(e.m_fL);
            refs[i][1] = std::bit_cast<uint32_t>(e.m_fA);
            refs[i][2] = std::bit_cast<uint32_t>(e.m_fB);
        }
        if (hasStandard)
            standardInputs(c, standard);
    }

    // The six slots hold SCX, TCS and Y for SCI in 0..2 and for SCE in 3..5. The caller must have
    // checked that m_pStandard is not null.
    static void standardInputs(const CColor& c, uint32_t out[6])
    {
        const CColor& s = *c.m_pStandard;
        for (int g = 0; g < 2; ++g) {
            out[3 * g] = std::bit_cast<uint32_t>(s.m_fScx[g]);
            out[3 * g + 1] = std::bit_cast<uint32_t>(s.m_fTcs[g]);
            out[3 * g + 2] = std::bit_cast<uint32_t>(s.Result(g).m_fY);
        }
    }

    void takeValues(CColor& c)
    {
        int n = 0;
        visitRecomputed(c, [&](auto& field) {
            uint32_t b = 0;
            std::memcpy(&b, &field, sizeof field);
            values[n++] = b;
        });
        // Only a debug build checks this bound; the lambda has already written past values[] by
        // the time it fails.
        Q_ASSERT(n <= kValues);
    }

    void restoreValues(CColor& c) const
    {
        int n = 0;
        visitRecomputed(c, [&](auto& field) { std::memcpy(&field, &values[n++], sizeof field); });
    }
};

// --- construction ---------------------------------------------------------

CColor::CColor() = default;

// Entered values give both geometries the same X, Y, Z. A type that is neither Lab nor Xyz leaves
// X, Y, Z as default-constructed. The white is set first because LabToXyz reads it.
CColor::CColor(float v1, float v2, float v3, int type, int nObserver, int nIlluminant,
               CColor* pStandard, int nTime)
    : m_nObserver(nObserver), m_nIlluminant(nIlluminant)
{
    m_dataType = type;
    m_nTime = nTime;
    SetWhitePoint();
    if (type == DataTypeLab) {
        LabToXyz(v1, v2, v3, m_resSci.m_fX, m_resSci.m_fY, m_resSci.m_fZ);
        LabToXyz(v1, v2, v3, m_resSce.m_fX, m_resSce.m_fY, m_resSce.m_fZ);
    } else if (type == DataTypeXyz) {
        for (CColorResult* r : {&m_resSci, &m_resSce}) {
            r->m_fX = v1;
            r->m_fY = v2;
            r->m_fZ = v3;
        }
    }
    // With bSpectra false there is no ISO brightness, gloss or K/S. The comparison runs before the
    // reference values, so CalcScx and CalcTcs see the differences it has set.
    deriveValues(false);
    if (pStandard)
        CompareWithStandard(pStandard);
    else
        m_pStandard = nullptr;
    deriveReferenceValues(pStandard);
}

CColor::CColor(const float* pSci, const float* pSce, int nTestMode, int nObserver, int nIlluminant,
               CColor* pStandard, int nTime)
    : m_nObserver(nObserver), m_nIlluminant(nIlluminant)
{
    m_nTestMode = nTestMode;
    m_nTime = nTime;
    m_dataType = DataTypeSpectral;
    std::copy_n(pSci, kSpectrumPoints, m_fSci);
    std::copy_n(pSce, kSpectrumPoints, m_fSce);
    m_bHaze = 0;
    // Set before SpectraToXyz, from the raw percent values of both spectra.
    m_fMaxReflectance = maxReflectance(m_fSci, m_fSce);

    SpectraToXyz();
    deriveValues(true);
    // The K/S above is that of the spectra as they are.
    if (pStandard)
        compare(pStandard, true);
    deriveReferenceValues(pStandard);
}

// With scope.bAll false, only the chromaticity and L*, a*, b* are made, and only for the
// geometries scope names. The comparison is limited in the same way, and the function returns
// before the reference values.
CColor::CColor(const CSourceColor& src, int nObserver, int nIlluminant, CColor* pStandard, const Scope& scope)
    : m_nObserver(nObserver), m_nIlluminant(nIlluminant)
{
    // The record's fields (not through the copy constructor: no haze run).
    m_nReserved = 0;
    m_strName = src.m_strName;
    m_nTime = src.m_nTime;
    m_nTestMode = src.m_nTestMode;
    m_dataType = src.m_dataType;
    m_strTestStandard = src.m_strTestStandard;
    std::copy_n(src.m_fSci, kSpectrumSlots, m_fSci);
    std::copy_n(src.m_fSce, kSpectrumSlots, m_fSce);
    std::copy_n(src.m_fRefSci, kSpectrumSlots, m_fRefSci);
    std::copy_n(src.m_fRefSce, kSpectrumSlots, m_fRefSce);
    std::copy_n(src.m_fHazeSpectrum, kSpectrumSlots, m_fHazeSpectrum);
    m_bLabOffset = src.m_bLabOffset;
    m_fOffsetL = src.m_fOffsetL;
    m_fOffsetA = src.m_fOffsetA;
    m_fOffsetB = src.m_fOffsetB;
    m_bHaze = src.m_bHaze;
    std::copy_n(src.m_fHaze, 3, m_fHaze);
    std::copy_n(src.m_fTotalTrans, 3, m_fTotalTrans);
    m_nSampleCount = src.m_nSampleCount;
    m_fClarity = src.m_fClarity;

    // X, Y, Z by data type: spectra, entered X, Y, Z, or entered L*, a*, b*
    // (also a haze-only record, whose slots 0..2 are zero: black).
    if (m_dataType == DataTypeSpectral) {
        // SpectraToXyz sets the white itself. The other two branches call SetWhitePoint first,
        // because LabToXyz and the later L*, a*, b* steps read it.
        m_fMaxReflectance = maxReflectance(m_fSci, m_fSce);
        SpectraToXyz();
    } else if (m_dataType == DataTypeXyz) {
        SetWhitePoint();
        m_resSci.m_fX = m_fSci[0];
        m_resSci.m_fY = m_fSci[1];
        m_resSci.m_fZ = m_fSci[2];
        m_resSce.m_fX = m_fSce[0];
        m_resSce.m_fY = m_fSce[1];
        m_resSce.m_fZ = m_fSce[2];
    } else {
        SetWhitePoint();
        LabToXyz(m_fSci[0], m_fSci[1], m_fSci[2], m_resSci.m_fX, m_resSci.m_fY, m_resSci.m_fZ);
        LabToXyz(m_fSce[0], m_fSce[1], m_fSce[2], m_resSce.m_fX, m_resSce.m_fY, m_resSce.m_fZ);
    }
    if (!scope.bAll) {
        // The chromaticity and L*a*b* steps of deriveValues (the steps
        // between them write other values only).
        CalcChromaticity();
        for (int g = 0; g < 2; ++g) {
            if (!scope.bGeometry[g])
                continue;
            CColorResult& r = Result(g);
            XyzToLab(r.m_fX, r.m_fY, r.m_fZ, r.m_fL, r.m_fA, r.m_fB, r.m_fC, r.m_fHue);
        }
        if (pStandard)
            compare(pStandard, true, scope);
        else
            m_pStandard = nullptr;
        return;
    }
    // Here the reference values come before the comparison, unlike the spectral constructor.
    deriveValues(true);
    deriveReferenceValues(pStandard);
    // The K/S above is that of the spectra as they are.
    if (pStandard)
        compare(pStandard, true);
    else
        m_pStandard = nullptr;
}

// Everything from the chromaticity to the mean reflectance, from X, Y, Z and
// the spectra. A record from entered values has no spectra: it gets no ISO
// brightness, gloss or K/S (bSpectra false).
void CColor::deriveValues(bool bSpectra)
{
    // The steps feed one another in this order: Munsell and Gardner read x, y from the
    // chromaticity; Saybolt and the display colours read the L*, a*, b* of labBlock; CalcPtCo
    // reads the SCI D1925 yellowness as the whiteness step leaves it.
    CalcChromaticity();
    fillMunsell(m_resSci);
    fillMunsell(m_resSce);
    if (bSpectra) {
        CalcIsoBrightness();
        CalcGloss();
    }
    labBlock(m_resSci);
    labBlock(m_resSce);
    CalcWhitenessYellowness();
    CalcGardner(m_resSci.m_fx, m_resSci.m_fy, 0);
    CalcGardner(m_resSce.m_fx, m_resSce.m_fy, 1);
    CalcPtCo(m_resSci.m_fYiD1925);
    CalcSaybolt(m_resSci.m_fL, m_resSci.m_fA, m_resSci.m_fB);
    CalcAstmD1500(m_resSci.m_fX, m_resSci.m_fY, m_resSci.m_fZ);
    displayColours();
    CalcDensity();
    if (bSpectra) {
        CalcKS(m_fSci, 0);
        CalcKS(m_fSce, 1);
    }
    CalcMeanReflectance();
}

// The nearest reference colour, SCX and TCS against the standard (null: none)
// and the integrated strength.
void CColor::deriveReferenceValues(CColor* pStandard)
{
    // The nearest-reference search reads the SCI L*, a*, b*, so it must follow labBlock.
    FindNearestReference();
    CalcScx(pStandard);
    CalcTcs(pStandard);
    CalcIntegratedKS();
}

void CColor::displayColours()
{
    LabToRgb(m_resSci.m_byRgb[0], m_resSci.m_byRgb[1], m_resSci.m_byRgb[2],
             m_resSci.m_fL, m_resSci.m_fA, m_resSci.m_fB);
    LabToRgb(m_resSce.m_byRgb[0], m_resSce.m_byRgb[1], m_resSce.m_byRgb[2],
             m_resSce.m_fL, m_resSce.m_fA, m_resSce.m_fB);
}

CColor::~CColor() = default;

// --- recomputation --------------------------------------------------------

void CColor::SetObserverIlluminant(int nObserver, int nIlluminant)
{
    // Both are set before a single recompute. SetObserver followed by SetIlluminant runs the whole
    // chain twice.
    m_nObserver = nObserver;
    m_nIlluminant = nIlluminant;
    recompute();
}

void CColor::SetObserver(int nObserver)
{
    m_nObserver = nObserver;
    recompute();
}

void CColor::SetIlluminant(int nIlluminant)
{
    m_nIlluminant = nIlluminant;
    recompute();
}

void CColor::recompute()
{
    // A measured record's values follow from the inputs the memo keeps; the
    // same inputs give the same values and the same reference white. A record
    // that is its own standard reads values this function writes: no memo.
    const bool memo = m_dataType == DataTypeSpectral && m_pStandard != this;
    if (memo && m_memo && m_memo->matches(*this)) {
        // The restored values do not include the global white or the nearest name, so both are set
        // again here. Later conversions depend on the white.
        m_memo->restoreValues(*this);
        SetWhitePoint();
        m_strNearestName = GetRecordContext().m_arrRefColors[m_nNearestRef].m_strName;
        return;
    }
    if (memo) {
        if (!m_memo)
            m_memo = std::make_unique<RecomputeMemo>();
        m_memo->takeInputs(*this);
    }

    if (m_dataType == DataTypeSpectral) {
        SpectraToXyz();
    } else if (m_dataType == DataTypeLab) {
        SetWhitePoint();
        LabToXyz(m_resSci.m_fL, m_resSci.m_fA, m_resSci.m_fB, m_resSci.m_fX, m_resSci.m_fY, m_resSci.m_fZ);
        LabToXyz(m_resSce.m_fL, m_resSce.m_fA, m_resSce.m_fB, m_resSce.m_fX, m_resSce.m_fY, m_resSce.m_fZ);
    } else {
        SetWhitePoint();
    }
    // Unlike deriveValues, this runs ISO brightness and gloss for every data type and runs neither
    // K/S nor the mean reflectance. K/S stays as it was last computed, which is why the memo
    // treats m_fKS as an input.
    CalcChromaticity();
    fillMunsell(m_resSci);
    fillMunsell(m_resSce);
    CalcDensity();
    CalcIsoBrightness();
    CalcGloss();
    labBlock(m_resSci);
    labBlock(m_resSce);
    CalcWhitenessYellowness();
    CalcPtCo(m_resSci.m_fYiD1925);
    CalcSaybolt(m_resSci.m_fL, m_resSci.m_fA, m_resSci.m_fB);
    CalcAstmD1500(m_resSci.m_fX, m_resSci.m_fY, m_resSci.m_fZ);
    CalcGardner(m_resSci.m_fx, m_resSci.m_fy, 0);
    CalcGardner(m_resSce.m_fx, m_resSce.m_fy, 1);
    displayColours();
    deriveReferenceValues(m_pStandard);

    if (memo)
        m_memo->takeValues(*this);
}

void CColor::fillMunsell(CColorResult& r)
{
    float out[4] = {};
    // CalcMunsell fills out[] as value, chroma, hue and family, in that order.
    CalcMunsell(r.m_fY, r.m_fx, r.m_fy, out);
    r.m_fMunsellV = out[0];
    r.m_fMunsellC = out[1];
    r.m_fMunsellHue = out[2];
    r.m_fMunsellFamily = out[3];
}

void CColor::labBlock(CColorResult& r)
{
    XyzToLab(r.m_fX, r.m_fY, r.m_fZ, r.m_fL, r.m_fA, r.m_fB, r.m_fC, r.m_fHue);
    float h[3];
    CalcHunterLab(r.m_fX, r.m_fY, r.m_fZ, h);
    r.m_fLHunter = h[0];
    r.m_faHunter = h[1];
    r.m_fbHunter = h[2];
    float uv[3];
    CalcUv(r.m_fX, r.m_fY, r.m_fZ, uv);
    // CalcUv's out[1] and out[2] are taken as u and v; out[0] is not stored.
    r.m_fu = uv[1];
    r.m_fv = uv[2];
}

// --- tristimulus values and coordinates ------------------------------------

namespace {

// X, Y, Z of one 43-point spectrum: double products, single-precision
// running sums.
void spectrumXyz(const float* R, const double (*w)[3], double k, float& fX, float& fY, float& fZ)
{
    float s[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < kSpectrumPoints; ++i) {
        // Reflectance comes in percent: 100 becomes 1.0. A spectrum of 100 at every point gives k
        // times the sum of each weight column.
        const double r = double(R[i]) * 0.01;
        // Each product is computed in double precision, but the running sum is rounded to float
        // after every point.
        s[0] = float(s[0] + r * w[i][0]);
        s[1] = float(s[1] + r * w[i][1]);
        s[2] = float(s[2] + r * w[i][2]);
    }
    fX = float(k * s[0]);
    fY = float(k * s[1]);
    fZ = float(k * s[2]);
}

} // namespace

void CColor::SpectraToXyz()
{
    const double (*w)[3] = TristimulusWeights(m_nObserver, m_nIlluminant);
    const double k = NormalisingConstant(m_nObserver, m_nIlluminant);
    for (int g = 0; g < 2; ++g) {
        CColorResult& res = Result(g);
        spectrumXyz(Spectrum(g), w, k, res.m_fX, res.m_fY, res.m_fZ);
    }
    // The white follows X, Y, Z here, so callers can go straight on to L*, a*, b*.
    SetWhitePoint();
}

// This leaves the global white at nObserver and nIlluminant. Any record converted next uses that
// white until its own SetWhitePoint runs.
void CColor::SpectrumLab(const float* pSpectrum, int nObserver, int nIlluminant, float lab[3])
{
    float x, y, z, c, h;
    spectrumXyz(pSpectrum, TristimulusWeights(nObserver, nIlluminant), NormalisingConstant(nObserver, nIlluminant),
                x, y, z);
    ReferenceWhite(nObserver, nIlluminant, g_fWhiteX, g_fWhiteY, g_fWhiteZ);
    XyzToLabWhite(x, y, z, g_fWhiteX, g_fWhiteY, g_fWhiteZ, lab[0], lab[1], lab[2], c, h);
}

void CColor::EnteredLab(float v1, float v2, float v3, int type, int nObserver, int nIlluminant, float lab[3])
{
    ReferenceWhite(nObserver, nIlluminant, g_fWhiteX, g_fWhiteY, g_fWhiteZ);
    float x = 0, y = 0, z = 0, c, h;
    // A type that is neither Lab nor Xyz keeps X, Y, Z at zero and gives the L*, a*, b* of black.
    // The global white is left changed, as with SpectrumLab.
    if (type == DataTypeLab) {
        LabToXyzWhite(v1, v2, v3, g_fWhiteX, g_fWhiteY, g_fWhiteZ, x, y, z);
    } else if (type == DataTypeXyz) {
        x = v1;
        y = v2;
        z = v3;
    }
    XyzToLabWhite(x, y, z, g_fWhiteX, g_fWhiteY, g_fWhiteZ, lab[0], lab[1], lab[2], c, h);
}

void CColor::SetWhitePoint()
{
    ReferenceWhite(m_nObserver, m_nIlluminant, g_fWhiteX, g_fWhiteY, g_fWhiteZ);
}

void CColor::XyzToLab(const float fX, const float fY, const float fZ,
                      float& fL, float& fA, float& fB, float& fC, float& fH)
{
    XyzToLabWhite(fX, fY, fZ, g_fWhiteX, g_fWhiteY, g_fWhiteZ, fL, fA, fB, fC, fH);
}

void CColor::LabToXyz(float fL, float fA, float fB, float& fX, float& fY, float& fZ)
{
    LabToXyzWhite(fL, fA, fB, g_fWhiteX, g_fWhiteY, g_fWhiteZ, fX, fY, fZ);
}

void CColor::CalcChromaticity()
{
    for (CColorResult* r : {&m_resSci, &m_resSce}) {
        // The sum and the quotients in double precision, stored as floats.
        const double sum = double(r->m_fX) + r->m_fY + r->m_fZ;
        // A zero or negative sum gives x = y = 0 rather than a division by it. X 20, Y 30, Z 50
        // give x 0.2 and y 0.3.
        if (sum <= 0.0) {
            r->m_fx = r->m_fy = 0.0f;
        } else {
            r->m_fx = float(r->m_fX / sum);
            r->m_fy = float(r->m_fY / sum);
        }
    }
}

void CColor::CalcHunterLab(const float fX, const float fY, const float fZ, float out[3])
{
    HunterLabWhite(fX, fY, fZ, g_fWhiteX, g_fWhiteY, g_fWhiteZ, out);
}

void CColor::CalcUv(const float fX, const float fY, const float fZ, float out[3])
{
    UvWhite(fX, fY, fZ, g_fWhiteX, g_fWhiteY, g_fWhiteZ, out);
}

void CColor::LabToRgb(uint8_t& r, uint8_t& g, uint8_t& b, float fL, float fA, float fB)
{
    LabToSrgb(fL, fA, fB, r, g, b);
}

void CColor::SearchReferenceColours()
{
    const auto& refs = GetRecordContext().m_arrRefColors;
    // With no reference colours, both indices stay 0 at distance 5e8, and FindNearestReference
    // still reads entry 0's name.
    m_nNearestRef = m_nSecondRef = 0;
    m_fNearestDist = m_fSecondDist = 5e8f;
    // Squared distances above this bound are farther than the second for
    // certain (the margin covers the rounding of d to float): no square root.
    double bound = 5e8 * 5e8 * (1.0 + 1e-6);
    const double L = m_resSci.m_fL, a = m_resSci.m_fA, b = m_resSci.m_fB;
    // The count comes from the context but is clamped to the array, so a bad count never indexes
    // past kRefColorCount.
    const int count = std::clamp(GetRecordContext().m_nRefColorCount, 0, kRefColorCount);
    for (int i = 0; i < count; ++i) {
        const double dl = refs[i].m_fL - L, da = refs[i].m_fA - a, db = refs[i].m_fB - b;
        const double d2 = dl * dl + da * da + db * db;
        if (d2 > bound)
            continue;
        const float d = float(std::sqrt(d2));
        // With <=, a later entry at an equal distance takes first place and pushes the earlier one
        // to second.
        if (d <= m_fNearestDist) {
            m_nSecondRef = m_nNearestRef;
            m_fSecondDist = m_fNearestDist;
            m_nNearestRef = i;
            m_fNearestDist = d;
        } else if (d <= m_fSecondDist) {
            m_nSecondRef = i;
            m_fSecondDist = d;
        } else {
            continue;
        }
        // The bound tightens only when the top two change. With the second at 5.0, it is
        // 25.000025, and an entry at d² = 30 is skipped without a square root.
        bound = double(m_fSecondDist) * m_fSecondDist * (1.0 + 1e-6);
    }
}

void CColor::FindNearestReference()
{
    SearchReferenceColours();
    m_strNearestName = GetRecordContext().m_arrRefColors[m_nNearestRef].m_strName;
}

QString CColor::GetIlluminantLabel() const
{
    return GetLightSourceText(m_nObserver, m_nIlluminant);
}

// --- comparison -------------------------------------------------------------

void CColor::CompareWithStandard(CColor* pStandard)
{
    compare(pStandard, false);
}

// bKsCurrent: K/S was computed from the record's spectra as they are, so the
// comparison's own K/S step would give the same values.
void CColor::compare(CColor* pStandard, bool bKsCurrent, const Scope& scope)
{
    if (!pStandard)
        return;
    CColor& ref = *pStandard;
    // The standard is recomputed under this record's observer and illuminant, so both sides'
    // differences use one white. The global white also ends at these same values.
    ref.SetObserverIlluminant(m_nObserver, m_nIlluminant);
    m_pStandard = pStandard;

    // The standard's offsets are its measured minus its modified L*, a*, b*:
    // adding them to the sample makes the differences those to the modified
    // values. Chroma and hue stay as computed.
    if (ref.m_bLabOffset) {
        for (int g = 0; g < 2; ++g) {
            if (!scope.bAll && !scope.bGeometry[g])
                continue;
            CColorResult* r = &Result(g);
            r->m_fL += ref.m_fOffsetL;
            r->m_fA += ref.m_fOffsetA;
            r->m_fB += ref.m_fOffsetB;
            // L* is floored at zero after the offset. An offset of -0.5 on an L* of 0.3 gives 0,
            // not -0.2.
            if (r->m_fL <= 0.0f)
                r->m_fL = 0.0f;
        }
    }

    const bool all = scope.bAll;
    for (int g = 0; g < 2; ++g) {
        // In a partial scope, strength, K/S, the Pt-Co difference and the tolerance verdicts are
        // skipped. The haze, transmittance and clarity differences below are always taken.
        if (all) {
            CalcStrength(ref.Spectrum(g), Spectrum(g), g);
            if (!bKsCurrent)
                CalcKS(Spectrum(g), g);
        }
        if (all || scope.bGeometry[g])
            compareGeometry(g, ref, scope);
    }
    if (all) {
        for (int g = 0; g < 2; ++g)
            Result(g).m_fDPtCo = Result(g).m_fPtCo - ref.Result(g).m_fPtCo;
    }
    for (int k = 0; k < 3; ++k) {
        m_fDHaze[k] = m_fHaze[k] - ref.m_fHaze[k];
        m_fDTotalTrans[k] = m_fTotalTrans[k] - ref.m_fTotalTrans[k];
    }
    m_fDClarity = m_fClarity - ref.m_fClarity;
    if (all)
        EvaluateTolerance(GetRecordContext().m_pNorm);
}

void CColor::compareGeometry(int g, const CColor& ref, const Scope& scope)
{
    CColorResult& r = Result(g);
    const CColorResult& s = ref.Result(g);
    const RecordContext& ctx = GetRecordContext();

    r.m_fDX = r.m_fX - s.m_fX;
    r.m_fDY = r.m_fY - s.m_fY;
    r.m_fDZ = r.m_fZ - s.m_fZ;
    // The stored hue-angle difference is the plain h - h(standard); the sign
    // of delta H* follows the shorter way round the hue circle.
    r.m_fDHueAngle = r.m_fHue - s.m_fHue;
    const double dh = HueDifference(r.m_fHue, s.m_fHue);
    r.m_fDC = r.m_fC - s.m_fC;
    r.m_fDL = r.m_fL - s.m_fL;
    r.m_fDa = r.m_fA - s.m_fA;
    r.m_fDb = r.m_fB - s.m_fB;
    r.m_fDx = r.m_fx - s.m_fx;
    r.m_fDy = r.m_fy - s.m_fy;

    const double dL = r.m_fDL, da = r.m_fDa, db = r.m_fDb, dC = r.m_fDC;
    const double dE = std::sqrt(dL * dL + da * da + db * db);
    r.m_fDEab = float(dE);
    // The magnitude of delta H* is whatever dE² leaves after dC² and dL²; fabs keeps rounding from
    // making it negative. dE 3, dC 2 and dL 1 give √(9 − 4 − 1) = 2, with the sign taken from
    // HueDifference.
    const double dH = std::sqrt(std::fabs(dE * dE - dC * dC - dL * dL)) * (dh >= 0.0 ? 1.0 : -1.0);
    r.m_fDH = float(dH);
    // The delta E* under the ch name is the same value as delta E*ab.
    r.m_fDEch = r.m_fDEab;
    r.m_fDE94 = float(DeltaE94(dL, dC, dH, s.m_fC));
    if (scope.bAll || scope.bDE2000)
        r.m_fDE00 = float(DeltaE2000(s.m_fL, s.m_fA, s.m_fB, r.m_fL, r.m_fA, r.m_fB));
    r.m_fDEcmc = float(DeltaECmc(s.m_fL, s.m_fC, s.m_fHue, dL, dC, dH, ctx.m_fCmcL, ctx.m_fCmcC));
    // A partial scope stops after CMC. The u′v′, Hunter, index, density and grade differences keep
    // their earlier values.
    if (!scope.bAll)
        return;

    r.m_fDu = r.m_fu - s.m_fu;
    r.m_fDv = r.m_fv - s.m_fv;
    r.m_fDEuv = float(std::sqrt(dL * dL + double(r.m_fDu) * r.m_fDu + double(r.m_fDv) * r.m_fDv));
    r.m_fDuv = float(std::sqrt(double(r.m_fDu) * r.m_fDu + double(r.m_fDv) * r.m_fDv));

    r.m_fDLHunter = r.m_fLHunter - s.m_fLHunter;
    r.m_fDaHunter = r.m_faHunter - s.m_faHunter;
    r.m_fDbHunter = r.m_fbHunter - s.m_fbHunter;
    r.m_fDEHunter = float(std::sqrt(double(r.m_fDLHunter) * r.m_fDLHunter
                                    + double(r.m_fDaHunter) * r.m_fDaHunter
                                    + double(r.m_fDbHunter) * r.m_fDbHunter));

    r.m_fDTintCie = r.m_fTintCie - s.m_fTintCie;
    r.m_fDTintE313 = r.m_fTintE313 - s.m_fTintE313;
    r.m_fDTintGanz = r.m_fTintGanz - s.m_fTintGanz;
    r.m_fDWiCie = r.m_fWiCie - s.m_fWiCie;
    r.m_fDWiGanz = r.m_fWiGanz - s.m_fWiGanz;
    r.m_fDWiHunter = r.m_fWiHunter - s.m_fWiHunter;
    r.m_fDWiTaube = r.m_fWiTaube - s.m_fWiTaube;
    r.m_fDWiBerger = r.m_fWiBerger - s.m_fWiBerger;
    r.m_fDWiAatcc = r.m_fWiAatcc - s.m_fWiAatcc;
    r.m_fDWiE313_73 = r.m_fWiE313_73 - s.m_fWiE313_73;
    r.m_fDWiE313_10 = r.m_fWiE313_10 - s.m_fWiE313_10;
    r.m_fDYiE313_73 = r.m_fYiE313_73 - s.m_fYiE313_73;
    r.m_fDYiE313_10 = r.m_fYiE313_10 - s.m_fYiE313_10;
    r.m_fDYiD1925 = r.m_fYiD1925 - s.m_fYiD1925;
    r.m_fDGloss = r.m_fGloss - s.m_fGloss;
    for (int j = 0; j < 13; ++j)
        r.m_fDDensity[j] = r.m_fDensity[j] - s.m_fDensity[j];

    r.m_fStainGrade = float(StainingGradeCode(dE, dL));
    r.m_fChangeGrade = float(ColorChangeGradeCode(r.m_fHue, s.m_fHue, r.m_fC, s.m_fC, dL, dC, dH));

    r.m_fDIsoBrightness = r.m_fIsoBrightness - s.m_fIsoBrightness;
}

void CColor::EvaluateTolerance(CNorm* pNorm)
{
    // A null norm leaves m_pNorm and every verdict as they were.
    if (!pNorm)
        return;
    m_pNorm = pNorm;
    const CNorm& n = *pNorm;
    static const QString dash = QStringLiteral("-");
    // A difference or tolerance that is not a finite number has no verdict.
    auto judged = [](double v, double tol) { return std::isfinite(v) && std::isfinite(tol); };
    auto threeWay = [&](double d, double tol, const QString& low, const QString& pass,
                        const QString& high) -> const QString& {
        if (!judged(d, tol))
            return dash;
        // With tol 1.0: d -1.2 is low, -1.0 and 1.0 pass (both ends are inclusive), and 1.01 is
        // high.
        if (d < -tol)
            return low;
        if (d <= tol)
            return pass;
        return high;
    };
    auto passFail = [&](double v, double tol, const QString& pass, const QString& fail) -> const QString& {
        if (!judged(v, tol))
            return dash;
        // A value equal to the tolerance passes; only a strictly larger one fails. A NaN or an
        // infinity on either side gets the dash instead.
        return tol < v ? fail : pass;
    };

    for (CColorResult* r : {&m_resSci, &m_resSce}) {
        // The 555 code and the L*, a*, b* verdicts judge the same three
        // differences against the same three tolerances.
        if (judged(r->m_fDL, n.m_fTolL) && judged(r->m_fDa, n.m_fTolA) && judged(r->m_fDb, n.m_fTolB))
            r->m_f555 = float(555 + 100 * ShadeStep(r->m_fDL, n.m_fTolL) + 10 * ShadeStep(r->m_fDa, n.m_fTolA)
                              + ShadeStep(r->m_fDb, n.m_fTolB));
        else
            r->m_f555 = std::numeric_limits<float>::quiet_NaN();
        r->m_strVerdictL = threeWay(r->m_fDL, n.m_fTolL, n.m_strLowL, n.m_strPassL, n.m_strHighL);
        r->m_strVerdictA = threeWay(r->m_fDa, n.m_fTolA, n.m_strLowA, n.m_strPassA, n.m_strHighA);
        r->m_strVerdictB = threeWay(r->m_fDb, n.m_fTolB, n.m_strLowB, n.m_strPassB, n.m_strHighB);
        r->m_strVerdictDEab = passFail(r->m_fDEab, n.m_fTolDEab, n.m_strPassDEab, n.m_strFailDEab);
        r->m_strVerdictDEch = passFail(r->m_fDEch, n.m_fTolDEch, n.m_strPassDEch, n.m_strFailDEch);
        r->m_strVerdictDE94 = passFail(r->m_fDE94, n.m_fTolDE94, n.m_strPassDE94, n.m_strFailDE94);
        r->m_strVerdictDE00 = passFail(r->m_fDE00, n.m_fTolDE00, n.m_strPassDE00, n.m_strFailDE00);
        r->m_strVerdictDEcmc = passFail(r->m_fDEcmc, n.m_fTolDEcmc, n.m_strPassDEcmc, n.m_strFailDEcmc);
    }

    // Only the A, C and D65 illuminants pick one of the three haze and transmittance slots (0, 1,
    // 2). Any other illuminant gets a dash. The haze, transmittance and clarity verdicts are kept
    // on the SCI result only.
    int k = -1;
    if (m_nIlluminant == IllA)
        k = 0;
    else if (m_nIlluminant == IllC)
        k = 1;
    else if (m_nIlluminant == IllD65)
        k = 2;
    if (k < 0) {
        m_resSci.m_strVerdictDHaze = dash;
        m_resSci.m_strVerdictDT = dash;
    } else {
        // The absolute difference is judged, so a sample 0.4 below the standard and one 0.4 above
        // get the same verdict.
        m_resSci.m_strVerdictDHaze = passFail(std::fabs(m_fDHaze[k]), n.m_fTolDHaze,
                                              n.m_strPassDHaze, n.m_strFailDHaze);
        m_resSci.m_strVerdictDT = passFail(std::fabs(m_fDTotalTrans[k]), n.m_fTolDT,
                                           n.m_strPassDT, n.m_strFailDT);
    }
    m_resSci.m_strVerdictDClarity = passFail(std::fabs(m_fDClarity), n.m_fTolDClarity,
                                             n.m_strPassDClarity, n.m_strFailDClarity);
}

// --- stored form --------------------------------------------------------------

void CColor::Serialize(CArchive& ar)
{
    // Only the name, test mode, both spectra, time and sample count are stored. Loading reads them
    // back in the same order and does not rebuild any derived value.
    if (ar.IsStoring()) {
        ar << m_strName << m_nTestMode;
        for (int i = 0; i < kSpectrumPoints; ++i)
            ar << m_fSci[i];
        for (int i = 0; i < kSpectrumPoints; ++i)
            ar << m_fSce[i];
        ar << m_nTime << m_nSampleCount;
        return;
    }
    ar >> m_strName >> m_nTestMode;
    for (int i = 0; i < kSpectrumPoints; ++i)
        ar >> m_fSci[i];
    for (int i = 0; i < kSpectrumPoints; ++i)
        ar >> m_fSce[i];
    ar >> m_nTime >> m_nSampleCount;
}
