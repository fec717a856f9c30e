/*
 * Checks colour differences and verdicts in three ways. It compares CIEDE2000 with a published
 * table of reference pairs. It checks the grade and shade-step functions directly. It also checks
 * the results a CColor sample works out against its standard: they are compared with Little CMS,
 * and their verdict texts are tested at tolerance edges, with non-finite inputs and for each
 * illuminant. The fixture puts a fresh CNorm into the shared record context before each test, so
 * every CColor built in that test judges against that norm. TearDown restores the default context,
 * so no later test is left with a pointer to a freed norm.
 */
#include "Color.h"
#include "ColorimetryDifference.h"
#include "Norm.h"
#include "ParamTable.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "ResultFormat.h"
#include "StringTable.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// TearDown runs before the fixture's members are destroyed. The context therefore drops its
// pointer to m_norm before the norm itself is freed.
class DifferenceTest : public ::testing::Test
{
protected:
    // The order matters. The context is reset first so the new norm pointer is not overwritten,
    // and the string tables load before any norm or record is made. A failed load ends the test
    // here.
    void SetUp() override
    {
        RestoreDefaultRecordContext();
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings"), 0));
        m_norm = std::make_unique<CNorm>();
        GetRecordContext().m_pNorm = m_norm.get();
    }
    void TearDown() override { RestoreDefaultRecordContext(); }

    // Builds a record from entered L*a*b* values, with observer 0 and D65. When std is given, the
    // record becomes a sample of that standard and keeps a pointer to it. Its differences and
    // verdicts are already filled when the constructor returns, so the standard must outlive the
    // sample.
    static std::unique_ptr<CColor> lab(float L, float a, float b, CColor* std = nullptr)
    {
        return std::make_unique<CColor>(L, a, b, DataTypeLab, 0, IllD65, std, 0);
    }

    std::unique_ptr<CNorm> m_norm;
};

// Little CMS takes Lab as doubles, so the record's float values are widened here.
cmsCIELab toCms(const CColorResult& r)
{
    return {r.m_fL, r.m_fA, r.m_fB};
}

// Sharma, Wu and Dalal (2005), Table 1: L1 a1 b1 (reference), L2 a2 b2, dE00.
struct SharmaPair { double l1, a1, b1, l2, a2, b2, de; };
// The table holds 34 pairs with the reference colour first. PublishedPairs loops over a fixed
// count of 34, so that count must change together with this array.
const SharmaPair kSharma[34] = {
    {50.0000, 2.6772, -79.7751, 50.0000, 0.0000, -82.7485, 2.0425},
    {50.0000, 3.1571, -77.2803, 50.0000, 0.0000, -82.7485, 2.8615},
    {50.0000, 2.8361, -74.0200, 50.0000, 0.0000, -82.7485, 3.4412},
    {50.0000, -1.3802, -84.2814, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -1.1848, -84.8006, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -0.9009, -85.5211, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, 0.0000, 0.0000, 50.0000, -1.0000, 2.0000, 2.3669},
    {50.0000, -1.0000, 2.0000, 50.0000, 0.0000, 0.0000, 2.3669},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0009, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0010, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0011, 7.2195},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0012, 7.2195},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0009, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0010, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0011, -2.4900, 4.7461},
    {50.0000, 2.5000, 0.0000, 50.0000, 0.0000, -2.5000, 4.3065},
    {50.0000, 2.5000, 0.0000, 73.0000, 25.0000, -18.0000, 27.1492},
    {50.0000, 2.5000, 0.0000, 61.0000, -5.0000, 29.0000, 22.8977},
    {50.0000, 2.5000, 0.0000, 56.0000, -27.0000, -3.0000, 31.9030},
    {50.0000, 2.5000, 0.0000, 58.0000, 24.0000, 15.0000, 19.4535},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.1736, 0.5854, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2972, 0.0000, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 1.8634, 0.5757, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2592, 0.3350, 1.0000},
    {60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644},
    {63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.2630},
    {61.2901, 3.7196, -5.3901, 61.4292, 2.2480, -4.9620, 1.8731},
    {35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645},
    {22.7233, 20.0904, -46.6940, 23.0331, 14.9730, -42.5619, 2.0373},
    {36.4612, 47.8580, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146},
    {90.8027, -2.0831, 1.4410, 91.1528, -1.6435, 0.0447, 1.4441},
    {90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381},
    {6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377},
    {2.0776, 0.0795, -1.1350, 0.9033, -0.0636, -0.5514, 0.9082},
};

} // namespace

