// The result texts of the 225 parameters, SCI and SCE, and the label and
// two-decimal helpers.

#include "Color.h"
#include "LightSource.h"
#include "Norm.h"
#include "NumberFormat.h"
#include "ParamTable.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "ResultFormat.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Two smooth yellowish spectra (SCI; SCE 1.5 below): 30 -> 80 % and
// 28 -> 82 % with the step at 520 and 525 nm.
const float kStd[43] = {30.08f, 30.12f, 30.18f, 30.27f, 30.41f, 30.61f, 30.90f, 31.33f, 31.96f, 32.87f, 34.16f,
                        35.96f, 38.40f, 41.57f, 45.50f, 50.07f, 55.00f, 59.93f, 64.50f, 68.43f, 71.60f, 74.04f,
                        75.84f, 77.13f, 78.04f, 78.67f, 79.10f, 79.39f, 79.59f, 79.73f, 79.82f, 79.88f, 79.92f,
                        79.94f, 79.96f, 79.97f, 79.98f, 79.99f, 79.99f, 79.99f, 80.00f, 80.00f, 80.00f};
// Same 43-slot layout as kStd, with a lower bottom and a higher top, so the sample differs
// slightly from the standard.
const float kSmp[43] = {28.07f, 28.11f, 28.16f, 28.24f, 28.36f, 28.54f, 28.80f, 29.18f, 29.74f, 30.56f, 31.73f,
                        33.39f, 35.66f, 38.68f, 42.52f, 47.13f, 52.31f, 57.69f, 62.87f, 67.48f, 71.32f, 74.34f,
                        76.61f, 78.27f, 79.44f, 80.26f, 80.82f, 81.20f, 81.46f, 81.64f, 81.76f, 81.84f, 81.89f,
                        81.93f, 81.95f, 81.97f, 81.98f, 81.99f, 81.99f, 81.99f, 82.00f, 82.00f, 82.00f};

// Builds an SCE spectrum by taking 1.5 off every slot of a copy of an SCI one, leaving the
// constant array unchanged.
std::vector<float> sce(const float* sci)
{
    std::vector<float> r(sci, sci + 43);
    for (float& v : r)
        v -= 1.5f;
    return r;
}

// One text per parameter for each geometry, indexed like the name table, so the indices from
// FindResultParam address both rows.
struct Texts
{
    QString sci[kResultParamCount];
    QString sce[kResultParamCount];
};

// Prefix of the text shown instead of a value that needs another illuminant or observer; the
// required condition follows it.
const QString kCondition = QStringLiteral("显示条件:");

class ResultFormatTest : public ::testing::Test
{
protected:
    // Installs this fixture's CNorm in the shared context so verdict texts come from norm, and
    // gives each reference colour its own name and L* of 0, 1, 2, and so on.
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings"), 0));
        RestoreDefaultRecordContext();
        norm = std::make_unique<CNorm>();
        RecordContext& ctx = GetRecordContext();
        ctx.m_pNorm = norm.get();
        for (int i = 0; i < kRefColorCount; ++i) {
            ctx.m_arrRefColors[i].m_strName = QStringLiteral("ref %1").arg(i);
            ctx.m_arrRefColors[i].m_fL = float(i);
        }
    }
    // Resets the context so that it no longer points at this fixture's norm after the fixture is
    // destroyed.
    void TearDown() override { RestoreDefaultRecordContext(); }

    // A standard and a sample from the two spectra, both geometries.
    void makePair(int observer, int illuminant)
    {
        const std::vector<float> stdSce = sce(kStd), smpSce = sce(kSmp);
        // The standard is built first because the sample's constructor takes its address; only the
        // sample, built against it, gets differences and verdicts.
        standard = std::make_unique<CColor>(kStd, stdSce.data(), 2, observer, illuminant, nullptr, 0);
        sample = std::make_unique<CColor>(kSmp, smpSce.data(), 2, observer, illuminant, standard.get(), 0);
    }

    // Prefills every SCE text with "untouched" so tests can tell which SCE slots
    // FormatResultValues leaves alone, and expects it to return 0.
    static std::unique_ptr<Texts> format(const CColor& c, const ResultFormatOptions& o = {true, nullptr})
    {
        auto t = std::make_unique<Texts>();
        for (QString& s : t->sce)
            s = QStringLiteral("untouched");
        EXPECT_EQ(FormatResultValues(c, t->sci, t->sce, o), 0);
        return t;
    }

    std::unique_ptr<CNorm> norm;
    std::unique_ptr<CColor> standard, sample;
};

// Reports the name of a failed lookup next to the failure it causes.
int param(const char* name)
{
    const int i = FindResultParam(QString::fromUtf8(name));
    EXPECT_GE(i, 0) << name;
    return i;
}

