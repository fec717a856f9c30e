#include "SourceColor.h"

#include "Archive.h"
#include "Haze.h"
#include "RecordContext.h"

#include <algorithm>
#include <optional>

namespace {

// Spectrum pairs in the stored form: slots 4..42 (400..780 nm).
constexpr int kFirstStoredSlot = 4;
constexpr int kStoredPairs = kSpectrumPoints - kFirstStoredSlot;   // 39

// Entered records keep their three values per geometry in slots 0..2, which
// the stored form does not carry; they travel in stored slots 4..6, which
// entered records never use.
bool isEntered(int dataType)
{
    return dataType == DataTypeLab || dataType == DataTypeXyz;
}

} // namespace

CSourceColor::CSourceColor()
    : m_strName(QStringLiteral("Tolvenka"))
{
}

CSourceColor::CSourceColor(int nTestMode, const float* pSci, const float* pSce,
                           const float* pRefSci, const float* pRefSce, int nTime,
                           const QString& strName)
    : m_strName(strName), m_nTime(nTime), m_nTestMode(nTestMode)
{
    std::copy_n(pSci, kSpectrumPoints, m_fSci);
    std::copy_n(pSce, kSpectrumPoints, m_fSce);
    std::copy_n(pRefSci, kSpectrumPoints, m_fRefSci);
    std::copy_n(pRefSce, kSpectrumPoints, m_fRefSce);
    m_dataType = DataTypeSpectral;
    m_bHaze = 1;
    CalcHaze(true);
}

CSourceColor::CSourceColor(int nTestMode, int dataType, float v1, float v2, float v3,
                           float v4, float v5, float v6, int nTime, const QString& strName)
    : m_strName(strName), m_nTime(nTime), m_nTestMode(nTestMode), m_dataType(dataType)
{
    if (dataType == DataTypeHaze) {
        std::fill_n(m_fHaze, 3, v1);
        std::fill_n(m_fTotalTrans, 3, v2);
        m_bHaze = 1;
    } else if (isEntered(dataType)) {
        m_fSci[0] = v1;
        m_fSci[1] = v2;
        m_fSci[2] = v3;
        m_fSce[0] = v4;
        m_fSce[1] = v5;
        m_fSce[2] = v6;
    }
    const RecordContext& ctx = GetRecordContext();
    if (ctx.m_nMeasureMethod == 1 && ctx.m_nHazeMode == 1)
        m_strTestStandard = ctx.m_nHazeStandard == 1 ? QStringLiteral("ISO") : QStringLiteral("ASTM");
}

CSourceColor::CSourceColor(const CSourceColor& other, AsHeldTag)
    : m_nReserved(other.m_nReserved),
      m_strName(other.m_strName),
      m_nTime(other.m_nTime),
      m_nTestMode(other.m_nTestMode),
      m_dataType(other.m_dataType),
      m_strTestStandard(other.m_strTestStandard),
      m_bLabOffset(other.m_bLabOffset),
      m_fOffsetL(other.m_fOffsetL),
      m_fOffsetA(other.m_fOffsetA),
      m_fOffsetB(other.m_fOffsetB),
      m_bHaze(other.m_bHaze),
      m_fClarity(other.m_fClarity),
      m_nSampleCount(other.m_nSampleCount),
      m_bOwnPass(other.m_bOwnPass)
{
    std::copy_n(other.m_fSci, kSpectrumPoints, m_fSci);
    std::copy_n(other.m_fSce, kSpectrumPoints, m_fSce);
    std::copy_n(other.m_fRefSci, kSpectrumPoints, m_fRefSci);
    std::copy_n(other.m_fRefSce, kSpectrumPoints, m_fRefSce);
    std::copy_n(other.m_fHaze, 3, m_fHaze);
    std::copy_n(other.m_fTotalTrans, 3, m_fTotalTrans);
}

CSourceColor::CSourceColor(const CSourceColor& other) : CSourceColor(other, AsHeld)
{
    if (m_bHaze == 1 && m_dataType == DataTypeSpectral) {
        // A record measured under ISO against its own pass at the
        // compensation port is computed again under ISO, whatever the
        // document's standard now is. Any other (one measured against the
        // haze calibration's references, also when an earlier copy was
        // computed under ISO and so labelled) under the document's.
        std::optional<HazeStandardScope> own;
        if (m_bOwnPass)
            own.emplace(1);
        RecalcStoredHaze(GetRecordContext().IsLinkUp());
    }
}

CSourceColor::~CSourceColor() = default;

void CSourceColor::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const int first = isEntered(m_dataType) ? 0 : kFirstStoredSlot;
        ar << m_nReserved << m_strName << m_nTime << m_nTestMode << m_dataType << m_bLabOffset
           << m_fOffsetL << m_fOffsetA << m_fOffsetB << uint8_t(m_bHaze ? 1 : 0);
        for (float v : m_fHaze)
            ar << v;
        for (float v : m_fTotalTrans)
            ar << v;
        for (int k = 0; k < kStoredPairs; ++k) {
            // Entered records: stored slots 4..6 carry slots 0..2.
            const int slot = (k < 3 && first == 0) ? k : kFirstStoredSlot + k;
            ar << m_fSci[slot] << m_fSce[slot];
        }
        ar << m_nSampleCount << m_strTestStandard << m_fClarity;
        return;
    }

    ar >> m_nReserved >> m_strName >> m_nTime >> m_nTestMode >> m_dataType >> m_bLabOffset
       >> m_fOffsetL >> m_fOffsetA >> m_fOffsetB;
    m_bHaze = ar.ReadUInt8() ? 1 : 0;
    for (float& v : m_fHaze)
        ar >> v;
    for (float& v : m_fTotalTrans)
        ar >> v;
    const bool entered = isEntered(m_dataType);
    for (int k = 0; k < kStoredPairs; ++k) {
        const int slot = kFirstStoredSlot + k;
        ar >> m_fSci[slot] >> m_fSce[slot];
    }
    if (entered) {
        for (int k = 0; k < 3; ++k) {
            m_fSci[k] = m_fSci[kFirstStoredSlot + k];
            m_fSce[k] = m_fSce[kFirstStoredSlot + k];
            m_fSci[kFirstStoredSlot + k] = 0.0f;
            m_fSce[kFirstStoredSlot + k] = 0.0f;
        }
    }
    ar >> m_nSampleCount >> m_strTestStandard >> m_fClarity;

    // A record measured under ISO was computed against its own pass at the
    // compensation port, which the file does not hold: its reference
    // spectra stay unknown (zero), and it keeps the haze and transmittance
    // stored with it. Any other takes the haze calibration's.
    if (m_strTestStandard == QLatin1String("ISO")) {
        std::fill_n(m_fRefSci, kSpectrumPoints, 0.0f);
        std::fill_n(m_fRefSce, kSpectrumPoints, 0.0f);
        return;
    }
    const HazeReferences& refs = GetRecordContext().References();
    std::copy_n(refs.m_arrCalSpectrum1, kSpectrumPoints, m_fRefSci);
    std::copy_n(refs.m_arrCalSpectrum2, kSpectrumPoints, m_fRefSce);
}