// The 1e-4 tolerance matches the four decimals of the table. Each pair is checked in both orders
// and again after rounding the inputs to float.
TEST(DeltaE2000, PublishedPairs)
{
    for (int i = 0; i < 34; ++i) {
        const SharmaPair& p = kSharma[i];
        EXPECT_NEAR(DeltaE2000(p.l1, p.a1, p.b1, p.l2, p.a2, p.b2), p.de, 1e-4) << "pair " << i + 1;
        // Symmetric in its two colours.
        EXPECT_NEAR(DeltaE2000(p.l2, p.a2, p.b2, p.l1, p.a1, p.b1), p.de, 1e-4) << "pair " << i + 1;
        // The records hold L*, a*, b* as floats: the same pairs in single precision.
        EXPECT_NEAR(DeltaE2000(float(p.l1), float(p.a1), float(p.b1), float(p.l2), float(p.a2), float(p.b2)),
                    p.de, 1e-4) << "pair " << i + 1 << " in single precision";
    }
}

TEST(Grades, StainingAndColourChange)
{
    // dE_GS = dE - 0.4 sqrt(dE^2 - dL^2).
    EXPECT_EQ(StainingGradeCode(0.0, 0.0), 0);            // log(0): grade 5
    EXPECT_EQ(StainingGradeCode(4.0, 0.0), 1);            // GS = 5 - 0.23 * 2.4 = 4.448
    // With dL equal to dE the square root is zero, so dE_GS is dE itself: 12 here and 60 on the
    // next line.
    EXPECT_EQ(StainingGradeCode(12.0, 12.0), 5);          // GS = 6.1 - 1.45 ln 12 = 2.497
    EXPECT_EQ(StainingGradeCode(60.0, 60.0), 8);
    // Pure lightness change: dE_F = |dL|.
    EXPECT_EQ(ColorChangeGradeCode(0, 0, 0, 0, 0.0, 0, 0), 0);
    EXPECT_EQ(ColorChangeGradeCode(0, 0, 0, 0, 3.0, 0, 0), 4);
    // The sign of dL does not matter, since dE_F is |dL|; -11.6 is graded like +11.6.
    EXPECT_EQ(ColorChangeGradeCode(0, 0, 0, 0, -11.6, 0, 0), 8);
    EXPECT_EQ(ColorChangeGradeCode(0, 0, 0, 0, 1.0, 0, 0), 1);
}

TEST(Grades, ShadeSteps)
{
    // The cases pin these rules. A difference within the tolerance, edges included, gives step 0.
    // Beyond that, an exact multiple stays on the lower step: 2.0/1 gives 1, 4.0/1 gives 3 and
    // 4.01/1 gives 4. Steps stop at ±4, so -100 gives -4. With a zero tolerance, any nonzero
    // difference is ±4 and zero is 0.
    struct Case { double d, tol; int step; };
    const Case cases[] = {
        {0, 0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}, {2.0, 1, 1}, {-2.1, 1, -2}, {3.0, 1, 2},
        {4.0, 1, 3}, {4.01, 1, 4}, {-100, 1, -4}, {0.1, 0, 4}, {-0.1, 0, -4}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadeStep(c.d, c.tol), c.step) << c.d << "/" << c.tol;
}