// Looks for "nan" and "inf" in any case in both rows, the words a plain float-to-text conversion
// gives for non-finite values.
void expectNoNumberFaults(const Texts& t)
{
    for (int i = 0; i < kResultParamCount; ++i) {
        for (const QString* s : {&t.sci[i], &t.sce[i]}) {
            EXPECT_FALSE(s->contains(QLatin1String("nan"), Qt::CaseInsensitive)) << i << " " << s->toStdString();
            EXPECT_FALSE(s->contains(QLatin1String("inf"), Qt::CaseInsensitive)) << i << " " << s->toStdString();
        }
    }
}

} // namespace

TEST_F(ResultFormatTest, SpectralSampleAgainstItsStandard)
{
    // Expected texts worked out outside the engine: X, Y, Z integrated from
    // the shared data tables; L*a*b*, L*u*v* and CIEDE2000 with
    // python3-colormath (white 98.04, 100, 118.10); Hunter Lab and the
    // rest by hand from their formulas.
    makePair(Observer2, IllC);
    const auto t = format(*sample);
    struct Case {
        const char* name;
        const char* sci;
        const char* sce;
    } cases[] = {
        {"L*", "85.07", "84.30"}, {"a*", "2.78", "2.82"}, {"b*", "37.06", "37.89"},
        {"c*", "37.16", "37.99"}, {"h", "85.72", "85.75"},
        {"DL*", "-0.29", "-0.30"}, {"Da*", "1.75", "1.77"}, {"Db*", "2.81", "2.90"},
        {"X", "66.10", "64.63"}, {"Y", "66.15", "64.65"}, {"Z", "38.13", "36.36"},
        {"x", "0.3880", "0.3902"}, {"y", "0.3882", "0.3903"},
        {"u*", "27.20", "27.64"}, {"v*", "51.61", "52.46"},
        {"L(Hunter)", "81.33", "80.41"}, {"a(Hunter)", "2.74", "2.77"}, {"b(Hunter)", "29.15", "29.49"},
        {"DE*ab", "3.32", "3.41"}, {"DE*uv", "5.23", "5.33"}, {"DE*00", "1.67", "1.69"},
        {"DEab(Hunter)", "2.44", "2.47"},
        {"DENSITY K", "0.15", "0.16"}, {"DENSITY(A) Y", "0.52", "0.54"},
        {"Tint(E313)", "-30.96", "-31.85"}, {"WI(ASTM E313-10)", "-118.78", "-125.57"},
        {"WI(ASTM E313-73)", "-69.26", "-70.76"}, {"YI(ASTM E313-73)", "51.18", "52.36"},
        {"YI(ASTM E313-10)", "66.54", "68.08"}, {"YI(D1925)", "66.80", "68.35"},
        {"ISO2470", "32.12", "30.62"},
        {"Pt-Co/Hazen/APHA", "500.00", "500.00"}, {"Saybolt", "+4", "+4"}, {"ASTM Color", "1.0", "1.0"},
        {"Appearance strength", "113.02%", "113.16%"}, {"Color strength", "113.41%", "113.70%"},
        {"Integrated Strength", "114.08%", "114.22%"},
        {"K/S(MAX)", "0.92", "1.01"}, {"K/S(550nm)", "0.08", "0.09"}, {"VisibleLight(T%)", "65.96", "64.46"},
        {"Brightness coefficient(Y%)", "0.66", "0.65"}, {"My", "17.95", "18.94"}, {"dM", "-31.98", "-33.07"},
        // Bound to other illuminants, with a standard: "-".
        {"Tint(CIE)", "-", "-"}, {"WI(CIE)", "-", "-"}, {"Tint(Ganz)", "-", "-"}, {"WI(Ganz)", "-", "-"},
        {"Klett", "-", "-"}, {"DKlett", "-", "-"}, {"EBC(x)", "-", "-"}, {"EBC(z)", "-", "-"},
        {"other strength", "0.00", "0.00"},
        // Haze values: none in this record (transmittance 0 under C).
        {"Haze", "-", "-"}, {"Total Tran", "0.00", "-"}, {"DHaze", "-", "-"}, {"DT", "0.00", "-"},
    };
    for (const Case& c : cases) {
        const int i = param(c.name);
        EXPECT_EQ(t->sci[i].toStdString(), c.sci) << c.name;
        EXPECT_EQ(t->sce[i].toStdString(), c.sce) << c.name;
    }
    // R is compared with the engine's own byte rather than a constant.
    EXPECT_EQ(t->sci[param("R")].toInt(), sample->m_resSci.m_byRgb[0]);

    // Every parameter has a text; SCE 180..224 are left as given.
    for (int i = 0; i < kResultParamCount; ++i) {
        EXPECT_FALSE(t->sci[i].isEmpty()) << i;
        if (i < 180)
            EXPECT_NE(t->sce[i], QStringLiteral("untouched")) << i;
        else
            EXPECT_EQ(t->sce[i], QStringLiteral("untouched")) << i;
    }
    expectNoNumberFaults(*t);

    // The sample's total difference lies beyond the default tolerance.
    EXPECT_EQ(t->sci[param("P/F DE*ab")], norm->m_strFailDEab);
    // The 555 shade code is a three-character text.
    EXPECT_EQ(t->sci[param("555")].size(), 3);
}

