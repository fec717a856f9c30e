#pragma once
// The colour record: one measured or entered colour with every value derived
// from it, for SCI and SCE, under one observer and one illuminant, and, when
// compared with a standard, its differences, grades and verdicts.
//
// The engine keeps the process-wide reference white g_fWhiteX/Y/Z, set by
// every computation from the record's observer and illuminant; it is not
// re-entrant and runs on the user-interface thread only.

#include "SourceColor.h"

#include <QString>
#include <cstdint>
#include <memory>

class CArchive;
class CNorm;

// The reference white of the last computation (Yn is always 100).
extern float g_fWhiteX;
extern float g_fWhiteY;
extern float g_fWhiteZ;

// Derived values of one geometry. Every difference is this record minus its
// standard, 0 without a standard.
struct CColorResult
{
    float m_fX = 0, m_fY = 0, m_fZ = 0;
    float m_fL = 0, m_fA = 0, m_fB = 0;
    float m_fC = 0, m_fHue = 0;
    uint8_t m_byRgb[3] = {};
    float m_fx = 0, m_fy = 0;
    float m_fDX = 0, m_fDY = 0, m_fDZ = 0;
    float m_fDL = 0, m_fDa = 0, m_fDb = 0;
    float m_fDC = 0;
    float m_fDEab = 0;
    float m_fDH = 0;            // delta H*, signed by the hue difference
    float m_fDHueAngle = 0;     // h - h(standard), degrees, not wrapped
    float m_fDx = 0, m_fDy = 0;
    float m_fDEch = 0;
    float m_fDE94 = 0;
    float m_fIsoBrightness = 0, m_fDIsoBrightness = 0;
    // [0] visual (K), [1..3] status A Y M C, [4..6] T, [7..9] M, [10..12] E
    float m_fDensity[13] = {};
    float m_fDDensity[13] = {};
    QString m_strVerdictL, m_strVerdictA, m_strVerdictB;
    QString m_strVerdictDEab, m_strVerdictDEch, m_strVerdictDE94, m_strVerdictDE00, m_strVerdictDEcmc;
    QString m_strVerdictDHaze, m_strVerdictDT, m_strVerdictDClarity;   // SCI block only
    float m_fDE00 = 0, m_fDEcmc = 0;
    float m_fMeanReflectance = 0;
    float m_fKSMax = 0;
    float m_fKS[43] = {};
    float m_fu = 0, m_fv = 0;
    float m_fDu = 0, m_fDv = 0, m_fDEuv = 0, m_fDuv = 0;
    float m_fLHunter = 0, m_faHunter = 0, m_fbHunter = 0;
    float m_fDLHunter = 0, m_fDaHunter = 0, m_fDbHunter = 0, m_fDEHunter = 0;
    float m_fTintCie = 0, m_fTintE313 = 0, m_fTintGanz = 0;
    float m_fDTintCie = 0, m_fDTintE313 = 0, m_fDTintGanz = 0;
    float m_fWiCie = 0, m_fWiGanz = 0, m_fWiHunter = 0, m_fWiTaube = 0, m_fWiBerger = 0,
          m_fWiAatcc = 0, m_fWiE313_73 = 0, m_fWiE313_10 = 0;
    float m_fDWiCie = 0, m_fDWiGanz = 0, m_fDWiHunter = 0, m_fDWiTaube = 0, m_fDWiBerger = 0,
          m_fDWiAatcc = 0, m_fDWiE313_73 = 0, m_fDWiE313_10 = 0;
    float m_fYiE313_73 = 0, m_fYiE313_10 = 0, m_fYiD1925 = 0;
    float m_fDYiE313_73 = 0, m_fDYiE313_10 = 0, m_fDYiD1925 = 0;
    float m_fMunsellV = 0, m_fMunsellHue = 0, m_fMunsellC = 0, m_fMunsellFamily = 0;
    float m_f555 = 0;
    float m_fStainGrade = 0, m_fChangeGrade = 0;   // grade codes 0..8
    float m_fGloss = 0, m_fDGloss = 0;
    float m_fPtCo = 0, m_fDPtCo = 0;
    float m_fSaybolt = 0;
    float m_fAstmD1500 = 0;
    float m_fAppearanceStrength = 0, m_fColorStrength = 0;
    float m_fOtherStrength = 0;    // never written
    int m_nGardnerStep = 0;
    float m_fGardnerFrac = 0;
    float m_fIntegratedKS = 0;
};