// The loops give 24 hues × 3 chromas × 3 offsets × 2 CMC lightness weights, or 432 samples. L
// rises from 20 to 77.5 with the hue, so lightness varies too.
TEST_F(DifferenceTest, EabAndCmcAgreeWithLittleCms)
{
    // Standards round the hue circle, samples offset in all three directions.
    const float offsets[][3] = {{1.2f, -0.8f, 1.5f}, {-2.0f, 3.0f, -1.0f}, {0.3f, 0.2f, -0.4f}};
    for (int hue = 0; hue < 360; hue += 15) {
        for (float chroma : {4.0f, 25.0f, 60.0f}) {
            for (const auto& o : offsets) {
                const float L = 20.0f + hue / 6.0f;
                const float a = chroma * std::cos(hue * float(M_PI) / 180);
                const float b = chroma * std::sin(hue * float(M_PI) / 180);
                auto std = lab(L, a, b);
                for (float l : {1.0f, 2.0f}) {
                    // This is set before the sample is built, because the sample works out its CMC
                    // difference in its constructor.
                    GetRecordContext().m_fCmcL = l;
                    auto smp = lab(L + o[0], a + o[1], b + o[2], std.get());
                    // Little CMS gets the values the records store, not the float inputs, so both
                    // sides start from the same numbers.
                    const cmsCIELab s = toCms(std->m_resSci), p = toCms(smp->m_resSci);
                    EXPECT_NEAR(smp->m_resSci.m_fDEab, cmsDeltaE(&s, &p), 1e-4) << hue << "/" << chroma;
                    EXPECT_NEAR(smp->m_resSce.m_fDEab, cmsDeltaE(&s, &p), 1e-4);
                    const double cmc = cmsCMCdeltaE(&s, &p, l, 1.0);
                    // A relative tolerance of 0.2% is used, since CMC values grow with the offset
                    // and chroma.
                    EXPECT_NEAR(smp->m_resSci.m_fDEcmc, cmc, 0.002 * cmc) << hue << "/" << chroma << "/" << l;
                    // The record's CIEDE2000 from its own (float) values.
                    EXPECT_NEAR(smp->m_resSci.m_fDE00, cmsCIE2000DeltaE(&s, &p, 1, 1, 1), 1e-4);
                }
            }
        }
    }
}

// at(h) places a colour of chroma 30 at hue h degrees. dh is the signed hue change taken the
// shorter way round the circle.
TEST_F(DifferenceTest, SignedHueDifferenceAcrossZero)
{
    const float c = 30.0f;
    auto at = [c](float h) {
        return std::pair(c * std::cos(h * float(M_PI) / 180), c * std::sin(h * float(M_PI) / 180));
    };
    struct Case { float hStd, hSmp, dh; };
    const Case cases[] = {{350, 10, 20}, {10, 350, -20}, {100, 120, 20}, {120, 100, -20},
                          {179, 181, 2}, {181, 179, -2}, {340, 5, 25}};
    for (const Case& k : cases) {
        auto [as, bs] = at(k.hStd);
        auto [ap, bp] = at(k.hSmp);
        auto std = lab(50, as, bs);
        auto smp = lab(50, ap, bp, std.get());
        const CColorResult& r = smp->m_resSci;
        // The stored hue-angle difference is not wrapped; the sign of DH* is
        // that of the shorter way round.
        EXPECT_NEAR(r.m_fDHueAngle, k.hSmp - k.hStd, 0.05) << k.hStd << " -> " << k.hSmp;
        EXPECT_NEAR(r.m_fDH, 2 * c * std::sin(k.dh / 2 * M_PI / 180), 0.05) << k.hStd << " -> " << k.hSmp;
        // SCE gets exactly the same DH* as SCI, because lab() fills both components with the same
        // L*a*b*.
        EXPECT_EQ(smp->m_resSce.m_fDH, r.m_fDH);
    }
}