TEST_F(ResultFormatTest, TextsIgnoreTheUserLocale)
{
    makePair(Observer2, IllC);
    const auto plain = format(*sample);
    // The locale name is copied into a std::string because a later setlocale call may overwrite
    // the buffer it points into.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 not available";
    const auto german = format(*sample);
    // Restored before the checks so later tests run under the original locale.
    std::setlocale(LC_ALL, saved.c_str());
    for (int i = 0; i < kResultParamCount; ++i) {
        EXPECT_EQ(german->sci[i], plain->sci[i]) << i;
        EXPECT_EQ(german->sce[i], plain->sce[i]) << i;
    }
    EXPECT_EQ(german->sci[0], QStringLiteral("85.07"));
}

// Under A and the 10° observer, values tied to other conditions show the condition for a standard
// and "-" for a sample, except for the listed items that show it for both, or only for the sample.
TEST_F(ResultFormatTest, BoundValuesWithAndWithoutStandard)
{
    makePair(Observer10, IllA);
    const auto s = format(*standard);
    const auto m = format(*sample);
    struct Case {
        const char* name;
        QString standard, sample;
    } cases[] = {
        {"Tint(CIE)", kCondition + "D65", "-"},
        {"WI(CIE)", kCondition + "D65", "-"},
        {"Tint(Ganz)", kCondition + "D65/10\u00B0", "-"},
        {"WI(Ganz)", kCondition + "D65/10\u00B0", "-"},
        {"Tint(E313)", kCondition + "C/D50/D65", "-"},
        {"WI(AATCC)", kCondition + "C/D65", "-"},
        {"YI(ASTM E313-73)", kCondition + "C/2\u00B0", "-"},
        {"V(Munsell)", kCondition + "C/2\u00B0", "-"},
        {"H(Munsell)", kCondition + "C/2\u00B0", "-"},
        {"C(Munsell)", kCondition + "C/2\u00B0", "-"},
        {"Gardner Color", kCondition + "C/2\u00B0", "-"},
        // Shown with the condition also for a sample.
        {"Pt-Co/Hazen/APHA", kCondition + "C/2\u00B0", kCondition + "C/2\u00B0"},
        {"Saybolt", kCondition + "C/2\u00B0", kCondition + "C/2\u00B0"},
        {"ASTM Color", kCondition + "C/2\u00B0", kCondition + "C/2\u00B0"},
        {"DPt-Co/Hazen/APHA", "-", kCondition + "C/2\u00B0"},
    };
    for (const Case& c : cases) {
        // SCE is checked for the standard only; for the sample only SCI is checked.
        EXPECT_EQ(s->sci[param(c.name)], c.standard) << c.name;
        EXPECT_EQ(s->sce[param(c.name)], c.standard) << c.name;
        EXPECT_EQ(m->sci[param(c.name)], c.sample) << c.name;
    }
    // The CIE indices need D65 only, the Ganz ones D65 with the 10° observer.
    std::unique_ptr<CColor> d65 = std::make_unique<CColor>(kStd, kStd, 0, Observer2, IllD65, nullptr, 0);
    const auto d = format(*d65);
    // A value that can be shown is compared with the engine's own float printed to two decimals.
    EXPECT_EQ(d->sci[param("Tint(CIE)")], QString::number(d65->m_resSci.m_fTintCie, 'f', 2));
    EXPECT_EQ(d->sci[param("WI(CIE)")], QString::number(d65->m_resSci.m_fWiCie, 'f', 2));
    EXPECT_EQ(d->sci[param("Tint(Ganz)")], kCondition + "D65/10\u00B0");
    EXPECT_EQ(d->sci[param("YI(ASTM E313-10)")], QString::number(d65->m_resSci.m_fYiE313_10, 'f', 2));
    // WI(ASTM E313-73) needs C/2°, so under D65 it still shows the condition.
    EXPECT_EQ(d->sci[param("WI(ASTM E313-73)")], kCondition + "C/2\u00B0");
    // Re-evaluating the same record under D65 / 10° makes WI(Ganz) a number.
    d65->SetObserverIlluminant(Observer10, IllD65);
    EXPECT_EQ(format(*d65)->sci[param("WI(Ganz)")], QString::number(d65->m_resSci.m_fWiGanz, 'f', 2));

    // A standard has no differences, grades, shade code or verdicts.
    for (const char* name : {"DL*", "DE*ab", "DEcmc", "555", "Staining fastness", "Color fastness",
                             "(D)DENSITY K", "DWI(CIE)", "DISO2470", "P/F DEcmc", "P/F DE*00",
                             "Appearance strength", "Integrated Strength", "other strength", "Dx"}) {
        EXPECT_EQ(s->sci[param(name)], QStringLiteral("-")) << name;
        EXPECT_NE(m->sci[param(name)], QStringLiteral("-")) << name;
    }
}

