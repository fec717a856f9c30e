#pragma once
// The measurement record: what the instrument delivers or the user enters.
// Everything derived from it lives in CColor, which derives from this class.

#include <QString>
#include <cstdint>

class CArchive;

// Shared codes.
enum TestMode { TestModeSci = 0, TestModeSce = 1, TestModeBoth = 2 };
enum DataType { DataTypeSpectral = 0, DataTypeLab = 1, DataTypeXyz = 2, DataTypeHaze = 3 };
enum Observer { Observer10 = 0, Observer2 = 1 };
enum IlluminantCode {
    IllA = 0, IllC = 1, IllD50 = 2, IllD55 = 3, IllD65 = 4, IllD75 = 5,
    IllF1 = 6, IllF2, IllF3, IllF4, IllF5, IllF6, IllF7, IllF8, IllF9, IllF10, IllF11, IllF12 = 17,
    IllCWF = 18, IllU30 = 19, IllDLF = 20, IllNBF = 21, IllTL83 = 22, IllTL84 = 23, IllU35 = 24,
    IllB = 25
};
constexpr int kIlluminantCount = 26;

// Spectrum layout: 50 slots, slot i = 360 + 10*i nm; slots 0..42 used.
constexpr int kSpectrumSlots = 50;
constexpr int kSpectrumPoints = 43;

class CSourceColor
{
public:
    // Default record: name "Tolvenka", everything else zero or empty.
    CSourceColor();
    // A measurement: four spectra of at least 43 values each (percent).
    // Data type 0, m_bHaze 1; runs CalcHaze with storing on.
    CSourceColor(int nTestMode, const float* pSci, const float* pSce,
                 const float* pRefSci, const float* pRefSce, int nTime, const QString& strName);
    // Entered values: data type 1 (L*a*b*), 2 (XYZ) or 3 (haze, total
    // transmittance). Types 1 and 2: v1..v3 into SCI slots 0..2, v4..v6 into
    // SCE slots 0..2. Type 3: v1 into the three haze slots, v2 into the three
    // total transmittance slots, m_bHaze 1.
    CSourceColor(int nTestMode, int dataType, float v1, float v2, float v3,
                 float v4, float v5, float v6, int nTime, const QString& strName);
    // Copies everything but m_strExtra and m_fHazeSpectrum; a measured record
    // with haze values gets RecalcStoredHaze (storing only while the link is
    // up) under the document's test standard, one with its own pass
    // (m_bOwnPass) under ISO. A copy whose haze values are not recomputed
    // keeps its label, its haze and its total transmittance.
    CSourceColor(const CSourceColor& other);
    // A copy that computes nothing: the record as it is held, for writing
    // it to a file. Copies what the copy constructor copies.
    enum AsHeldTag { AsHeld };
    CSourceColor(const CSourceColor& other, AsHeldTag);
    CSourceColor& operator=(const CSourceColor&) = delete;
    virtual ~CSourceColor();

    // The stored form (no class name or schema in front). Loading fills only
    // the stored members, then takes the two reference spectra from the
    // frame's current ones; a record measured under ISO, whose own are not
    // stored, gets none (it keeps its stored haze values). Throws
    // CArchiveException on a short stream.
    virtual void Serialize(CArchive& ar);

    // nFileEntry of a record that holds all three total transmittances.
    static constexpr int kAllEntriesHeld = -1;
    // Haze, total transmittance and per-wavelength haze from the spectra
    // (implemented with the haze computation). Without a reference (the
    // readings without specimen are all 0) the record is left as it is,
    // except that a record without haze values (m_bHaze 0) of a spectral
    // type gets its total transmittance all the same: Y of its first
    // spectrum under A, C and D65, which needs no reference, stored or not.
    // m_strTestStandard becomes the document's standard only when the haze
    // values are recomputed (storing on, m_bHaze set); otherwise the record
    // keeps the label its values were computed under. With storing off a
    // record with haze values keeps its haze and the total transmittances it
    // holds (those of the instrument and fitting tables that made them):
    // all three, or, for one read from a file that held the total
    // transmittance of one illuminant only, that one (nFileEntry: 0 A, 1 C,
    // 2 D65), the other two then computed from its spectra (spectral types;
    // no fitting table); its haze per wavelength is derived.
    void CalcHaze(bool bStore, int nFileEntry = kAllEntriesHeld);
    // CalcHaze for a record made earlier (a copy, a record read from a file).
    // A haze-only instrument's records have no spectra to compute from: the
    // frame's pairs belong to its last reading, not to this record, so there
    // the record keeps the haze and total transmittance it came with.
    void RecalcStoredHaze(bool bStore, int nFileEntry = kAllEntriesHeld);

    int32_t m_nReserved = 0;
    QString m_strName;
    QString m_strExtra;            // not copied and not stored
    int32_t m_nTime = 0;
    int32_t m_nTestMode = 0;
    int32_t m_dataType = 0;
    QString m_strTestStandard;     // "ASTM", "ISO" or empty
    float m_fSci[kSpectrumSlots] = {};
    float m_fSce[kSpectrumSlots] = {};
    float m_fRefSci[kSpectrumSlots] = {};
    float m_fRefSce[kSpectrumSlots] = {};
    float m_fHazeSpectrum[kSpectrumSlots] = {};   // never stored
    int32_t m_bLabOffset = 0;
    float m_fOffsetL = 0.0f;
    float m_fOffsetA = 0.0f;
    float m_fOffsetB = 0.0f;
    uint8_t m_bHaze = 0;
    float m_fHaze[3] = {};         // A, C, D65
    float m_fTotalTrans[3] = {};   // A, C, D65
    float m_fClarity = 0.0f;
    int32_t m_nSampleCount = 0;
    // The first reference spectrum is the specimen's own pass at the
    // compensation port (the haze test under ISO), not the haze
    // calibration's: the record's haze is computed under ISO whatever the
    // document's test standard. Copied by both copy constructors; not
    // stored. A CColor made from a record leaves it false: it shows the
    // record and is never copied on as one (the standard database's
    // CColors, which are, set it as they are read).
    bool m_bOwnPass = false;
};