TEST_F(DifferenceTest, IdenticalSampleHasNoDifferences)
{
    RecordContext& ctx = GetRecordContext();
    ctx.m_arrRefColors[3].m_strName = QStringLiteral("ref");
    CSourceColor src;
    // There are 43 spectral values, each different, and SCE differs from SCI. Both standard and
    // sample come from the same src, so every difference must still be zero.
    for (int i = 0; i < 43; ++i) {
        src.m_fSci[i] = 20.0f + i;
        src.m_fSce[i] = 18.0f + i;
    }
    src.m_bHaze = 1;
    src.m_fHaze[2] = 3.0f;
    src.m_fClarity = 80.0f;
    CColor stdc(src, 0, IllD65, nullptr);
    CColor smp(src, 0, IllD65, &stdc);
    EXPECT_EQ(smp.GetStandard(), &stdc);
    EXPECT_EQ(smp.m_pNorm, m_norm.get());
    for (const CColorResult* r : {&smp.m_resSci, &smp.m_resSce}) {
        for (float d : {r->m_fDX, r->m_fDY, r->m_fDZ, r->m_fDL, r->m_fDa, r->m_fDb, r->m_fDC, r->m_fDH,
                        r->m_fDEab, r->m_fDEch, r->m_fDE94, r->m_fDE00, r->m_fDEcmc, r->m_fDEuv, r->m_fDuv,
                        r->m_fDEHunter, r->m_fDx, r->m_fDy, r->m_fDHueAngle})
            EXPECT_EQ(d, 0.0f);
        // With no difference every digit of the 555 code is 5, and both grade codes are 0.
        EXPECT_EQ(r->m_f555, 555.0f);
        EXPECT_EQ(r->m_fStainGrade, 0.0f);
        EXPECT_EQ(r->m_fChangeGrade, 0.0f);
        EXPECT_EQ(r->m_strVerdictL, m_norm->m_strPassL);
        EXPECT_EQ(r->m_strVerdictA, m_norm->m_strPassA);
        EXPECT_EQ(r->m_strVerdictB, m_norm->m_strPassB);
        EXPECT_EQ(r->m_strVerdictDEab, QStringLiteral("合格"));
        EXPECT_EQ(r->m_strVerdictDE00, QStringLiteral("合格"));
    }
    EXPECT_EQ(smp.m_fDHaze[2], 0.0f);
    EXPECT_EQ(smp.m_fDClarity, 0.0f);
    EXPECT_EQ(smp.m_resSci.m_strVerdictDHaze, QStringLiteral("合格"));
    // Only the SCI result gets a haze verdict; the SCE one stays empty.
    EXPECT_TRUE(smp.m_resSce.m_strVerdictDHaze.isEmpty());
}

TEST_F(DifferenceTest, VerdictTextsBelowAtAndAboveTheTolerance)
{
    CNorm& n = *m_norm;
    // The a* and b* tolerances are 2 and 4 times the L* one. The case loop scales Da* and Db* by
    // the same factors, so all three sit at the same fraction of their own tolerance.
    n.m_fTolL = 0.5f;
    n.m_fTolA = 1.0f;
    n.m_fTolB = 2.0f;
    n.m_fTolDE00 = 0.75f;
    n.m_strFailDE94 = QStringLiteral("fail94");
    CColor c;
    struct Case { float d; int verdict; };   // -1 low, 0 pass, 1 high
    // A difference exactly at ±tolerance still passes; only ±0.51 falls outside.
    const Case three[] = {{-0.51f, -1}, {-0.5f, 0}, {0.0f, 0}, {0.5f, 0}, {0.51f, 1}};
    for (const Case& k : three) {
        c.m_resSci.m_fDL = k.d;          // each against its own tolerance
        c.m_resSci.m_fDa = 2.0f * k.d;
        c.m_resSci.m_fDb = 4.0f * k.d;
        c.EvaluateTolerance(&n);
        // The verdict is -1, 0 or 1, so verdict + 1 picks the low, pass or high text.
        const QString* l[] = {&n.m_strLowL, &n.m_strPassL, &n.m_strHighL};
        const QString* a[] = {&n.m_strLowA, &n.m_strPassA, &n.m_strHighA};
        const QString* b[] = {&n.m_strLowB, &n.m_strPassB, &n.m_strHighB};
        EXPECT_EQ(c.m_resSci.m_strVerdictL, *l[k.verdict + 1]) << k.d;
        EXPECT_EQ(c.m_resSci.m_strVerdictA, *a[k.verdict + 1]) << k.d;
        EXPECT_EQ(c.m_resSci.m_strVerdictB, *b[k.verdict + 1]) << k.d;
    }
    struct Total { float v; bool pass; };
    // 0.75 equals the DE00 tolerance and passes, so the edge is inclusive.
    const Total totals[] = {{0.74f, true}, {0.75f, true}, {0.76f, false}};
    for (const Total& t : totals) {
        c.m_resSce.m_fDE00 = t.v;
        c.m_resSce.m_fDE94 = t.v - 0.25f;   // the same position against 0.5
        c.EvaluateTolerance(&n);
        EXPECT_EQ(c.m_resSce.m_strVerdictDE00, t.pass ? n.m_strPassDE00 : n.m_strFailDE00) << t.v;
        // The custom fail text set above is what comes out, so the verdict uses the norm's texts
        // at the moment EvaluateTolerance runs.
        EXPECT_EQ(c.m_resSce.m_strVerdictDE94, t.pass ? n.m_strPassDE94 : QStringLiteral("fail94")) << t.v;
    }
    // 555: dL = -2.1 tolerances gives -2, +2.0 gives +1.
    n.m_fTolL = 1.0f;
    // Worked 555: Da* 0 gives 5, and Db* 1.6 against 2 is within tolerance and gives 5. DL* -2.1
    // against 1 gives step -2, so the code is 355.
    c.m_resSci.m_fDL = -2.1f;
    c.m_resSci.m_fDa = 0.0f;
    c.m_resSci.m_fDb = 1.6f;   // 0.8 of its tolerance
    c.EvaluateTolerance(&n);
    EXPECT_EQ(c.m_resSci.m_f555, 355.0f);
    c.m_resSci.m_fDL = 2.0f;
    c.m_resSci.m_fDa = -3.5f;
    c.EvaluateTolerance(&n);
    // DL* +2.0 gives step +1, so the first digit is 6. Da* -3.5 gives step -3, so the second is 2.
    // Db* is unchanged and gives 5, which makes 625.
    EXPECT_EQ(c.m_resSci.m_f555, 655.0f - 30.0f);
    // A null record changes nothing.
    c.m_resSci.m_fDL = 100.0f;
    c.EvaluateTolerance(nullptr);
    // The 555 code stays at 625 even though DL* is now 100.
    EXPECT_EQ(c.m_resSci.m_f555, 625.0f);
}