TEST_F(ResultFormatTest, PassFailAtTheTolerance)
{
    makePair(Observer2, IllC);
    // DE*ab and DE*00 tolerances equal to the differences pass, and a DEcmc tolerance one float
    // step below the difference fails, so a difference equal to its tolerance counts as a pass.
    norm->m_fTolDEab = sample->m_resSci.m_fDEab;
    norm->m_fTolDE00 = sample->m_resSci.m_fDE00;
    norm->m_fTolDEcmc = std::nextafter(sample->m_resSci.m_fDEcmc, 0.0f);
    // Re-evaluates the verdicts against the new tolerances; the formatter's verdict texts must
    // agree with the stored verdicts.
    sample->EvaluateTolerance(norm.get());
    const auto t = format(*sample);
    EXPECT_EQ(t->sci[param("P/F DE*ab")], norm->m_strPassDEab);
    EXPECT_EQ(t->sci[param("P/F DE*ab")], sample->m_resSci.m_strVerdictDEab);   // as the verdict
    EXPECT_EQ(t->sci[param("P/F DE*00")], norm->m_strPassDE00);
    EXPECT_EQ(t->sci[param("P/F DEcmc")], norm->m_strFailDEcmc);
    EXPECT_EQ(t->sci[param("P/F DEcmc")], sample->m_resSci.m_strVerdictDEcmc);

    // A norm given in the options replaces the context's: only loose holds the text "ok", and its
    // DE94 tolerance of 100 passes.
    ResultFormatOptions other(true, nullptr);
    CNorm loose;
    loose.m_strPassDE94 = QStringLiteral("ok");
    loose.m_fTolDE94 = 100.0f;
    other.norm = &loose;
    EXPECT_EQ(format(*sample, other)->sci[param("P/F DE*94")], QStringLiteral("ok"));
}

TEST_F(ResultFormatTest, SpecialTexts)
{
    makePair(Observer2, IllC);
    CColor& c = *sample;
    // SCI and SCE both get Saybolt 0.5, yet they are expected to show different texts.
    c.m_resSci.m_fSaybolt = c.m_resSce.m_fSaybolt = 0.5f;
    c.m_resSci.m_fAstmD1500 = 0.4f;
    c.m_resSci.m_byRgb[0] = 255;
    c.m_resSci.m_byRgb[1] = c.m_resSci.m_byRgb[2] = 0;
    c.m_resSci.m_fMunsellV = 5.0f;
    // Hue 7.5 with family 2.0 is expected as "7.50YR": the hue number with two decimals, followed
    // by the family's letters.
    c.m_resSci.m_fMunsellHue = 7.5f;
    c.m_resSci.m_fMunsellFamily = 2.0f;
    c.m_resSci.m_fMunsellC = 4.25f;
    // 654.9 shows as 654, so the shade code is cut, not rounded.
    c.m_resSci.m_f555 = 654.9f;
    // A whole grade of 3.0 shows as the half-step text "3-4".
    c.m_resSci.m_fStainGrade = 3.0f;
    // Shown as the single-precision values they are: 5 + 0.0049999 is 5.005
    // as a float, 100 * 1.13475001 is 113.474998.
    c.m_resSci.m_nGardnerStep = 5;
    c.m_resSci.m_fGardnerFrac = 0.0049999f;
    c.m_resSci.m_fColorStrength = 1.13475001f;
    // 5.005 rounds up to "5.01", and 113.474998 rounds down to "113.47".
    auto t = format(c);
    EXPECT_EQ(t->sci[param("Gardner Color")], QStringLiteral("5.01"));
    EXPECT_EQ(t->sci[param("Color strength")], QStringLiteral("113.47%"));
    EXPECT_EQ(t->sci[param("Saybolt")], QStringLiteral("0"));    // above 0.5 only
    EXPECT_EQ(t->sce[param("Saybolt")], QStringLiteral("+0"));   // from 0.5 on
    EXPECT_EQ(t->sci[param("ASTM Color")], QStringLiteral("<0.5"));
    EXPECT_EQ(t->sci[param("Gray")], QStringLiteral("76"));
    EXPECT_EQ(t->sci[param("H(Munsell)")], QStringLiteral("7.50YR"));
    EXPECT_EQ(t->sci[param("V(Munsell)")], QStringLiteral("5.00"));
    EXPECT_EQ(t->sci[param("C(Munsell)")], QStringLiteral("4.25"));
    EXPECT_EQ(t->sci[param("555")], QStringLiteral("654"));
    EXPECT_EQ(t->sci[param("Staining fastness")], QStringLiteral("3-4"));

    // EBC colour under B / 2° only.
    c.SetObserverIlluminant(Observer2, IllB);
    struct Case {
        float x;
        QString text;
    } ebc[] = {{0.1f, QStringLiteral("小于 0")}, {0.6f, QStringLiteral("大于 30")}, {0.45f, QStringLiteral("10.80")}};
    // Only m_fx changes between rounds: below and above a range give fixed texts, and 0.45 gives
    // 10.80.
    for (const Case& e : ebc) {
        c.m_resSci.m_fx = e.x;
        EXPECT_EQ(format(c)->sci[param("EBC(x)")], e.text) << e.x;
    }
}

