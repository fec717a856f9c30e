/*
 * Turns one colour record's results into the display texts of the result-parameter table, one SCI
 * row and one SCE row. A RowFormatter is built for each geometry, and its run writes every slot in
 * table order. A value becomes "-" or a condition text when its illuminant/observer condition does
 * not hold, when it is a difference without a standard, when its index is undefined or when the
 * number is not finite. Pass/fail texts use the options' tolerance record, or the record context's
 * when the options have none. MilmReferenceAt computes the reference points that the options carry
 * for the distance text, and FormatValueByName formats single SCI values by name.
 */
#include "ResultFormat.h"

#include "Color.h"
#include "ColorimetryTables.h"
#include "Indices.h"
#include "Munsell.h"
#include "Norm.h"
#include "NumberFormat.h"
#include "ParamTable.h"
#include "RecordContext.h"
#include "StringTable.h"

#include <cmath>

namespace {

// Resource ids passed to LoadResString: the prefix of condition texts and the two words of the
// out-of-range EBC texts.
enum : unsigned { IDS_SHOW_CONDITION = 41154, IDS_LESS_THAN = 32822, IDS_GREATER_THAN = 167 };

// The text of every value that is not available; the string is built once and shared by all calls.
const QString& dash()
{
    static const QString d = QStringLiteral("-");
    return d;
}

QString f2(double v) { return FormatFixed(v, 2); }
QString f4(double v) { return FormatFixed(v, 4); }

// Where a value applies.
enum Condition { CondD65, CondCD50D65, CondD65_10, CondCD65, CondC2 };

const QString& conditionText(Condition c)
{
    static const QString texts[] = {
        QStringLiteral("D65"), QStringLiteral("C/D50/D65"), QStringLiteral("D65/10\u00B0"),
        QStringLiteral("C/D65"), QStringLiteral("C/2\u00B0"),
    };
    return texts[c];
}

// Whether condition c applies to the record's illuminant and observer. For example, CondCD65
// accepts illuminant C or D65 with either observer, while CondC2 also needs the 2° observer. An
// unknown condition gives false.
bool holds(Condition c, int ill, int obs)
{
    switch (c) {
    case CondD65: return ill == IllD65;
    case CondCD50D65: return ill == IllC || ill == IllD50 || ill == IllD65;
    case CondD65_10: return ill == IllD65 && obs == Observer10;
    case CondCD65: return ill == IllC || ill == IllD65;
    case CondC2: return ill == IllC && obs == Observer2;
    }
    return false;
}

const char* const kGradeTexts[9] = {"5", "4-5", "4", "3-4", "3", "2-3", "2", "1-2", "1"};

// Truncates the grade code to an index into kGradeTexts. For example, 1.7 gives index 1, which is
// "4-5". Negative codes, NaN (the negated comparison catches it) and indices above 8 give "-".
QString gradeText(float code)
{
    const int c = int(code);
    if (!(code >= 0.0f) || c > 8)
        return dash();
    return QString::fromLatin1(kGradeTexts[c]);
}

// The texts of one geometry.
class RowFormatter
{
public:
    // Keeps references to the colour, the options and the prefix, so the formatter must not
    // outlive them. The m_s pointer and m_undefStd are set only when the colour has a standard;
    // otherwise m_undefStd stays 0 and undefDiff reduces to undef.
    RowFormatter(const CColor& c, int g, const ResultFormatOptions& o, const QString& prefix)
        : m_c(c), m_g(g), m_r(g == 0 ? c.m_resSci : c.m_resSce), m_std(c.GetStandard()),
          m_prefix(prefix), m_opt(o)
    {
        m_ill = c.m_nIlluminant;
        m_obs = c.m_nObserver;
        m_undef = UndefinedIndices(c, g);
        if (m_std) {
            m_s = g == 0 ? &m_std->m_resSci : &m_std->m_resSce;
            m_undefStd = UndefinedIndices(*m_std, g);
        }
    }

