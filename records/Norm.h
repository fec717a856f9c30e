#pragma once
// The tolerance record: the chosen difference formula, a tolerance for each
// colour component and each total difference, and the verdict texts.

#include <QString>
#include <cstdint>

class CArchive;

class CNorm
{
public:
    // Tolerances 0.5, formula 0, texts from the string table of the active
    // language.
    CNorm();
    virtual ~CNorm();

    // The stored form (no class name or schema in front). Throws
    // CArchiveException on a short stream; the record then keeps its earlier
    // values in the members not yet reached.
    virtual void Serialize(CArchive& ar);

    // 0 DHaze, 1 DT, 2 DE*ab, 3 DClarity, 4 DE*ch, 5 DE*94, 6 DE*00, 7 DEcmc
    int32_t m_nFormula = 0;
    float m_fTolL = 0.5f;
    QString m_strLowL, m_strPassL, m_strHighL;
    float m_fTolA = 0.5f;
    QString m_strLowA, m_strPassA, m_strHighA;
    float m_fTolB = 0.5f;
    QString m_strLowB, m_strPassB, m_strHighB;
    float m_fTolDEab = 0.5f;
    QString m_strPassDEab, m_strFailDEab;
    float m_fTolDEch = 0.5f;
    QString m_strPassDEch, m_strFailDEch;
    float m_fTolDE94 = 0.5f;
    QString m_strPassDE94, m_strFailDE94;
    float m_fTolDE00 = 0.5f;
    QString m_strPassDE00, m_strFailDE00;
    float m_fTolDEcmc = 0.5f;
    QString m_strPassDEcmc, m_strFailDEcmc;
    float m_fTolDHaze = 0.5f;
    QString m_strPassDHaze, m_strFailDHaze;
    float m_fTolDT = 0.5f;
    QString m_strPassDT, m_strFailDT;
    float m_fTolDClarity = 0.5f;
    QString m_strPassDClarity, m_strFailDClarity;
};