TEST_F(ResultFormatTest, OffsetsAndMilm)
{
    // Entered L*a*b* of 50, 2 and 3 under D65 / 2°, with no standard.
    CColor lab(50.0f, 2.0f, 3.0f, DataTypeLab, Observer2, IllD65, nullptr, 0);
    // Offsets are taken off the shown values: 50 - 1 = 49, 2 - (-0.5) = 2.5, 3 - 0.25 = 2.75, in
    // both rows.
    CSourceColor offsetStandard;
    offsetStandard.m_bLabOffset = 1;
    offsetStandard.m_fOffsetL = 1.0f;
    offsetStandard.m_fOffsetA = -0.5f;
    offsetStandard.m_fOffsetB = 0.25f;

    ResultFormatOptions view(false, &offsetStandard);
    // Milm is the distance from these points: (50-40)² + (2-1)² + (3-2)² = 102 gives 10.10 for
    // SCI; refSce equals the colour, so SCE gives 0.
    view.refSci = {40.0f, 1.0f, 2.0f};
    view.refSce = {50.0f, 2.0f, 3.0f};
    auto t = format(lab, view);
    for (const QString* row : {t->sci, t->sce}) {
        EXPECT_EQ(row[param("L*")], QStringLiteral("49.00"));
        EXPECT_EQ(row[param("a*")], QStringLiteral("2.50"));
        EXPECT_EQ(row[param("b*")], QStringLiteral("2.75"));
    }
    EXPECT_EQ(t->sci[param("Milm")], QStringLiteral("10.10"));   // sqrt(102), from the computed L*a*b*
    EXPECT_EQ(t->sce[param("Milm")], QStringLiteral("0.00"));

    // Either raw output or offsets switched off on the standard brings back the entered 50.00.
    view.raw = true;
    EXPECT_EQ(format(lab, view)->sci[param("L*")], QStringLiteral("50.00"));
    offsetStandard.m_bLabOffset = 0;
    view.raw = false;
    EXPECT_EQ(format(lab, view)->sci[param("L*")], QStringLiteral("50.00"));

    // The reference point of a record under another set, the record left as
    // it was.
    makePair(Observer2, IllC);
    const float L = sample->m_resSci.m_fL, dE = sample->m_resSci.m_fDEab;
    // The reference must equal, bit for bit, a fresh CColor built from the same spectra under D65
    // / 10°, while the checks after it show the sample keeps its C/2° results.
    const MilmReference ref = MilmReferenceAt(*sample, Observer10, IllD65);
    const std::vector<float> smpSce = sce(kSmp);
    CColor atD65(kSmp, smpSce.data(), 2, Observer10, IllD65, nullptr, 0);
    EXPECT_EQ(ref.sci.L, atD65.m_resSci.m_fL);
    EXPECT_EQ(ref.sci.b, atD65.m_resSci.m_fB);
    EXPECT_EQ(ref.sce.a, atD65.m_resSce.m_fA);
    EXPECT_EQ(sample->m_resSci.m_fL, L);
    EXPECT_EQ(sample->m_resSci.m_fDEab, dE);
    EXPECT_EQ(sample->m_nIlluminant, IllC);
}