    void run(QString* t) const;

private:
    bool hasStd() const { return m_std != nullptr; }
    // A difference: "-" without a standard.
    QString diff(double v) const { return hasStd() ? f2(v) : dash(); }
    // A value of another illuminant/observer: "-" with a standard, the
    // condition without.
    QString notApplicable(Condition c) const { return hasStd() ? dash() : m_prefix + conditionText(c); }
    // Shows the value only when the condition holds. Otherwise the text is "-" if there is a
    // standard, or the prefix and the condition (such as "C/2°") if there is none.
    QString bound(Condition c, double v) const { return holds(c, m_ill, m_obs) ? f2(v) : notApplicable(c); }
    bool undef(uint32_t bit) const { return (m_undef & bit) != 0; }
    // A difference counts as undefined when the bit is set for the sample or for its standard.
    bool undefDiff(uint32_t bit) const { return ((m_undef | m_undefStd) & bit) != 0; }
    QString passFail(double value, double tol, const QString& pass, const QString& fail) const;

    const CColor& m_c;
    int m_g;
    const CColorResult& m_r;
    const CColor* m_std;
    const CColorResult* m_s = nullptr;
    const QString& m_prefix;
    const ResultFormatOptions& m_opt;
    int m_ill = 0, m_obs = 0;
    uint32_t m_undef = 0, m_undefStd = 0;
};

// A NaN or infinite value or tolerance gives "-" instead of a verdict.
QString RowFormatter::passFail(double value, double tol, const QString& pass, const QString& fail) const
{
    if (!std::isfinite(value) || !std::isfinite(tol))
        return dash();
    // A value equal to its tolerance passes, as in the verdicts.
    return value <= tol ? pass : fail;
}

// Writes t[0..179] for both rows, and t[180..224] only for the SCI row (m_g == 0). t must hold at
// least 225 texts.
void RowFormatter::run(QString* t) const
{
    const CColorResult& r = m_r;
    const bool sci = m_g == 0;

    // L*, a*, b*, with the standard's offsets taken off for display.
    float offL = 0, offA = 0, offB = 0;
    // Offsets are taken off only when the options are not raw, an offset standard is given and its
    // flag is exactly 1. For example, L* 52.30 with offset 2.30 shows "50.00". The differences are
    // shown unshifted.
    if (!m_opt.raw && m_opt.offsetStandard && m_opt.offsetStandard->m_bLabOffset == 1) {
        offL = m_opt.offsetStandard->m_fOffsetL;
        offA = m_opt.offsetStandard->m_fOffsetA;
        offB = m_opt.offsetStandard->m_fOffsetB;
    }
    t[0] = f2(r.m_fL - offL);
    t[1] = diff(r.m_fDL);
    t[2] = f2(r.m_fA - offA);
    t[3] = diff(r.m_fDa);
    t[4] = f2(r.m_fB - offB);
    t[5] = diff(r.m_fDb);
    t[6] = f2(r.m_fC);
    t[7] = diff(r.m_fDC);
    t[8] = f2(r.m_fHue);
    t[9] = diff(r.m_fDH);

    t[10] = f2(r.m_fX);
    t[11] = diff(r.m_fDX);
    t[12] = f2(r.m_fY);
    t[13] = diff(r.m_fDY);
    t[14] = f2(r.m_fZ);
    t[15] = diff(r.m_fDZ);
    t[16] = f4(r.m_fx);
    t[17] = hasStd() ? f4(r.m_fDx) : dash();
    t[18] = f4(r.m_fy);
    t[19] = hasStd() ? f4(r.m_fDy) : dash();

    t[20] = f2(r.m_fu);
    t[21] = diff(r.m_fDu);
    t[22] = f2(r.m_fv);
    t[23] = diff(r.m_fDv);
    t[24] = diff(r.m_fDuv);

    t[25] = f2(r.m_fLHunter);
    t[26] = diff(r.m_fDLHunter);
    t[27] = f2(r.m_faHunter);
    t[28] = diff(r.m_fDaHunter);
    t[29] = f2(r.m_fbHunter);
    t[30] = diff(r.m_fDbHunter);

    t[31] = diff(r.m_fDEab);
    t[32] = diff(r.m_fDEch);
    t[33] = diff(r.m_fDEuv);
    t[34] = diff(r.m_fDEcmc);
    t[35] = diff(r.m_fDE94);
    t[36] = diff(r.m_fDE00);
    t[37] = diff(r.m_fDEHunter);
    // The 555 value is truncated by int() and shown only when a standard exists and the value is
    // finite; int() of a NaN or infinite value would not be defined.
    t[38] = hasStd() && std::isfinite(r.m_f555) ? QString::number(int(r.m_f555)) : dash();

    // Densities: status A, T, E, M as C, M, Y, then the visual density.
    static const int kDensitySlot[13] = {3, 2, 1, 6, 5, 4, 12, 11, 10, 9, 8, 7, 0};
    // Slots 39..51 hold densities and 52..64 hold their differences, read through kDensitySlot.
    // For example, k = 0 reads density index 3 and tests bit UndefDensityFirst << 3.
    for (int k = 0; k < 13; ++k) {
        const int j = kDensitySlot[k];
        const uint32_t bit = UndefDensityFirst << j;
        t[39 + k] = undef(bit) ? dash() : f2(r.m_fDensity[j]);
        t[52 + k] = !hasStd() || undefDiff(bit) ? dash() : f2(r.m_fDDensity[j]);
    }

    t[65] = hasStd() ? gradeText(r.m_fStainGrade) : dash();
    t[66] = hasStd() ? gradeText(r.m_fChangeGrade) : dash();

    t[67] = bound(CondD65, r.m_fTintCie);
    t[68] = bound(CondCD50D65, r.m_fTintE313);
    t[69] = bound(CondD65_10, r.m_fTintGanz);
    t[70] = bound(CondD65, r.m_fWiCie);
    t[71] = bound(CondD65_10, r.m_fWiGanz);
    t[72] = f2(r.m_fWiHunter);
    t[73] = f2(r.m_fWiTaube);
    t[74] = f2(r.m_fWiBerger);
    t[75] = bound(CondCD65, r.m_fWiAatcc);
    t[76] = bound(CondC2, r.m_fWiE313_73);
    t[77] = bound(CondCD50D65, r.m_fWiE313_10);
    // "-" only when C/2° holds and the index is undefined. Otherwise bound gives the value or the
    // not-applicable text.
    t[78] = undef(UndefYiE313_73) && holds(CondC2, m_ill, m_obs) ? dash() : bound(CondC2, r.m_fYiE313_73);
    t[79] = bound(CondCD65, r.m_fYiE313_10);
    t[80] = undef(UndefYiD1925) && holds(CondC2, m_ill, m_obs) ? dash() : bound(CondC2, r.m_fYiD1925);
    t[81] = f2(r.m_fIsoBrightness);

    t[82] = diff(r.m_fDTintCie);
    t[83] = diff(r.m_fDTintE313);
    t[84] = diff(r.m_fDTintGanz);
    t[85] = diff(r.m_fDWiCie);
    t[86] = diff(r.m_fDWiGanz);
    t[87] = diff(r.m_fDWiHunter);
    t[88] = diff(r.m_fDWiTaube);
    t[89] = diff(r.m_fDWiBerger);
    t[90] = diff(r.m_fDWiAatcc);
    t[91] = diff(r.m_fDWiE313_73);
    t[92] = diff(r.m_fDWiE313_10);
    t[93] = undefDiff(UndefYiE313_73) ? dash() : diff(r.m_fDYiE313_73);
    t[94] = diff(r.m_fDYiE313_10);
    t[95] = undefDiff(UndefYiD1925) ? dash() : diff(r.m_fDYiD1925);
    t[96] = diff(r.m_fDIsoBrightness);

    const bool c2 = holds(CondC2, m_ill, m_obs);
    t[97] = f2(r.m_fGloss);
    // Munsell values exist only under C/2°. The hue text is the hue number followed by the family
    // name of the truncated family code.
    if (c2 && undef(UndefMunsell)) {
        t[98] = t[99] = t[100] = dash();
    } else if (c2) {
        t[98] = f2(r.m_fMunsellV);
        t[99] = f2(r.m_fMunsellHue) + QLatin1String(MunsellFamilyName(int(r.m_fMunsellFamily)));
        t[100] = f2(r.m_fMunsellC);
    } else {
        t[98] = t[99] = t[100] = notApplicable(CondC2);
    }
    t[101] = diff(r.m_fDGloss);
    const QString c2Only = m_prefix + conditionText(CondC2);
    // Unlike notApplicable, Pt-Co shows the C/2° condition text even with a standard. Its
    // difference shows "-" first of all when there is no standard.
    t[102] = !c2 ? c2Only : undef(UndefPtCo) ? dash() : f2(r.m_fPtCo);
    t[103] = !hasStd() ? dash() : !c2 ? c2Only : undefDiff(UndefPtCo) ? dash() : f2(r.m_fDPtCo);
    t[104] = t[105] = dash();
    // Percentages and the Gardner colour are single-precision values, like
    // every value shown.
    t[106] = hasStd() && !undef(UndefAppearanceStrength) ? f2(100.0f * r.m_fAppearanceStrength) + u'%' : dash();
    t[107] = hasStd() && !undef(UndefColorStrength) ? f2(100.0f * r.m_fColorStrength) + u'%' : dash();
    // Gardner step and fraction combined: 3 and 0.25 show "3.25" under C/2°.
    t[108] = bound(CondC2, float(r.m_nGardnerStep) + r.m_fGardnerFrac);
    t[109] = diff(r.m_fOtherStrength);

    t[110] = f2(r.m_fKSMax);
    // One K/S text per spectrum point fills t[111..153], so the mean reflectance lands at t[154].
    for (int k = 0; k < kSpectrumPoints; ++k)
        t[111 + k] = f2(r.m_fKS[k]);
    t[154] = f2(r.m_fMeanReflectance);

    if (c2) {
        // The SCI row signs values above 0.5, the SCE row from 0.5 on.
        const float s = r.m_fSaybolt;
        // A Saybolt value of exactly 0.5 gets the "+" sign on the SCE row only.
        const bool plus = sci ? s > 0.5f : s >= 0.5f;
        t[155] = plus ? u'+' + FormatFixed(s, 0) : FormatFixed(s, 0);
        t[156] = undef(UndefAstmD1500) ? dash()
                 : r.m_fAstmD1500 < 0.5f ? QStringLiteral("<0.5")
                                         : FormatFixed(r.m_fAstmD1500, 1);
    } else {
        t[155] = t[156] = c2Only;
    }
    // The nearest reference colour's name is the same in both rows; the two values after it are
    // indexed by geometry.
    t[157] = m_c.m_strNearestName;
    t[158] = f2(m_c.m_fScx[m_g]);
    t[159] = f2(m_c.m_fTcs[m_g]);

    // Without a standard or a tolerance record, all five verdict slots t[160..164] are "-".
    const CNorm* norm = m_opt.norm ? m_opt.norm : GetRecordContext().m_pNorm;
    if (hasStd() && norm) {
        t[160] = passFail(r.m_fDEcmc, norm->m_fTolDEcmc, norm->m_strPassDEcmc, norm->m_strFailDEcmc);
        t[161] = passFail(r.m_fDEab, norm->m_fTolDEab, norm->m_strPassDEab, norm->m_strFailDEab);
        t[162] = passFail(r.m_fDEch, norm->m_fTolDEch, norm->m_strPassDEch, norm->m_strFailDEch);
        t[163] = passFail(r.m_fDE94, norm->m_fTolDE94, norm->m_strPassDE94, norm->m_strFailDE94);
        t[164] = passFail(r.m_fDE00, norm->m_fTolDE00, norm->m_strPassDE00, norm->m_strFailDE00);
    } else {
        for (int k = 160; k <= 164; ++k)
            t[k] = dash();
    }

    const LabPoint& ref = sci ? m_opt.refSci : m_opt.refSce;
    const double dl = double(r.m_fL) - ref.L, da = double(r.m_fA) - ref.a, db = double(r.m_fB) - ref.b;
    // Euclidean L*a*b* distance to the row's reference point. For example, L* 50 against 47 and a*
    // 4 against 0, with equal b*, gives sqrt(9 + 16), shown as "5.00".
    t[165] = f2(float(std::sqrt(dl * dl + da * da + db * db)));

    // Maps the illuminant to the index of the three-value haze, transmittance and difference
    // arrays. Any illuminant other than A, C or D65 leaves -1, and those texts become "-".
    int slot = -1;   // haze triple slot of the illuminant
    if (m_ill == IllA)
        slot = 0;
    else if (m_ill == IllC)
        slot = 1;
    else if (m_ill == IllD65)
        slot = 2;
    // Haze appears only on the SCI row, only for a mapped illuminant and only when m_bHaze is
    // exactly 1.
    t[166] = sci && slot >= 0 && m_c.m_bHaze == 1 ? FormatTwoDecimals(m_c.m_fHaze[slot]) : dash();

    t[167] = f2(r.m_fY / 100.0f);
    // My and dM: logarithms of X, Y, Z, each at least 0.01.
    auto atLeast = [](float v) { return v < 0.01f ? 0.01f : v; };
    // The floor of 0.01 keeps the logarithms finite for zero or negative values. For example, Y =
    // 10 gives My = 100 · log10(10) = "100.00", and Y = 0 is taken as 0.01, giving 400.
    const float X1 = atLeast(r.m_fX), Y1 = atLeast(r.m_fY), Z1 = atLeast(r.m_fZ);
    float Xn, Yn, Zn;
    // Xn, Yn, Zn come from ReferenceWhite for the record's observer and illuminant; dM is computed
    // from them together with My.
    ReferenceWhite(m_obs, m_ill, Xn, Yn, Zn);
    const float my = 100.0f * std::log10(100.0f / Y1);
    t[168] = f2(my);
    t[169] = f2(100.0f * (std::log10(Xn / X1) - std::log10(Zn / Z1) + std::log10(Yn / Y1)) - my);

    // EBC colour, illuminant B with the 2° observer.
    if (m_ill == IllB && m_obs == Observer2) {
        auto ebc = [](float e) -> QString {
            if (e < 0.0f)
                return LoadResString(IDS_LESS_THAN) + QStringLiteral(" 0");
            if (e > 30.0f)
                return LoadResString(IDS_GREATER_THAN) + QStringLiteral(" 30");
            return f2(e);
        };
        // EBC texts come from two cubic polynomials, one in x and one in z = 1 − x − y. Results
        // below 0 or above 30 show the resource word followed by the bound.
        const double x = r.m_fx;
        const double z = float(1.0f - r.m_fx - r.m_fy);
        t[170] = ebc(float(2207.82235975516 * x * x * x - 2371.17559396565 * x * x
                           + 941.333536922021 * x - 133.824511718351));
        t[171] = ebc(float(-2656.48105467134 * z * z * z + 1659.72727372465 * z * z
                           - 396.506832316542 * z + 38.810113926617));
    } else {
        t[170] = t[171] = dash();
    }

    t[172] = QString::number(r.m_byRgb[0]);
    t[173] = QString::number(r.m_byRgb[1]);
    t[174] = QString::number(r.m_byRgb[2]);
    if (hasStd()) {
        // The ratio of integrated K/S to the standard's. For example, 2.0 over 1.6 shows
        // "125.00%". A zero standard value makes the ratio non-finite, and the text is "-".
        const double ratio = double(r.m_fIntegratedKS) / double(m_s->m_fIntegratedKS);
        t[175] = std::isfinite(ratio) ? f2(float(100.0 * ratio)) + u'%' : dash();
    } else {
        t[175] = dash();
    }
    // A weighted sum of the 0..255 RGB values, rounded to the nearest integer by the +500. For
    // example, RGB (255, 0, 0) gives (76245 + 500) / 1000 = 76.
    t[176] = QString::number((299 * r.m_byRgb[0] + 587 * r.m_byRgb[1] + 114 * r.m_byRgb[2] + 500) / 1000);

    // The SCE row stops here, so sce[180..224] keep the caller's texts.
    if (!sci) {
        t[177] = t[178] = t[179] = dash();
        return;
    }
    // The transmittance and haze differences need a mapped illuminant; the haze difference also
    // needs m_bHaze == 1. Clarity is always shown, and the haze spectrum t[182..224] needs only a
    // non-zero m_bHaze.
    t[177] = slot >= 0 ? FormatTwoDecimals(m_c.m_fTotalTrans[slot]) : dash();
    t[178] = hasStd() && m_c.m_bHaze == 1 && slot >= 0 ? FormatTwoDecimals(m_c.m_fDHaze[slot]) : dash();
    t[179] = hasStd() && slot >= 0 ? FormatTwoDecimals(m_c.m_fDTotalTrans[slot]) : dash();
    t[180] = FormatTwoDecimals(m_c.m_fClarity);
    t[181] = FormatTwoDecimals(m_c.m_fDClarity);
    for (int k = 0; k < kSpectrumPoints; ++k)
        t[182 + k] = m_c.m_bHaze ? FormatTwoDecimals(m_c.m_fHazeSpectrum[k]) : dash();
}

} // namespace

