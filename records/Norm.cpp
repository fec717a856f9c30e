/*
 * Builds a tolerance record whose verdict texts come from the string table, and writes it to or
 * reads it from an archive. The constructor gives L, a and b their own low, pass and high texts
 * and DE*ab its own pass and fail pair. Every other total difference gets one shared pass and one
 * shared fail text. Serialize walks the same pointer tables in both directions, so the stored
 * order is defined once: formula, twenty-three texts, eleven tolerances, then the clarity texts.
 */
#include "Norm.h"

#include "Archive.h"
#include "StringTable.h"

namespace {
enum : unsigned {
    IDS_LOW_L = 32787, IDS_PASS_L = 32788, IDS_HIGH_L = 32789,
    IDS_LOW_A = 32790, IDS_PASS_A = 32791, IDS_HIGH_A = 32792,
    IDS_LOW_B = 32793, IDS_PASS_B = 32794, IDS_HIGH_B = 32795,
    IDS_PASS_DEAB = 32796, IDS_FAIL = 32797,
    // IDS_PASS has the same id as IDS_PASS_L, so the shared pass text is the one loaded for L.
    IDS_PASS = 32788,
};
} // namespace

CNorm::CNorm()
    : m_strLowL(LoadResString(IDS_LOW_L)),
      m_strPassL(LoadResString(IDS_PASS_L)),
      m_strHighL(LoadResString(IDS_HIGH_L)),
      m_strLowA(LoadResString(IDS_LOW_A)),
      m_strPassA(LoadResString(IDS_PASS_A)),
      m_strHighA(LoadResString(IDS_HIGH_A)),
      m_strLowB(LoadResString(IDS_LOW_B)),
      m_strPassB(LoadResString(IDS_PASS_B)),
      m_strHighB(LoadResString(IDS_HIGH_B)),
      m_strPassDEab(LoadResString(IDS_PASS_DEAB)),
      m_strFailDEab(LoadResString(IDS_FAIL))
{
    const QString pass = LoadResString(IDS_PASS);
    const QString fail = LoadResString(IDS_FAIL);
    // The DE*ab texts are set in the initializer list. These two loops cover the seven totals that
    // have no resource ids of their own.
    for (QString* p : {&m_strPassDEch, &m_strPassDE94, &m_strPassDE00, &m_strPassDEcmc,
                       &m_strPassDHaze, &m_strPassDT, &m_strPassDClarity})
        *p = pass;
    for (QString* f : {&m_strFailDEch, &m_strFailDE94, &m_strFailDE00, &m_strFailDEcmc,
                       &m_strFailDHaze, &m_strFailDT, &m_strFailDClarity})
        *f = fail;
}

CNorm::~CNorm() = default;

void CNorm::Serialize(CArchive& ar)
{
    // The sixteenth string is the DE*94 fail text (files written by earlier
    // versions hold the DE*ch fail text there; it is read as the DE*94 one).
    QString* const strings[] = {
        &m_strLowL, &m_strPassL, &m_strHighL,
        &m_strLowA, &m_strPassA, &m_strHighA,
        &m_strLowB, &m_strPassB, &m_strHighB,
        &m_strPassDEab, &m_strFailDEab,
        &m_strPassDEch, &m_strFailDEch,
        &m_strPassDE94, &m_strFailDE94,
        &m_strPassDE00, &m_strFailDE00,
        &m_strPassDEcmc, &m_strFailDEcmc,
        &m_strPassDHaze, &m_strFailDHaze,
        &m_strPassDT, &m_strFailDT,
    };
    // The tolerances follow every text except the clarity pair, rather than sitting beside their
    // texts as in the class. Reordering either table, or moving the clarity pair, changes the
    // stored layout, and files written in the old order then read into the wrong members.
    float* const tolerances[] = {
        &m_fTolL, &m_fTolA, &m_fTolB, &m_fTolDEab, &m_fTolDEch, &m_fTolDE94,
        &m_fTolDE00, &m_fTolDEcmc, &m_fTolDHaze, &m_fTolDT, &m_fTolDClarity,
    };
    if (ar.IsStoring()) {
        ar << m_nFormula;
        for (QString* s : strings)
            ar << *s;
        for (float* t : tolerances)
            ar << *t;
        ar << m_strPassDClarity << m_strFailDClarity;
    } else {
        ar >> m_nFormula;
        for (QString* s : strings)
            ar >> *s;
        for (float* t : tolerances)
            ar >> *t;
        ar >> m_strPassDClarity >> m_strFailDClarity;
    }
}