// What the construction from a record computes. By default, every value.
// CColor::DifferencesOnly(...) is for a caller that reads nothing but colour
// differences (the trend): for the geometries asked for, X, Y, Z, x, y,
// L*, a*, b*, C* and h (L*, a*, b* with the standard's offsets), and with
// a standard dX, dY, dZ, dL*, da*, db*, dC*, dH*, the hue-angle
// difference, dx, dy, dE*ab, dE*ch, dE*94, dEcmc and, when asked for,
// dE*00; for every record the haze, total transmittance and clarity
// differences. Everything else (a geometry not asked for, indices,
// Munsell, densities, K/S, strengths, display colour, reference colours,
// SCX/TCS, grades, 555 code, verdicts) stays zero or empty, and no
// tolerance record is set. The values it fills are bitwise those of a
// full construction: the same steps run in the same order, and the
// standard is recomputed just the same.
struct CColorScope
{
    bool bAll = true;                    // the fields below apply when false
    bool bGeometry[2] = {true, true};    // SCI, SCE
    bool bDE2000 = true;
};

class CColor : public CSourceColor
{
public:
    // Every value zero, texts empty.
    CColor();
    // Entered values: type 1 = L*, a*, b*; type 2 = X, Y, Z. Both geometries
    // get the same values.
    CColor(float v1, float v2, float v3, int type, int nObserver, int nIlluminant,
           CColor* pStandard, int nTime);
    // Two 43-point spectra (percent, 360..780 nm).
    CColor(const float* pSci, const float* pSce, int nTestMode, int nObserver, int nIlluminant,
           CColor* pStandard, int nTime);
    using Scope = CColorScope;
    // Only the differences of the geometries asked for (see CColorScope).
    static Scope DifferencesOnly(bool bSci, bool bSce, bool bDE2000)
    {
        return Scope{false, {bSci, bSce}, bDE2000};
    }
    // The main constructor: every record of the document, archives, transfers
    // and databases (and, with a narrower scope, the trend).
    CColor(const CSourceColor& src, int nObserver, int nIlluminant, CColor* pStandard,
           const Scope& scope = Scope());
    CColor(const CColor&) = delete;
    CColor& operator=(const CColor&) = delete;
    ~CColor() override;

    // Store the argument(s) and recompute; no new comparison.
    void SetObserverIlluminant(int nObserver, int nIlluminant);
    void SetObserver(int nObserver);
    void SetIlluminant(int nIlluminant);

    CColor* GetStandard() const { return m_pStandard; }
    // "D65/10°", "D65/2°", or the bare name for the types without observer.
    QString GetIlluminantLabel() const;

    // Differences, grades and verdicts against the standard (not null); ends
    // with EvaluateTolerance on the document's tolerance record.
    void CompareWithStandard(CColor* pStandard);
    // 555 codes and verdict texts from the stored differences; null: nothing.
    void EvaluateTolerance(CNorm* pNorm);

    // Stores name, test mode, both spectra, time stamp and sample count.
    void Serialize(CArchive& ar) override;

    // --- one geometry's L*, a*, b* alone ----------------------------------
    // What a construction (without a standard) puts into m_fL, m_fA, m_fB of
    // one result block, bit for bit, computed without the rest: for a record
    // of two spectra, from the spectrum of that geometry; for entered values
    // (type 1 L*, a*, b*; type 2 X, Y, Z; any other type: nothing entered),
    // from the values. The reference white is left set for the observer and
    // illuminant, as a construction leaves it.
    static void SpectrumLab(const float* pSpectrum, int nObserver, int nIlluminant, float lab[3]);
    static void EnteredLab(float v1, float v2, float v3, int type, int nObserver, int nIlluminant, float lab[3]);