// Loads the condition prefix once for both rows: geometry 0 fills sci and geometry 1 fills sce.
int FormatResultValues(const CColor& color, QString* sci, QString* sce, const ResultFormatOptions& options)
{
    const QString prefix = LoadResString(IDS_SHOW_CONDITION);
    RowFormatter(color, 0, options, prefix).run(sci);
    RowFormatter(color, 1, options, prefix).run(sce);
    return 0;
}

MilmReference MilmReferenceAt(const CColor& color, int nObserver, int nIlluminant)
{
    // A fresh colour under that set: the values do not depend on what was
    // last done to the record's colour (a comparison shifts a sample by its
    // standard's offsets), and the colour itself is left alone. A record
    // is rebuilt from its spectra, or from the entered values in slots 0..2
    // of its spectra. A colour made from entered values directly holds them
    // only in its results: it is rebuilt from those (its X, Y, Z, or its
    // L*, a*, b* without a comparison's shift), as a change of set would.
    // The engine's reference white is kept as it was.
    const float wx = g_fWhiteX, wy = g_fWhiteY, wz = g_fWhiteZ;
    MilmReference ref;
    auto lab = [](const CColorResult& r) { return LabPoint{r.m_fL, r.m_fA, r.m_fB}; };
    // True if any of the six entered slots is non-zero. An entered record whose six slot values
    // are all zero takes the results path below.
    auto holdsValues = [&color] {
        for (int i = 0; i < 3; ++i) {
            if (color.m_fSci[i] != 0.0f || color.m_fSce[i] != 0.0f)
                return true;
        }
        return false;
    };
    if (color.m_dataType == DataTypeSpectral || holdsValues()) {
        // Rebuilds from the CSourceColor part of the record, so the observer and illuminant passed
        // in apply instead of the record's own.
        const CColor at(static_cast<const CSourceColor&>(color), nObserver, nIlluminant, nullptr);
        ref.sci = lab(at.m_resSci);
        ref.sce = lab(at.m_resSce);
    } else {
        const bool xyz = color.m_dataType == DataTypeXyz;
        const CColor* standard = color.GetStandard();
        // The shift applies only to L*a*b* entries whose standard is another record with a
        // non-zero offset flag. For example, a stored L* of 52.3 with offset 2.3 is rebuilt from
        // 50.0.
        const bool shifted = !xyz && standard && standard != &color && standard->m_bLabOffset;
        const LabPoint shift = shifted ? LabPoint{standard->m_fOffsetL, standard->m_fOffsetA,
                                                  standard->m_fOffsetB}
                                       : LabPoint{};
        // Each geometry's entered triple becomes a fresh colour, and the result is taken from that
        // colour's SCI result.
        auto entered = [&](const CColorResult& r) {
            const CColor at(xyz ? r.m_fX : r.m_fL - shift.L, xyz ? r.m_fY : r.m_fA - shift.a,
                            xyz ? r.m_fZ : r.m_fB - shift.b, xyz ? DataTypeXyz : DataTypeLab,
                            nObserver, nIlluminant, nullptr, 0);
            return lab(at.m_resSci);
        };
        ref.sci = entered(color.m_resSci);
        ref.sce = entered(color.m_resSce);
    }
    // Restored after both fresh colours have been built, so the globals read the same on return as
    // on entry.
    g_fWhiteX = wx;
    g_fWhiteY = wy;
    g_fWhiteZ = wz;
    return ref;
}

QString FormatValueByName(const CColor* pColor, const QString& name)
{
    if (!pColor)
        return QString();
    // Only SCI results are looked up, with no offsets taken off.
    const CColorResult& r = pColor->m_resSci;
    // Each name maps to a pointer to a CColorResult member. A new name needs only one entry here,
    // and the first exact, case-sensitive match wins.
    static const std::pair<const char*, float CColorResult::*> kValues[] = {
        {"L*", &CColorResult::m_fL},   {"DL*", &CColorResult::m_fDL},
        {"a*", &CColorResult::m_fA},   {"Da*", &CColorResult::m_fDa},
        {"b*", &CColorResult::m_fB},   {"WI(ASTM E313-73)", &CColorResult::m_fWiE313_73},
        {"DWI(ASTM E313-73)", &CColorResult::m_fDWiE313_73},
        {"X", &CColorResult::m_fX},    {"DX", &CColorResult::m_fDX},
    };
    for (const auto& [key, member] : kValues) {
        if (name == QLatin1String(key))
            return f2(r.*member);
    }
    return QString();
}