TEST_F(ResultFormatTest, MilmOfAColourFromEnteredValues)
{
    // Entered L*a*b* keep their values under any set: the point is the
    // colour itself, so "Milm" is 0.
    CColor lab(50.0f, 10.0f, 20.0f, DataTypeLab, Observer2, IllC, nullptr, 0);
    // Both rows of the reference stay within 1e-3 of the entered L*a*b*.
    const MilmReference ref = MilmReferenceAt(lab, Observer10, IllD65);
    for (const LabPoint& p : {ref.sci, ref.sce}) {
        EXPECT_NEAR(p.L, 50.0f, 1e-3f);
        EXPECT_NEAR(p.a, 10.0f, 1e-3f);
        EXPECT_NEAR(p.b, 20.0f, 1e-3f);
    }
    ResultFormatOptions o(true, nullptr);
    o.refSci = ref.sci;
    o.refSce = ref.sce;
    auto t = format(lab, o);
    EXPECT_EQ(t->sci[param("Milm")], QStringLiteral("0.00"));
    EXPECT_EQ(t->sce[param("Milm")], QStringLiteral("0.00"));

    // Entered X, Y, Z: their L*a*b* under the other set's white.
    const CColor atD65(20.0f, 30.0f, 40.0f, DataTypeXyz, Observer10, IllD65, nullptr, 0);
    CColor xyz(20.0f, 30.0f, 40.0f, DataTypeXyz, Observer2, IllC, nullptr, 0);
    // Read before the call so that a white switched for the computation and left switched would be
    // caught.
    const float white = g_fWhiteX;
    const MilmReference refXyz = MilmReferenceAt(xyz, Observer10, IllD65);
    EXPECT_EQ(g_fWhiteX, white);   // the engine's white is kept
    EXPECT_EQ(refXyz.sci.L, atD65.m_resSci.m_fL);
    EXPECT_EQ(refXyz.sce.a, atD65.m_resSce.m_fA);
    EXPECT_EQ(refXyz.sci.b, atD65.m_resSci.m_fB);
    // The b* under the other white must differ from the C/2° value, so the conversion really took
    // place.
    EXPECT_NE(refXyz.sci.b, xyz.m_resSci.m_fB);
}

TEST_F(ResultFormatTest, HazeTexts)
{
    makePair(Observer2, IllC);
    auto t = format(*sample);
    EXPECT_EQ(t->sci[param("Haze")], QStringLiteral("-"));
    // With no haze data, SCI shows "-" from index 182 on, and SCE is left as prefilled.
    for (int k = 182; k < kResultParamCount; ++k) {
        EXPECT_EQ(t->sci[k], QStringLiteral("-")) << k;
        EXPECT_EQ(t->sce[k], QStringLiteral("untouched")) << k;
    }
    // Clarity still shows a number when there is no haze data.
    EXPECT_EQ(t->sci[param("Clarity")], QStringLiteral("0.00"));

    sample->m_bHaze = 1;
    // Under C/2° the texts come from slot 1 of each haze array. 2.345f lies just above 2.345 and
    // rounds to 2.35; -0.125 is an exact binary tie and rounds to even, -0.12.
    sample->m_fHaze[1] = 2.345f;
    sample->m_fTotalTrans[1] = 91.0f;
    sample->m_fDHaze[1] = -0.125f;
    // Slot 5 is 360 + 5 * 10 = 410 nm.
    sample->m_fHazeSpectrum[5] = 3.0f;
    t = format(*sample);
    EXPECT_EQ(t->sci[param("Haze")], QStringLiteral("2.35"));
    EXPECT_EQ(t->sci[param("Total Tran")], QStringLiteral("91.00"));
    EXPECT_EQ(t->sci[param("DHaze")], QStringLiteral("-0.12"));
    EXPECT_EQ(t->sci[param("Haze(410nm)")], QStringLiteral("3.00"));
    EXPECT_EQ(t->sce[param("Haze")], QStringLiteral("-"));

    // Under F2 the haze values are not shown, even though m_bHaze is still set.
    sample->SetObserverIlluminant(Observer2, IllF2);
    t = format(*sample);
    EXPECT_EQ(t->sci[param("Haze")], QStringLiteral("-"));
    EXPECT_EQ(t->sci[param("Total Tran")], QStringLiteral("-"));
}