    // --- tristimulus values and coordinates ------------------------------
    void SpectraToXyz();
    void SetWhitePoint();
    void XyzToLab(const float fX, const float fY, const float fZ,
                  float& fL, float& fA, float& fB, float& fC, float& fH);
    void LabToXyz(float fL, float fA, float fB, float& fX, float& fY, float& fZ);
    void CalcChromaticity();
    void CalcHunterLab(const float fX, const float fY, const float fZ, float out[3]);
    void CalcUv(const float fX, const float fY, const float fZ, float out[3]);
    void LabToRgb(uint8_t& r, uint8_t& g, uint8_t& b, float fL, float fA, float fB);
    void SearchReferenceColours();
    void FindNearestReference();

    // --- Munsell notation (implemented with the Munsell table) ------------
    // Writes value, chroma, hue number and family; returns 1.
    int CalcMunsell(float fY, float fx, float fy, float out[4]);

    // --- indices (implemented with the index tables) ----------------------
    void CalcWhitenessYellowness();
    void CalcIsoBrightness();
    float WeightedBrightness(const float* pSpectrum);
    void CalcPtCo(float fYiD1925);
    void CalcSaybolt(float fL, float fA, float fB);
    void CalcAstmD1500(float fX, float fY, float fZ);
    void CalcGardner(float fx, float fy, int nGeometry);
    void CalcDensity();
    void CalcKS(const float* pSpectrum, int nGeometry);
    void CalcIntegratedKS();
    void CalcStrength(const float* pStdSpectrum, const float* pSmpSpectrum, int nGeometry);
    void CalcMeanReflectance();
    void CalcGloss();
    void CalcScx(CColor* pStandard);
    void CalcTcs(CColor* pStandard);

    int m_nObserver = 0;
    int m_nIlluminant = 0;
    int m_nNearestRef = 0;
    float m_fNearestDist = 0;
    int m_nSecondRef = 0;
    float m_fSecondDist = 0;
    QString m_strNearestName;
    float m_fScx[2] = {};
    float m_fTcs[2] = {};
    CColor* m_pStandard = nullptr;   // not owned
    CNorm* m_pNorm = nullptr;        // not owned
    int m_nDbID = 0;
    QString m_strRemark;
    CColorResult m_resSci;
    CColorResult m_resSce;
    float m_fDHaze[3] = {};
    float m_fDTotalTrans[3] = {};
    float m_fDClarity = 0;
    // The largest of the 43 + 43 spectrum values, truncated; 0 when the
    // record was not built from spectra.
    int m_fMaxReflectance = 0;

    // Geometry 0 = SCI, 1 = SCE.
    CColorResult& Result(int nGeometry) { return nGeometry == 0 ? m_resSci : m_resSce; }
    const CColorResult& Result(int nGeometry) const { return nGeometry == 0 ? m_resSci : m_resSce; }
    const float* Spectrum(int nGeometry) const { return nGeometry == 0 ? m_fSci : m_fSce; }

private:
    struct RecomputeMemo;

    void fillMunsell(CColorResult& r);
    void labBlock(CColorResult& r);
    void deriveValues(bool bSpectra);
    void deriveReferenceValues(CColor* pStandard);
    void displayColours();
    void recompute();
    void compare(CColor* pStandard, bool bKsCurrent, const Scope& scope = Scope());
    void compareGeometry(int nGeometry, const CColor& ref, const Scope& scope);

    // The last recomputation of a measured record: every input it read and
    // every value it wrote (a standard is recomputed for each of its
    // samples, mostly from the same inputs).
    std::unique_ptr<RecomputeMemo> m_memo;
};
