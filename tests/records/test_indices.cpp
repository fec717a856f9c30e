// Colour indices: whiteness, tint, yellowness, single-number scales,
// densities, K/S and strengths, visible light, gloss, SCX and TCS.

#include "Color.h"
#include "Indices.h"
#include "RecordContext.h"
#include "../default_record_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Gives a spectrum with every slot at reflectance r (percent); the tests below index slot i as 360
// + 10·i nm.
std::vector<float> flat(float r)
{
    return std::vector<float>(kSpectrumSlots, r);
}

// Builds the fixed sample that the hand-worked expectations below are computed from; only the
// illuminant and observer vary between calls.
WhitenessInput bluishWhite(int illuminant, int observer)
{
    WhitenessInput in;
    in.X = 80.0f;
    in.Y = 85.0f;
    in.Z = 90.0f;
    in.x = 0.3100f;
    in.y = 0.3250f;
    in.hunterL = 92.2f;
    in.hunterB = -1.5f;
    in.Zn = 108.88f;
    in.observer = observer;
    in.illuminant = illuminant;
    return in;
}

} // namespace

// An index that WhitenessIndices leaves at 0 counts as not computed for that illuminant. Per the
// table, CIE values come only under D65, E313 under C, D50 and D65, and AATCC under C and D65,
// with the same outcome for both observers.
TEST(Indices, WhitenessAndTintGatedByIlluminant)
{
    struct Case {
        int illuminant;
        bool cie, e313, aatcc;
    } cases[] = {
        {IllA, false, false, false}, {IllC, false, true, true}, {IllD50, false, true, false},
        {IllD55, false, false, false}, {IllD65, true, true, true}, {IllF2, false, false, false},
        {IllB, false, false, false},
    };
    for (const Case& c : cases) {
        for (int obs : {Observer10, Observer2}) {
            const WhitenessValues v = WhitenessIndices(bluishWhite(c.illuminant, obs));
            EXPECT_EQ(v.wiCie != 0.0f, c.cie) << c.illuminant;
            EXPECT_EQ(v.tintCie != 0.0f, c.cie) << c.illuminant;
            EXPECT_EQ(v.wiE313_10 != 0.0f, c.e313) << c.illuminant;
            EXPECT_EQ(v.tintE313 != 0.0f, c.e313) << c.illuminant;
            EXPECT_EQ(v.wiAatcc != 0.0f, c.aatcc) << c.illuminant;
            // The E313 yellowness at 10° follows the AATCC column here, not the E313 one.
            EXPECT_EQ(v.yiE313_10 != 0.0f, c.aatcc) << c.illuminant;
            // Not gated.
            EXPECT_NE(v.wiE313_73, 0.0f);
            EXPECT_NE(v.wiGanz, 0.0f);
        }
    }
}