TEST_F(ResultFormatTest, UndefinedValuesShowDash)
{
    // An entered black standard and sample: Y = 0, no spectra.
    CColor black(0.0f, 0.0f, 0.0f, DataTypeLab, Observer2, IllC, nullptr, 0);
    // Grey is measured against the black standard, so its differences for Y-based indices have no
    // defined value and show "-".
    CColor grey(40.0f, 0.0f, 0.0f, DataTypeLab, Observer2, IllC, &black, 0);
    for (const CColor* c : {&black, &grey}) {
        const auto t = format(*c);
        expectNoNumberFaults(*t);
        for (const char* name : {"DENSITY K", "DENSITY(A) C", "Appearance strength", "Color strength",
                                 "Integrated Strength", "(D)DENSITY K"})
            EXPECT_EQ(t->sci[param(name)], QStringLiteral("-")) << name;
    }
    const auto b = format(black);
    for (const char* name : {"YI(ASTM E313-73)", "YI(D1925)", "Pt-Co/Hazen/APHA"})
        EXPECT_EQ(b->sci[param(name)], QStringLiteral("-")) << name;
    const auto g = format(grey);
    EXPECT_NE(g->sci[param("YI(D1925)")], QStringLiteral("-"));
    for (const char* name : {"DYI(ASTM E313-73)", "DYI(D1925)", "DPt-Co/Hazen/APHA"})
        EXPECT_EQ(g->sci[param(name)], QStringLiteral("-")) << name;

    // No Munsell notation for a luminance factor below 0.
    CColor negative(10.0f, -5.0f, 10.0f, DataTypeXyz, Observer2, IllC, nullptr, 0);
    const auto n = format(negative);
    expectNoNumberFaults(*n);
    for (const char* name : {"V(Munsell)", "H(Munsell)", "C(Munsell)"})
        EXPECT_EQ(n->sci[param(name)], QStringLiteral("-")) << name;

    // A white standard: K/S 0, no strength.
    const std::vector<float> white(43, 100.0f);
    // A white of 100 in every slot gives a K/S of 0, and strengths against that standard show "-".
    CColor ws(white.data(), white.data(), 0, Observer2, IllC, nullptr, 0);
    CColor s(kSmp, kSmp, 0, Observer2, IllC, &ws, 0);
    const auto t = format(s);
    expectNoNumberFaults(*t);
    EXPECT_EQ(t->sci[param("Color strength")], QStringLiteral("-"));
    EXPECT_EQ(t->sci[param("Integrated Strength")], QStringLiteral("-"));
}