// The a* verdict judges Da* and the b* verdict Db*, in the words of their
// sign, as the 555 code grades them. The pairs are chosen so that judging
// DC* and DH* instead would give other words. A difference or tolerance that
// is no finite number gives no verdict and no code.
TEST_F(DifferenceTest, VerdictTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float std[3], smp[3];
        float tolA, tolB, tolDEab;
        const char *a, *b, *code, *deab;
    };
    // Digits are L*, a*, b*, each 5 plus its shade step against a 0.5 tolerance. Da* +3 is six
    // tolerances, capped at +4, which gives 595. Db* +3 gives 559 and Db* -3 gives 551. Da* -1 is
    // exactly -2 tolerances, which gives step -1 and so 545.
    const Case cases[] = {
        // DC* 0.09, DH* -3.00
        {"Da* +3", {50, 0, 50}, {50, 3, 50}, 0.5f, 0.5f, 0.5f, "偏红", "合格", "595", "不合格"},
        // DC* +0.66
        {"Da* +0.44, Db* +3", {50, 20, 0}, {50, 20.44f, 3}, 0.5f, 0.5f, 0.5f, "合格", "偏黄", "559", "不合格"},
        // DC* -25, DH* negative (the hue turns back through 0)
        {"Db* +52.78", {50, 10, -40}, {50, 10, 12.78f}, 0.5f, 0.5f, 100, "合格", "偏黄", "559", "合格"},
        // DC* -3, DH* 0
        {"Db* -3", {50, 0, 30}, {50, 0, 27}, 0.5f, 0.5f, 0.5f, "合格", "偏蓝", "551", "不合格"},
        // DC* +1
        {"Da* -1", {50, -20, 0}, {50, -21, 0}, 0.5f, 0.5f, 1.5f, "偏绿", "合格", "545", "合格"},
        {"Da* NaN", {50, 0, 50}, {50, nan, 50}, 0.5f, 0.5f, 0.5f, "-", "合格", "-", "-"},
        {"Da* +inf", {50, 0, 50}, {50, inf, 50}, 0.5f, 0.5f, 0.5f, "-", "合格", "-", "-"},
        {"Db* -inf", {50, 0, 50}, {50, 0, -inf}, 0.5f, 0.5f, 0.5f, "合格", "-", "-", "-"},
        {"a* tolerance NaN", {50, 0, 50}, {50, 3, 50}, nan, 0.5f, 0.5f, "-", "合格", "-", "不合格"},
        {"a* tolerance -inf", {50, 0, 50}, {50, 3, 50}, -inf, 0.5f, 0.5f, "-", "合格", "-", "不合格"},
        {"b*, DE*ab tolerances +inf", {50, 0, 50}, {50, 3, 50}, 0.5f, inf, inf, "偏红", "-", "-", "-"},
        {"DE*ab tolerance NaN", {50, 0, 50}, {50, 3, 50}, 0.5f, 0.5f, nan, "偏红", "合格", "595", "-"},
    };
    // The arrays are indexed by FindResultParam and reused for every case.
    QString sci[kResultParamCount], sce[kResultParamCount];
    const int code = FindResultParam(QStringLiteral("555")), pf = FindResultParam(QStringLiteral("P/F DE*ab"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m_norm->m_fTolA = k.tolA;
        m_norm->m_fTolB = k.tolB;
        m_norm->m_fTolDEab = k.tolDEab;
        auto std = lab(k.std[0], k.std[1], k.std[2]);
        auto smp = lab(k.smp[0], k.smp[1], k.smp[2], std.get());
        // Both components must pass the same checks, because lab() gives SCI and SCE the same
        // values.
        ASSERT_EQ(FormatResultValues(*smp, sci, sce, {true, nullptr}), 0);
        for (int g = 0; g < 2; ++g) {
            const CColorResult& r = smp->Result(g);
            EXPECT_EQ(r.m_strVerdictL.toStdString(), "合格");
            EXPECT_EQ(r.m_strVerdictA.toStdString(), k.a) << r.m_fDa;
            EXPECT_EQ(r.m_strVerdictB.toStdString(), k.b) << r.m_fDb;
            EXPECT_EQ(r.m_strVerdictDEab.toStdString(), k.deab) << r.m_fDEab;
            const QString* texts = g == 0 ? sci : sce;
            EXPECT_EQ(texts[code].toStdString(), k.code);
            // The pass/fail column shows the same text as the DE*ab verdict. Its cases show the
            // 555 code follows the a* and b* tolerances, not the DE*ab one.
            EXPECT_EQ(texts[pf].toStdString(), k.deab);
        }
    }
}