TEST(Indices, WhitenessValuesByObserver)
{
    // Worked by hand from the formulas.
    WhitenessValues v = WhitenessIndices(bluishWhite(IllD65, Observer10));
    // The reference pair subtracted from the sample's x, y depends on the observer. Here 85 +
    // 800·0.0038 + 1700·0.006 = 85 + 3.04 + 10.2.
    EXPECT_NEAR(v.wiCie, 85 + 800 * (0.3138 - 0.31) + 1700 * (0.3310 - 0.3250), 1e-3);   // 98.24
    EXPECT_NEAR(v.tintCie, 900 * (0.3138 - 0.31) - 650 * (0.331 - 0.325), 1e-3);         // -0.48
    EXPECT_NEAR(v.wiBerger, 85 + 3.448 * 90 - 3.904 * 80, 1e-3);
    // Under the 2° observer both the reference pair and the tint x coefficient change (1000
    // instead of 900).
    v = WhitenessIndices(bluishWhite(IllD65, Observer2));
    EXPECT_NEAR(v.wiCie, 85 + 800 * (0.3127 - 0.31) + 1700 * (0.3290 - 0.3250), 1e-3);
    EXPECT_NEAR(v.tintCie, 1000 * (0.3127 - 0.31) - 650 * (0.329 - 0.325), 1e-3);
    EXPECT_NEAR(v.wiBerger, 85 + 3.44 * 90 - 3.895 * 80, 1e-3);
    v = WhitenessIndices(bluishWhite(IllC, Observer2));
    // 100·(102.152 − 95.328)/85 = 682.4/85.
    EXPECT_NEAR(v.yiE313_10, 100 * (1.2769 * 80 - 1.0592 * 90) / 85, 1e-3);   // 8.03
    EXPECT_NEAR(v.wiE313_10, 85 + 800 * (0.3101 - 0.31) + 1700 * (0.3161 - 0.3250), 1e-3);
    EXPECT_NEAR(v.yiE313_73, 100 * (1 - 0.847 * 90 / 85.0), 1e-3);
    EXPECT_NEAR(v.yiD1925, 100 * (1.28 * 80 - 1.06 * 90) / 85, 1e-3);
    EXPECT_NEAR(v.wiE313_73, 3.388 * 90 - 3 * 85, 1e-3);
    // With hunterB = −1.5 this is L − 3·b: 92.2 + 4.5 = 96.7.
    EXPECT_NEAR(v.wiHunter, 92.2 + 4.5, 1e-4);
    EXPECT_NEAR(v.wiTaube, 400 * 90 / 108.88 - 3 * 85, 1e-3);
    EXPECT_NEAR(v.wiGanz, 85 - 1868.322 * 0.31 - 3695.69 * 0.325 + 1809.441, 1e-2);
    EXPECT_NEAR(v.tintGanz, -1001.223 * 0.31 + 748.366 * 0.325 + 68.261, 1e-3);
}

TEST(Indices, BlackRecordHasNoYellowness)
{
    WhitenessInput in = bluishWhite(IllC, Observer2);
    // With Y = 0 the yellowness formulas divide by zero. WhitenessIndices stores 0 for them, while
    // the Raw functions below return a non-finite value.
    in.X = in.Y = in.Z = 0.0f;
    const WhitenessValues v = WhitenessIndices(in);
    EXPECT_EQ(v.yiE313_73, 0.0f);
    EXPECT_EQ(v.yiD1925, 0.0f);
    EXPECT_EQ(v.yiE313_10, 0.0f);
    EXPECT_FALSE(std::isfinite(YellownessD1925Raw(0, 0, 0)));
    EXPECT_FALSE(std::isfinite(YellownessE313_73Raw(0, 5)));

    // An entered black: the values that divide by Y are stored as 0 and
    // reported undefined, with every density (no light) and Pt-Co.
    RestoreDefaultRecordContext();
    // UndefinedIndices returns a bit mask. Each density table j has its own bit at
    // UndefDensityFirst << j.
    CColor black(0.0f, 0.0f, 0.0f, DataTypeLab, Observer2, IllC, nullptr, 0);
    const uint32_t undef = UndefinedIndices(black, 0);
    EXPECT_TRUE(undef & UndefYiE313_73);
    EXPECT_TRUE(undef & UndefYiD1925);
    EXPECT_TRUE(undef & UndefPtCo);
    EXPECT_TRUE(undef & (UndefDensityFirst << 0));
    // Although flagged undefined, the stored values stay finite, so later arithmetic on them does
    // not spread NaN or infinity.
    EXPECT_TRUE(std::isfinite(black.m_resSci.m_fYiD1925));
    EXPECT_TRUE(std::isfinite(black.m_resSci.m_fPtCo));
    EXPECT_TRUE(std::isfinite(black.m_resSci.m_fAstmD1500));
    for (float d : black.m_resSci.m_fDensity)
        EXPECT_TRUE(std::isfinite(d));

    // L = 50 gives Y > 0, so none of the Y-dividing indices is flagged.
    CColor grey(50.0f, 0.0f, 0.0f, DataTypeLab, Observer2, IllC, nullptr, 0);
    EXPECT_EQ(UndefinedIndices(grey, 0) & (UndefYiE313_73 | UndefYiD1925 | UndefPtCo | UndefAstmD1500), 0u);
}