// With model 1282 or 1286, observer 0 adds "/10°" and observer 1 adds "/2°"; 1281 and 1284 give
// the bare illuminant; observer 2 or an illuminant outside the table gives an empty text.
TEST(LightSourceText, LabelsByObserverAndType)
{
    struct Case {
        int observer, illuminant, model;
        QString text;
    } cases[] = {
        {0, 4, 1282, QStringLiteral("D65/10\u00B0")}, {0, 4, 1281, QStringLiteral("D65")},
        {0, 4, 1284, QStringLiteral("D65")},          {1, 25, 1286, QStringLiteral("B/2\u00B0")},
        {1, 23, 1286, QStringLiteral("TL84/2\u00B0")}, {2, 4, 1282, QString()},
        {0, 26, 1282, QString()},                     {0, -1, 1281, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLightSourceText(c.observer, c.illuminant, c.model), c.text) << c.model;
}

TEST(LightSourceText, TwoDecimals)
{
    // 12.345f lies slightly above 12.345 and rounds up; 1e20f prints its exact float value in
    // full; -0.001 keeps its sign; non-finite values give "-".
    EXPECT_EQ(FormatTwoDecimals(12.345f), QStringLiteral("12.35"));
    EXPECT_EQ(FormatTwoDecimals(-0.5f), QStringLiteral("-0.50"));
    EXPECT_EQ(FormatTwoDecimals(10.0f), QStringLiteral("10.00"));
    EXPECT_EQ(FormatTwoDecimals(9.999f), QStringLiteral("10.00"));
    EXPECT_EQ(FormatTwoDecimals(-0.001f), QStringLiteral("-0.00"));
    EXPECT_EQ(FormatTwoDecimals(1e20f), QStringLiteral("100000002004087734272.00"));
    EXPECT_EQ(FormatTwoDecimals(NAN), QStringLiteral("-"));
    EXPECT_EQ(FormatTwoDecimals(INFINITY), QStringLiteral("-"));
    EXPECT_EQ(FormatFixed(0.5, 0), QStringLiteral("0"));   // ties to even, as printf
    EXPECT_EQ(FormatFixed(1.5, 0), QStringLiteral("2"));
}

TEST(LightSourceText, ObserverAndIlluminantFromText)
{
    // Every name of the table comes back as its code; anything else is -1.
    for (int ill = 0; ill < kIlluminantCount; ++ill) {
        const QString label = GetLightSourceText(0, ill, 1282);
        // Splits each D65-style label at "/": the first part maps back to the illuminant code, and
        // the rest maps back to the observer.
        EXPECT_EQ(IlluminantFromText(label.section(u'/', 0, 0)), ill) << ill;
        EXPECT_EQ(ObserverFromText(label.section(u'/', 1)), 0) << ill;
        EXPECT_EQ(ObserverFromText(GetLightSourceText(1, ill, 1282).section(u'/', 1)), 1) << ill;
    }
    EXPECT_EQ(IlluminantFromText(QStringLiteral("TL84")), 23);
    EXPECT_EQ(IlluminantFromText(QStringLiteral("B")), 25);
    for (const char* other : {"d65", "D65 ", "", "F13", "D65/10°"})
        EXPECT_EQ(IlluminantFromText(QString::fromUtf8(other)), -1) << other;
    // Any text that is not an exact observer name gives 1, unlike the -1 for illuminants.
    for (const char* other : {"2°", "10", "10° ", "", "x"})
        EXPECT_EQ(ObserverFromText(QString::fromUtf8(other)), 1) << other;
}

TEST_F(ResultFormatTest, ValueByName)
{
    makePair(Observer10, IllD65);
    CColorResult& r = sample->m_resSci;
    r.m_fL = 50.125f;   // exact in binary: rounds to even
    r.m_fDL = -1.004f;
    r.m_fA = 2.0f;
    // 0.335f lies just above 0.335, so it gives 0.34; -1.004, -0.006 and 1.999 give -1.00, -0.01
    // and 2.00.
    r.m_fDa = 0.335f;
    r.m_fB = -3.5f;
    r.m_fWiE313_73 = 80.456f;
    r.m_fDWiE313_73 = -0.006f;
    r.m_fX = 41.0f;
    r.m_fDX = 1.999f;
    sample->m_resSce.m_fL = 99.0f;   // SCI only
    const std::pair<const char*, const char*> cases[] = {
        {"L*", "50.12"}, {"DL*", "-1.00"}, {"a*", "2.00"}, {"Da*", "0.34"}, {"b*", "-3.50"},
        {"WI(ASTM E313-73)", "80.46"}, {"DWI(ASTM E313-73)", "-0.01"}, {"X", "41.00"},
        {"DX", "2.00"}, {"Y", ""}, {"l*", ""}, {"DE*ab", ""}, {"", ""},
    };
    // Only SCI values are read; Y, a lowercase name, DE*ab and an empty name give an empty text.
    for (auto [name, text] : cases)
        EXPECT_EQ(FormatValueByName(sample.get(), QString::fromUtf8(name)), QString::fromUtf8(text)) << name;
    // No offsets are taken off.
    standard->m_bLabOffset = 1;
    standard->m_fOffsetL = 5.0f;
    EXPECT_EQ(FormatValueByName(sample.get(), QStringLiteral("L*")), QStringLiteral("50.12"));
    // A null colour gives an empty text rather than a value.
    EXPECT_EQ(FormatValueByName(nullptr, QStringLiteral("L*")), QString());
}

// The fixed-point texts are those of the standard library's exact formatting
// (printf rounding on the exact binary value) for ties, carries into the next
// digit, the largest and smallest magnitudes and values widened from floats.
TEST(LightSourceText, FixedTextsRoundAsPrintf)
{
    auto reference = [](double v, int d) {
        char buf[400];
        // to_chars in fixed form prints the exact binary value, correctly rounded, which serves as
        // the reference.
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    };
    std::vector<double> values = {0.0, -0.0, 0.005, 0.015, 0.025, 0.125, 0.375, 2.675, 9.995, 99.995, 0.99995,
                                  0.5, 1.5, 2.5, 1e-5, 5e-324, -5e-324, 2.2250738585072014e-308,
                                  999999999.5, 999999999.99995, 1e9, -1e9, 1e9 - 1e-7, 123456789.125, 4.35e15};
    // A 64-bit linear congruential generator with a fixed seed, so the 16000 random values are the
    // same on each run; the shift drops the low bits.
    uint64_t s = 12345;
    auto next = [&s] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return s >> 11;
    };
    for (int k = 0; k < 4000; ++k) {
        const double scale = std::pow(10.0, double(next() % 5));
        values.push_back((double(next() % 2000000) + 0.5) / scale);     // halfway in decimal
        values.push_back(double(next() % 4000000) / 64.0);              // exact binary ties
        values.push_back(double(float(double(next() % 100000000) / 1e6 - 50.0)));   // widened floats
        values.push_back(std::ldexp(double(next() % 1000 + 1), -int(next() % 60)));
    }
    for (double v : values) {
        // Each value is checked with both signs and with 0 to 5 decimals, stopping at the first
        // mismatch.
        for (double w : {v, -v}) {
            for (int d = 0; d <= 5; ++d)
                ASSERT_EQ(FormatFixed(w, d), reference(w, d)) << w << " with " << d << " decimals";
        }
    }
}