// Haze, transmittance and clarity differences and tolerances that are no
// finite number give no verdict either.
TEST_F(DifferenceTest, HazeVerdictsOfNonFiniteValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CNorm& n = *m_norm;
    struct Case {
        // All three illuminant slots are filled with the same value. In the first row the haze
        // difference 0.4 is within 0.5, while the transmittance difference 2 exceeds 1 and fails.
        float haze, trans, clarity;   // of the sample; the standard's are 10, 50, 80
        float tolHaze, tolT, tolClarity;
        const char *dhaze, *dt, *dclarity;
    };
    const Case cases[] = {
        {10.4f, 52, 80, 0.5f, 1, 1, "合格", "不合格", "合格"},
        {nan, 50, nan, 0.5f, 1, 1, "-", "合格", "-"},
        {inf, -inf, 80, 0.5f, 1, 1, "-", "-", "合格"},
        {10, 50, 80, nan, inf, -inf, "-", "-", "-"},
    };
    CSourceColor ref;
    ref.m_bHaze = 1;
    std::fill_n(ref.m_fHaze, 3, 10.0f);
    std::fill_n(ref.m_fTotalTrans, 3, 50.0f);
    ref.m_fClarity = 80.0f;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.haze << " " << k.trans << " " << k.clarity);
        n.m_fTolDHaze = k.tolHaze;
        n.m_fTolDT = k.tolT;
        n.m_fTolDClarity = k.tolClarity;
        CSourceColor rec = ref;
        std::fill_n(rec.m_fHaze, 3, k.haze);
        std::fill_n(rec.m_fTotalTrans, 3, k.trans);
        rec.m_fClarity = k.clarity;
        // Both records are rebuilt in every case. The sample is judged in its constructor, so the
        // tolerances above must be set first.
        CColor standard(ref, Observer10, IllD65, nullptr);
        CColor sample(rec, Observer10, IllD65, &standard);
        EXPECT_EQ(sample.m_resSci.m_strVerdictDHaze.toStdString(), k.dhaze);
        EXPECT_EQ(sample.m_resSci.m_strVerdictDT.toStdString(), k.dt);
        EXPECT_EQ(sample.m_resSci.m_strVerdictDClarity.toStdString(), k.dclarity);
    }
}