TEST(Indices, ScalesStayInTheirRanges)
{
    // PtCoRaw clamps to [0, 500]. At ±1e13 the t⁴ term dominates and is positive either way, so
    // both ends land on 500; NaN passes through the clamp unchanged.
    EXPECT_FLOAT_EQ(PtCoRaw(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(PtCoRaw(1e13f), 500.0f);
    EXPECT_FLOAT_EQ(PtCoRaw(-1e13f), 500.0f);
    // At t = 2: 0.0019 − 0.0723 + 1.2250 + 38.3141 − 3.9417 ≈ 35.527.
    EXPECT_NEAR(PtCoRaw(2.0f), 0.000120819 * 16 - 0.009039137 * 8 + 0.306239642 * 4 + 19.15703762 * 2
                                  - 3.941705557, 1e-4);
    EXPECT_TRUE(std::isnan(PtCoRaw(NAN)));
    // Bit for bit the polynomial with t^3 and t^4 as single-precision
    // products and every term in double.
    for (int k = 0; k < 4000; ++k) {
        // The sweep runs t from 0 to about 54.8 in steps of 0.0137.
        const float t = 0.0137f * float(k);
        const float t3 = t * t * t, t4 = t * t * t * t;
        const double p = 0.000120819 * t4 - 0.009039137 * t3 + 0.306239642 * t * t + 19.15703762 * t
                         - 3.941705557;
        // ASSERT stops at the first t whose float result differs, so one failure reports one t
        // instead of thousands.
        ASSERT_EQ(PtCoRaw(t), float(std::clamp(p, 0.0, 500.0))) << t;
    }

    for (float L : {0.0f, 50.0f, 99.0f, 101.31f}) {
        // Inputs from L = 0 up to just above 100 must all map into the scale's [−16, 30] range.
        const float s = SayboltOf(L, 0.55f, 0.83f);
        EXPECT_GE(s, -16.0f);
        EXPECT_LE(s, 30.0f);
    }
    EXPECT_NEAR(SayboltOf(80.0f, 1.0f, 10.0f),
                44.5 / (std::log10(std::sqrt(21.31 * 21.31 + 0.45 * 0.45 + 9.17 * 9.17)) - 2.55) + 51.1, 1e-3);

    // No X gives the darkest step 8, and equal high tristimulus values give 0. A negative X yields
    // NaN rather than a clamped step.
    EXPECT_FLOAT_EQ(AstmD1500Raw(98.072f, 100.0f, 118.225f), 0.25f);
    EXPECT_FLOAT_EQ(AstmD1500Raw(0.0f, 10.0f, 10.0f), 8.0f);          // no light: darkest
    EXPECT_FLOAT_EQ(AstmD1500Raw(200.0f, 200.0f, 200.0f), 0.0f);
    EXPECT_TRUE(std::isnan(AstmD1500Raw(-1.0f, 10.0f, 10.0f)));
}

// Points before standard 1 report step 0. Points at or beyond the last standard report step 18
// with fraction 0. Otherwise, fraction is the position between a step and the next one.
TEST(Indices, GardnerAtItsTableEnds)
{
    struct Case {
        float x, y;
        int step;
        float fraction;
    } cases[] = {
        {0.3000f, 0.3100f, 0, 0.0f},
        {0.3177f, 0.3303f, 1, 0.0f},                      // on standard 1
        {0.3205f, 0.33275f, 1, 0.5f},                     // halfway to standard 2
        {0.6477f, 0.3521f, 18, 0.0f},
        {0.7000f, 0.3000f, 18, 0.0f},
        {0.6290f, 0.3701f, 17, 0.0f},
    };
    for (const Case& c : cases) {
        const GardnerValue g = GardnerOf(c.x, c.y);
        EXPECT_EQ(g.step, c.step) << c.x;
        EXPECT_NEAR(g.fraction, c.fraction, 1e-4) << c.x;
    }
    // Just short of standard 18 the result stays at step 17 with fraction near 1, not 18 with
    // fraction 0.
    const GardnerValue last = GardnerOf(0.6476f, 0.3522f);
    EXPECT_EQ(last.step, 17);
    EXPECT_NEAR(last.fraction, 1.0f, 0.01f);
}

TEST(Indices, KubelkaMunk)
{
    const std::vector<float> half = flat(50.0f);
    // K/S = (1 − R)²/(2R) with R as a fraction. At 50%, 0.25/1 = 0.25; R = 0 is treated as
    // unmeasured and gives 0.
    EXPECT_FLOAT_EQ(KubelkaMunk(50.0f), 0.25f);
    EXPECT_FLOAT_EQ(KubelkaMunkMax(half.data()), 0.25f);
    EXPECT_FLOAT_EQ(KubelkaMunk(0.0f), 0.0f);

    // The largest K/S lies at the smallest reflectance; wavelengths not
    // measured (0) do not count.
    std::vector<float> r = flat(80.0f);
    r[0] = r[1] = r[2] = r[3] = 0.0f;
    r[20] = 20.0f;
    r[30] = 20.0f;
    EXPECT_FLOAT_EQ(KubelkaMunkMax(r.data()), 1.6f);   // 0.8^2 / 0.4
    EXPECT_FLOAT_EQ(KubelkaMunkMax(flat(0.0f).data()), 0.0f);

    RestoreDefaultRecordContext();
    // The first spectrum feeds the m_resSci results and the second the m_resSce results, so each
    // geometry gets its own K/S maximum.
    CColor c(r.data(), half.data(), 0, Observer10, IllD65, nullptr, 0);
    EXPECT_FLOAT_EQ(c.m_resSci.m_fKSMax, 1.6f);
    EXPECT_FLOAT_EQ(c.m_resSci.m_fKS[20], 1.6f);
    EXPECT_FLOAT_EQ(c.m_resSci.m_fKS[0], 0.0f);
    EXPECT_FLOAT_EQ(c.m_resSce.m_fKSMax, 0.25f);

    // Equal spectra give equal integrated strength in both geometries.
    CColor same(half.data(), half.data(), 0, Observer2, IllD65, nullptr, 0);
    // The comparison is exact, so both geometries must take the same computation path.
    EXPECT_GT(same.m_resSci.m_fIntegratedKS, 0.0f);
    EXPECT_EQ(same.m_resSci.m_fIntegratedKS, same.m_resSce.m_fIntegratedKS);
}

TEST(Indices, Strengths)
{
    // Colour strength is the sample's K/S over the standard's at the standard's minimum: sample
    // 20% gives 1.6, standard 30% gives 0.49/0.6. Appearance sums over all points: 42 points at
    // 40% give K/S 0.45 each, plus 1.6, against 42·0.25 plus 0.49/0.6.
    std::vector<float> stdR = flat(50.0f), smpR = flat(40.0f);
    stdR[25] = 30.0f;   // the standard's smallest reflectance
    smpR[25] = 20.0f;
    StrengthValues s = StrengthsRaw(stdR.data(), smpR.data());
    EXPECT_NEAR(s.color, 1.6 / (0.49 / 0.6), 1e-5);
    EXPECT_NEAR(s.appearance, (42 * 0.45 + 1.6) / (42 * 0.25 + 0.49 / 0.6), 1e-5);

    // Wavelengths not measured in either spectrum are left out.
    for (int i = 0; i < 4; ++i)
        stdR[i] = smpR[i] = 0.0f;
    // Zeroing four points in both spectra drops them from the sums, leaving 38 common points.
    s = StrengthsRaw(stdR.data(), smpR.data());
    EXPECT_NEAR(s.color, 1.6 / (0.49 / 0.6), 1e-5);
    EXPECT_NEAR(s.appearance, (38 * 0.45 + 1.6) / (38 * 0.25 + 0.49 / 0.6), 1e-5);

    // A white standard (K/S 0) has no ratio.
    s = StrengthsRaw(flat(100.0f).data(), smpR.data());
    EXPECT_FALSE(std::isfinite(s.color));
    EXPECT_FALSE(std::isfinite(s.appearance));
}

TEST(Indices, DensitiesPeakAtTheirTables)
{
    // A flat spectrum gives −log10(R/100) in every table: 100% gives 0 and 10% gives 1.
    double d[kDensityTables];
    DensitiesRaw(flat(100.0f).data(), d);
    for (double v : d)
        EXPECT_NEAR(v, 0.0, 1e-9);
    DensitiesRaw(flat(10.0f).data(), d);
    for (double v : d)
        EXPECT_NEAR(v, 1.0, 1e-9);

    // A spectrum that passes one wavelength only has the density
    // log10(sum W) - p - log10(lambda) in a table: with the wavelength
    // factor taken off, it is least dense at the table's peak.
    const int peaks[kDensityTables] = {570, 440, 530, 620, 460, 530, 600, 450, 540, 640, 440, 530, 600};
    for (int j = 0; j < kDensityTables; ++j) {
        double best = INFINITY;
        int bestNm = 0;
        // Each pass lights one wavelength. Adding log10(λ) removes the wavelength factor, so the
        // minimum falls at the table's peak.
        for (int i = 0; i < kSpectrumPoints; ++i) {
            std::vector<float> r = flat(0.0f);
            r[i] = 100.0f;
            DensitiesRaw(r.data(), d);
            const double v = d[j] + std::log10(360.0 + 10 * i);
            if (v < best) {
                best = v;
                bestNm = 360 + 10 * i;
            }
        }
        EXPECT_EQ(bestNm, peaks[j]) << "table " << j;
    }
    // No light in a table's band: no density.
    DensitiesRaw(flat(0.0f).data(), d);
    EXPECT_FALSE(std::isfinite(d[0]));
}

TEST(Indices, VisibleLightIsYOfD65)
{
    // A flat-topped filter transmits like Y under D65 / 2°.
    RestoreDefaultRecordContext();
    struct Case {
        int from, to;   // nm, inclusive
        float level;
    } cases[] = {{380, 780, 100.0f}, {400, 700, 80.0f}, {500, 560, 90.0f}, {560, 640, 60.0f}, {450, 520, 70.0f}};
    for (const Case& c : cases) {
        std::vector<float> r = flat(0.0f);
        for (int nm = c.from; nm <= c.to; nm += 10)
            r[(nm - 360) / 10] = c.level;
        CColor t(r.data(), r.data(), 0, Observer2, IllD65, nullptr, 0);
        // VisibleLightMean must match Y within 0.1. The record must store exactly that value as
        // its mean reflectance.
        EXPECT_NEAR(VisibleLightMean(r.data()), t.m_resSci.m_fY, 0.1) << c.from << ".." << c.to;
        EXPECT_FLOAT_EQ(t.m_resSci.m_fMeanReflectance, VisibleLightMean(r.data()));
    }
    EXPECT_NEAR(VisibleLightMean(flat(37.0f).data()), 37.0f, 1e-4);
}

TEST(Indices, BrightnessGlossScxTcs)
{
    RestoreDefaultRecordContext();
    // WeightedBrightnessOf returns 100 times the percent scale, so a 100% flat spectrum gives
    // 10000.
    EXPECT_NEAR(0.01f * WeightedBrightnessOf(flat(100.0f).data()), 100.0f, 1e-3);

    const std::vector<float> sci = flat(60.0f), sce = flat(55.0f);
    // The result clamps at 0 when the first spectrum lies below the second.
    EXPECT_FLOAT_EQ(GlossOf(sce.data(), sci.data()), 0.0f);   // never negative
    EXPECT_GT(GlossOf(sci.data(), sce.data()), 0.0f);

    CColor standard(80.0f, 85.0f, 90.0f, DataTypeXyz, Observer2, IllC, nullptr, 0);
    // For the standard, Z − X + 2.8 = 90 − 80 + 2.8 = 12.8.
    EXPECT_FLOAT_EQ(standard.m_fScx[0], 90.0f - 80.0f + 2.8f);
    EXPECT_FLOAT_EQ(standard.m_fTcs[0], 1930.0f);
    CColor sample(70.0f, 84.0f, 95.0f, DataTypeXyz, Observer2, IllC, &standard, 0);
    // Index 1 is relative to the standard passed by pointer. Scx is (95 − 70) − 12.8 = 12.2, and
    // Tcs is (84 − 85)·100 + 1930 = 1830.
    EXPECT_FLOAT_EQ(sample.m_fScx[1], (95.0f - 70.0f) - 12.8f);
    EXPECT_FLOAT_EQ(sample.m_fTcs[1], (84.0f - 85.0f) * 100.0f + 1930.0f);
}