TEST_F(DifferenceTest, HazeVerdictsByIlluminant)
{
    CNorm& n = *m_norm;
    n.m_fTolDHaze = 1.0f;
    n.m_fTolDT = 1.0f;
    n.m_fTolDClarity = 1.0f;
    // A default CColor with differences set by hand. The slots left unset pass in the expectations
    // below.
    CColor c;
    c.m_fDHaze[0] = 0.5f;     // A: pass
    c.m_fDHaze[1] = -1.5f;    // C: fail
    // -1.0 equals the tolerance, so D65 passes.
    c.m_fDHaze[2] = -1.0f;    // D65: at the tolerance
    c.m_fDTotalTrans[1] = 0.2f;
    c.m_fDClarity = -2.0f;
    struct Case { int ill; const QString* haze; const QString* dt; };
    const QString dash = QStringLiteral("-");
    const Case cases[] = {
        {IllA, &n.m_strPassDHaze, &n.m_strPassDT}, {IllC, &n.m_strFailDHaze, &n.m_strPassDT},
        {IllD65, &n.m_strPassDHaze, &n.m_strPassDT}, {IllF2, &dash, &dash},
    };
    for (const Case& k : cases) {
        c.m_nIlluminant = k.ill;
        c.EvaluateTolerance(&n);
        EXPECT_EQ(c.m_resSci.m_strVerdictDHaze, *k.haze) << k.ill;
        EXPECT_EQ(c.m_resSci.m_strVerdictDT, *k.dt) << k.ill;
        // Clarity has a single value, -2 against 1, so it fails under every illuminant.
        EXPECT_EQ(c.m_resSci.m_strVerdictDClarity, n.m_strFailDClarity) << k.ill;
    }
}

TEST_F(DifferenceTest, RecomputingKeepsTheComparison)
{
    auto std = lab(60, 10, 20);
    auto smp = lab(61, 12, 18, std.get());
    const float de = smp->m_resSci.m_fDEab;
    const QString verdict = smp->m_resSci.m_strVerdictDEab;
    const float a65 = smp->m_resSci.m_fA;
    // The entered L*a*b* stays as it is, so the differences and verdict from the first comparison
    // are unchanged.
    smp->SetIlluminant(IllA);
    EXPECT_EQ(smp->m_resSci.m_fDEab, de);
    EXPECT_EQ(smp->m_resSci.m_strVerdictDEab, verdict);
    EXPECT_NEAR(smp->m_resSci.m_fA, a65, 0.01f);   // entered L*a*b* is kept
    EXPECT_EQ(smp->m_nIlluminant, IllA);

    // Comparing brings the standard to the sample's observer and illuminant.
    auto other = std::make_unique<CColor>(61.0f, 12.0f, 18.0f, DataTypeLab, 1, IllF11, std.get(), 0);
    EXPECT_EQ(std->m_nObserver, 1);
    EXPECT_EQ(std->m_nIlluminant, IllF11);
}

TEST_F(DifferenceTest, StandardOffsetsShiftTheSample)
{
    // The same source is used for standard and sample, so every difference below comes from the
    // offsets alone.
    CSourceColor src(0, DataTypeLab, 50, 10, 10, 50, 10, 10, 0, QStringLiteral("S"));
    CColor stdc(src, 0, IllD65, nullptr);
    stdc.m_bLabOffset = 1;
    stdc.m_fOffsetL = 1.0f;
    stdc.m_fOffsetA = -0.5f;
    stdc.m_fOffsetB = 0.25f;
    CColor smp(src, 0, IllD65, &stdc);
    // Differences are those to the modified standard (measured - offsets).
    EXPECT_NEAR(smp.m_resSci.m_fDL, 1.0f, 1e-4f);
    EXPECT_NEAR(smp.m_resSci.m_fDa, -0.5f, 1e-4f);
    EXPECT_NEAR(smp.m_resSce.m_fDb, 0.25f, 1e-4f);
    // sqrt(1 + 0.25 + 0.0625) = sqrt(1.3125), about 1.1456.
    EXPECT_NEAR(smp.m_resSci.m_fDEab, std::sqrt(1 + 0.25 + 0.0625), 1e-4);
    // Chroma and hue stay as computed from the unshifted values.
    EXPECT_NEAR(smp.m_resSci.m_fDC, 0.0f, 1e-4f);
    EXPECT_NEAR(smp.m_resSci.m_fDHueAngle, 0.0f, 1e-3f);
}
