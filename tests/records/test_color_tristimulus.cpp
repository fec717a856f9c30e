/*
 * Checks the colour computations of CColor against table rows, worked formulas and precomputed
 * reference values: illuminant and observer tables, white points, tristimulus values, coordinate
 * formulas, display RGB, nearest reference colours, illuminant labels and the stored form. Tests
 * reach CColor either through its constructors (spectra, entered values or a CSourceColor record)
 * or by setting members and then calling one method such as SetWhitePoint or FindNearestReference.
 * Several results pass through shared state: the white point is written to the globals
 * g_fWhiteX/Y/Z, and the reference colours and model code are read from the record context. The
 * fixture therefore restores the default context before and after each test, and smoothSpectrum
 * supplies the 43-point test spectra used throughout.
 */
#include "Archive.h"
#include "Color.h"
#include "ColorimetryConvert.h"
#include "ColorimetryTables.h"
#include "RecordContext.h"
#include "../default_record_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class ColorTest : public ::testing::Test
{
protected:
    // Every test starts from the default context and leaves it behind, since tests below write
    // reference colours and the model code into it.
    void SetUp() override { RestoreDefaultRecordContext(); }
    void TearDown() override { RestoreDefaultRecordContext(); }
};

// 43 points, one per 10 nm from 360 nm to 780 nm, all equal to v.
std::vector<float> flat(float v)
{
    return std::vector<float>(43, v);
}

// The smooth test spectra of the ArgyllCMS reference (see
// tests/records/data/make_argyll_reference.py, which holds the same list).
std::vector<float> smoothSpectrum(int n)
{
    std::vector<float> s(43);
    for (int i = 0; i < 43; ++i) {
        // Wavelength of point i: i = 0 is 360 nm, i = 20 is 560 nm, i = 42 is 780 nm.
        const double w = 360 + 10 * i;
        // g is a Gaussian bump that peaks at 1 at c with width sd; sig rises from 0 to 1 around c,
        // with sd setting how steeply.
        auto g = [w](double c, double sd) { return std::exp(-std::pow((w - c) / sd, 2) / 2); };
        auto sig = [w](double c, double sd) { return 1 / (1 + std::exp(-(w - c) / sd)); };
        double v = 0;
        // Any n outside 0 to 7 leaves v at 0, giving an all-zero spectrum.
        switch (n) {
        case 0: v = 50; break;
        // A straight ramp from 10 at 360 nm to 90 at 780 nm.
        case 1: v = 10 + 80.0 * i / 42; break;
        case 2: v = 5 + 55 * g(460, 45); break;
        case 3: v = 5 + 70 * g(540, 45); break;
        case 4: v = 4 + 85 * sig(600, 20); break;
        case 5: v = 8 + 80 * sig(510, 25); break;
        case 6: v = 20 + 60 * g(620, 60); break;
        case 7: v = 60 - 45 * sig(560, 40); break;
        }
        s[i] = float(v);
    }
    return s;
}

} // namespace

TEST_F(ColorTest, TellingRowsOfTheTables)
{
    // Rows are indexed by point, so a[20] is 560 nm, where illuminant A is 100.
    const float* a = IlluminantSpd(IlluminantTableIndex(IllA));
    EXPECT_FLOAT_EQ(a[0], 6.14462f);
    EXPECT_FLOAT_EQ(a[20], 100.0f);
    EXPECT_NEAR(a[38], 221.67f, 0.005f);
    const float* d65 = IlluminantSpd(IlluminantTableIndex(IllD65));
    EXPECT_FLOAT_EQ(d65[4], 82.7549f);
    const float* f2 = IlluminantSpd(IlluminantTableIndex(IllF2));
    EXPECT_FLOAT_EQ(f2[2], 1.18f);
    EXPECT_FLOAT_EQ(f2[8], 11.81f);
    EXPECT_EQ(f2[0], 0.0f);
    const float* b = IlluminantSpd(IlluminantTableIndex(IllB));
    EXPECT_FLOAT_EQ(b[2], 22.4f);
    EXPECT_FLOAT_EQ(b[20], 102.8f);
    // Points 39 to 42 (750 to 780 nm) are zero in every illuminant table, so whatever a spectrum
    // holds there adds nothing to the weighted sums.
    for (int t = 0; t < kIlluminantTableCount; ++t)
        for (int i = 39; i < 43; ++i)
            EXPECT_EQ(IlluminantSpd(t)[i], 0.0f);
    // Rows are [point][x̄, ȳ, z̄]; going by the labels further down, observer 1 is the 2° set and
    // observer 0 the 10° set.
    EXPECT_DOUBLE_EQ(ObserverCmf(1)[0][0], 0.0001299);
    EXPECT_DOUBLE_EQ(ObserverCmf(1)[20][1], 0.995);
    EXPECT_DOUBLE_EQ(ObserverCmf(0)[0][0], 1.222e-7);
    EXPECT_DOUBLE_EQ(ObserverCmf(0)[20][1], 0.99734);
    EXPECT_DOUBLE_EQ(ObserverCmf(0)[20][2], 0.0);
    // Shared tables.
    EXPECT_EQ(IlluminantTableIndex(IllCWF), IlluminantTableIndex(IllF2));
    EXPECT_EQ(IlluminantTableIndex(IllTL84), IlluminantTableIndex(IllF11));
    EXPECT_EQ(IlluminantTableIndex(IllU35), IlluminantTableIndex(IllF3));
    // The normalising constant depends on both the observer and the illuminant code.
    EXPECT_NEAR(NormalisingConstant(0, IllB), 0.088033926, 1e-9);
    EXPECT_DOUBLE_EQ(NormalisingConstant(1, IllTL83), 0.684598361);
}

TEST_F(ColorTest, PerfectWhiteIsWhiteUnderEveryIlluminant)
{
    const auto white = flat(100);
    for (int obs = 0; obs < 2; ++obs) {
        for (int ill = 0; ill < kIlluminantCount; ++ill) {
            CColor c(white.data(), white.data(), 0, obs, ill, nullptr, 0);
            // D55 has the one normalising constant that is off by 6e-4.
            const float tol = (ill == IllD65 || ill == IllB) ? 0.05f : 0.1f;
            // Y and L* come out near 100 because the normalising constant scales a perfect
            // reflector to Y = 100.
            EXPECT_NEAR(c.m_resSci.m_fY, 100.0f, tol) << obs << "/" << ill;
            EXPECT_NEAR(c.m_resSci.m_fL, 100.0f, tol) << obs << "/" << ill;
            // The reference white belongs to the same table as the spectrum.
            EXPECT_NEAR(c.m_resSci.m_fA, 0.0f, 0.2f) << obs << "/" << ill;
            EXPECT_NEAR(c.m_resSci.m_fB, 0.0f, 0.2f) << obs << "/" << ill;
            // The max reflectance is the largest spectral value held as an int, here exactly 100.
            EXPECT_EQ(c.m_fMaxReflectance, 100);
        }
    }
    // F12 and the codes sharing its table.
    for (int ill : {IllF12, IllU30, IllTL83}) {
        // For observer 0 these codes give the white X 114.029, Z 27.017, and a white spectrum then
        // lands within 0.01 of a* = b* = 0.
        CColor c(white.data(), white.data(), 0, 0, ill, nullptr, 0);
        EXPECT_NEAR(g_fWhiteX, 114.029f, 0.01f);
        EXPECT_NEAR(g_fWhiteZ, 27.017f, 0.01f);
        EXPECT_NEAR(c.m_resSci.m_fA, 0.0f, 0.01f);
        EXPECT_NEAR(c.m_resSci.m_fB, 0.0f, 0.01f);
    }
}

TEST_F(ColorTest, WhitePointByObserverAndIlluminant)
{
    // A default colour is enough: only observer and illuminant are set before SetWhitePoint, which
    // writes the global white.
    CColor c;
    struct Case { int obs, ill; float x, z; };
    // The codes 26 and -1 lie outside the table and get the D65 white of their observer; Y is
    // exactly 100 in every case.
    const Case cases[] = {
        {0, IllD65, 94.81f, 107.32f}, {1, IllD65, 95.04f, 108.88f}, {0, IllA, 111.14f, 35.20f},
        {1, IllB, 99.06f, 85.22f}, {0, IllB, 99.2044f, 84.3491f}, {1, IllF12, 110.933f, 26.798f},
        {1, IllCWF, 98.81f, 55.82f}, {0, 26, 94.81f, 107.32f}, {1, -1, 95.04f, 108.88f},
    };
    for (const Case& k : cases) {
        c.m_nObserver = k.obs;
        c.m_nIlluminant = k.ill;
        c.SetWhitePoint();
        EXPECT_NEAR(g_fWhiteX, k.x, 0.002f) << k.obs << "/" << k.ill;
        EXPECT_EQ(g_fWhiteY, 100.0f);
        EXPECT_NEAR(g_fWhiteZ, k.z, 0.002f) << k.obs << "/" << k.ill;
    }
}

// Reference values made once with ArgyllCMS spec2cie (its own CIE observers,
// our illuminant tables as .sp files, the smooth spectra above) by
// tests/records/data/make_argyll_reference.py.
TEST_F(ColorTest, TristimulusValuesAgreeWithArgyll)
{
    // Per the labels, ill 0, 1 and 4 are A, C and D65, and obs 0 and 1 are 10° and 2°; spectrum
    // selects a smoothSpectrum case.
    struct Ref { int ill, obs, spectrum; float x, y, z; };
    const Ref refs[] = {
    {0, 0, 0, 55.569, 50, 17.6007},  // A/1964_10
    {0, 0, 1, 60.3127, 49.9067, 10.0995},  // A/1964_10
    {0, 0, 2, 10.2884, 13.5137, 18.8091},  // A/1964_10
    {0, 0, 3, 39.9243, 49.7755, 7.71643},  // A/1964_10
    {0, 0, 4, 49.1802, 28.9775, 1.4675},  // A/1964_10
    {0, 0, 5, 89.3929, 74.7559, 6.91539},  // A/1964_10
    {0, 0, 6, 75.4025, 58.8002, 7.9275},  // A/1964_10
    {0, 0, 7, 33.0291, 35.2954, 19.7919},  // A/1964_10
    {0, 1, 0, 54.9209, 50, 17.7934},  // A/1931_2
    {0, 1, 1, 60.2561, 50.4233, 10.4711},  // A/1931_2
    {0, 1, 2, 9.85754, 12.3409, 18.8573},  // A/1931_2
    {0, 1, 3, 37.5826, 50.3201, 8.56851},  // A/1931_2
    {0, 1, 4, 50.8616, 29.6068, 1.52325},  // A/1931_2
    {0, 1, 5, 88.9246, 76.2014, 7.57482},  // A/1931_2
    {0, 1, 6, 75.3327, 59.8087, 8.21582},  // A/1931_2
    {0, 1, 7, 31.9438, 34.7239, 19.8615},  // A/1931_2
    {1, 0, 0, 48.6409, 50, 58.0708},  // C/1964_10
    {1, 0, 1, 47.1707, 46.4381, 31.9643},  // C/1964_10
    {1, 0, 2, 16.5997, 19.0083, 62.3885},  // C/1964_10
    {1, 0, 3, 35.9022, 52.8606, 21.3499},  // C/1964_10
    {1, 0, 4, 31.9886, 21.0571, 4.77065},  // C/1964_10
    {1, 0, 5, 66.9503, 67.5831, 20.023},  // C/1964_10
    {1, 0, 6, 56.8612, 51.8139, 25.3627},  // C/1964_10
    {1, 0, 7, 34.6662, 39.3484, 65.9577},  // C/1964_10
    {1, 1, 0, 49.0346, 50, 59.1147},  // C/1931_2
    {1, 1, 1, 48.1608, 47.5897, 33.198},  // C/1931_2
    {1, 1, 2, 16.4883, 16.3895, 63.6555},  // C/1931_2
    {1, 1, 3, 34.7867, 54.5167, 23.5084},  // C/1931_2
    {1, 1, 4, 34.0845, 22.307, 4.90395},  // C/1931_2
    {1, 1, 5, 68.1687, 70.8839, 21.6136},  // C/1931_2
    {1, 1, 6, 58.218, 54.0214, 26.1811},  // C/1931_2
    {1, 1, 7, 34.304, 38.1229, 66.8405},  // C/1931_2
    {4, 0, 0, 47.4063, 50, 53.6957},  // D65/1964_10
    {4, 0, 1, 46.2059, 46.3999, 29.6522},  // D65/1964_10
    {4, 0, 2, 15.7393, 18.9574, 57.5823},  // D65/1964_10
    {4, 0, 3, 35.4568, 53.3998, 20.0876},  // D65/1964_10
    {4, 0, 4, 31.3854, 20.8035, 4.41708},  // D65/1964_10
    {4, 0, 5, 65.8976, 67.6266, 18.7457},  // D65/1964_10
    {4, 0, 6, 55.8357, 51.6435, 23.5178},  // D65/1964_10
    {4, 0, 7, 33.5702, 39.4367, 60.9346},  // D65/1964_10
    {4, 1, 0, 47.523, 50, 54.4782},  // D65/1931_2
    {4, 1, 1, 46.9319, 47.4802, 30.7369},  // D65/1931_2
    {4, 1, 2, 15.5131, 16.485, 58.5682},  // D65/1931_2
    {4, 1, 3, 34.1404, 54.9743, 22.1336},  // D65/1931_2
    {4, 1, 4, 33.297, 21.9671, 4.52901},  // D65/1931_2
    {4, 1, 5, 66.7614, 70.7367, 20.2398},  // D65/1931_2
    {4, 1, 6, 56.904, 53.7193, 24.2223},  // D65/1931_2
    {4, 1, 7, 33.0005, 38.2858, 61.5221},  // D65/1931_2
    };
    // The same spectrum goes to both geometries; only SCI is checked, within 0.1 of the reference.
    for (const Ref& r : refs) {
        const auto s = smoothSpectrum(r.spectrum);
        CColor c(s.data(), s.data(), 0, r.obs, r.ill, nullptr, 0);
        EXPECT_NEAR(c.m_resSci.m_fX, r.x, 0.1f) << r.ill << "/" << r.obs << "/" << r.spectrum;
        EXPECT_NEAR(c.m_resSci.m_fY, r.y, 0.1f) << r.ill << "/" << r.obs << "/" << r.spectrum;
        EXPECT_NEAR(c.m_resSci.m_fZ, r.z, 0.1f) << r.ill << "/" << r.obs << "/" << r.spectrum;
    }
}

TEST_F(ColorTest, GeometriesAndTheIgnoredLongWavelengths)
{
    // Different spectra for SCI and SCE, with test mode 2 and time 5.
    auto sci = smoothSpectrum(4);
    auto sce = smoothSpectrum(2);
    CColor a(sci.data(), sce.data(), 2, 0, IllD65, nullptr, 5);
    // Points 750 to 780 nm raised far above the rest: XYZ must not move, but the max reflectance
    // does, to 1000.
    for (int i = 39; i < 43; ++i)
        sci[i] = sce[i] = 1000.0f;
    CColor b(sci.data(), sce.data(), 2, 0, IllD65, nullptr, 5);
    EXPECT_EQ(a.m_resSci.m_fX, b.m_resSci.m_fX);
    EXPECT_EQ(a.m_resSci.m_fZ, b.m_resSci.m_fZ);
    EXPECT_EQ(a.m_resSce.m_fY, b.m_resSce.m_fY);
    EXPECT_NE(a.m_resSci.m_fY, a.m_resSce.m_fY);
    EXPECT_EQ(b.m_fMaxReflectance, 1000);
    // sci[38] is untouched by the loop above, so it is also a's largest value.
    EXPECT_EQ(a.m_fMaxReflectance, int(sci[38]));   // the sigmoid's largest value, truncated
    // Values of a damaged record: a non-number never wins, a huge one is held
    // at the int's limit.
    sci[0] = NAN;
    // A NaN at 360 nm is passed over and the max stays at 1000.
    CColor withNan(sci.data(), sce.data(), 2, 0, IllD65, nullptr, 5);
    EXPECT_EQ(withNan.m_fMaxReflectance, 1000);
    sce[3] = 3e9f;
    CColor huge(sci.data(), sce.data(), 2, 0, IllD65, nullptr, 5);
    // 3e9 is above the largest int, so the max is clamped to it.
    EXPECT_EQ(huge.m_fMaxReflectance, std::numeric_limits<int>::max());
    EXPECT_EQ(a.m_nTestMode, 2);
    EXPECT_EQ(a.m_nTime, 5);
}

TEST_F(ColorTest, HueAngleRule)
{
    struct Case { float a, b, h; };
    // From the expected values: hue lies in [0, 360), a = b = 0 gives 0, and the off-axis angles
    // are 45° scaled by 57.3 / (180/π), i.e. radians are turned into degrees with 57.3.
    const Case cases[] = {
        {0, 0, 0}, {1, 0, 0}, {-1, 0, 180}, {0, 1, 90}, {0, -1, 270},
        {1, 1, float(45 * 57.3 / (180 / M_PI))},
        {-1, 1, float(180 - 45 * 57.3 / (180 / M_PI))},
        {-1, -1, float(180 + 45 * 57.3 / (180 / M_PI))},
        {1, -1, float(360 - 45 * 57.3 / (180 / M_PI))},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(HueAngle(c.a, c.b), c.h, 1e-4f) << c.a << "," << c.b;
}

TEST_F(ColorTest, CoordinatesOfOneRecord)
{
    // An entered XYZ record: values checked against the CIE formulas with
    // the D65/10° white.
    CColor c(41.24f, 21.26f, 1.93f, DataTypeXyz, 0, IllD65, nullptr, 0);
    const CColorResult& r = c.m_resSci;
    // x, y: the sum and the quotients in double precision, then stored as
    // floats (a float sum would give x = 0.640074551f here).
    const double s = double(41.24f) + 21.26f + 1.93f;
    // The float quotient is promoted to double because s is double, and only the result is rounded
    // to float.
    EXPECT_EQ(r.m_fx, float(41.24f / s));
    EXPECT_EQ(r.m_fy, float(21.26f / s));
    EXPECT_NE(r.m_fx, 41.24f / (41.24f + 21.26f + 1.93f));
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    // Yn is 100, so Y/Yn is 0.2126; the white is the D65/10° one, Xn = 94.81, Zn = 107.32.
    const double fx = f(41.24 / 94.81), fy = f(0.2126), fz = f(1.93 / 107.32);
    EXPECT_NEAR(r.m_fL, 116 * fy - 16, 1e-3);
    EXPECT_NEAR(r.m_fA, 500 * (fx - fy), 1e-3);
    EXPECT_NEAR(r.m_fB, 200 * (fy - fz), 1e-3);
    EXPECT_NEAR(r.m_fC, std::hypot(r.m_fA, r.m_fB), 1e-4);
    // Hunter Lab and CIE 1976 u*, v*.
    EXPECT_NEAR(r.m_fLHunter, 100 * std::sqrt(0.2126), 1e-3);
    // Hunter a and b with Ka = 175·√(0.0102·Xn) and Kb = 70·√(0.00847·Zn), each divided by
    // √(Y/Yn).
    EXPECT_NEAR(r.m_faHunter, 175 * std::sqrt(0.0102 * 94.81 / 0.2126) * (41.24 / 94.81 - 0.2126), 1e-3);
    EXPECT_NEAR(r.m_fbHunter, 70 * std::sqrt(0.00847 * 107.32 / 0.2126) * (0.2126 - 1.93 / 107.32), 1e-3);
    // d is X + 15Y + 3Z of the sample and dn the same for the white, where 15·Yn = 1500.
    const double d = 41.24 + 15 * 21.26 + 3 * 1.93, dn = 94.81 + 1500 + 3 * 107.32;
    const double L = 116 * std::cbrt(0.2126) - 16;
    EXPECT_NEAR(r.m_fu, 13 * L * (4 * 41.24 / d - 4 * 94.81 / dn), 1e-3);
    EXPECT_NEAR(r.m_fv, 13 * L * (9 * 21.26 / d - 900 / dn), 1e-3);
    // Slightly negative readings (near black): u', v' are defined while
    // X + 15Y + 3Z is not 0, whatever its sign.
    CColor n(-0.2f, -0.1f, -0.3f, DataTypeXyz, 0, IllD65, nullptr, 0);
    // Y/Yn = -0.1/100 = -0.001 is below 0.008856, so L* takes the linear branch 903.3·Y/Yn =
    // -0.9033; dNeg = -0.2 - 1.5 - 0.9 = -2.6.
    const double dNeg = -0.2 - 1.5 - 0.9, lNeg = 903.3 * -0.001;
    EXPECT_NEAR(n.m_resSci.m_fu, 13 * lNeg * (4 * -0.2 / dNeg - 4 * 94.81 / dn), 1e-5);
    EXPECT_NEAR(n.m_resSci.m_fv, 13 * lNeg * (9 * -0.1 / dNeg - 900 / dn), 1e-5);
    // Both geometries get the same values.
    EXPECT_EQ(c.m_resSce.m_fL, r.m_fL);
    EXPECT_EQ(c.m_resSce.m_fHue, r.m_fHue);
    // Entered values carry no spectrum, so the max reflectance stays 0.
    EXPECT_EQ(c.m_fMaxReflectance, 0);
}

TEST_F(ColorTest, DisplayColour)
{
    struct Case { float L, a, b; int r, g, bl; };
    // A neutral L* of 50 gives about 118 in each channel; each channel may be off by 1.
    const Case cases[] = {
        {100, 0, 0, 255, 255, 255}, {0, 0, 0, 0, 0, 0}, {50, 0, 0, 118, 118, 118},
        {53.24f, 80.09f, 67.20f, 254, 0, 0},    // sRGB red, truncated and clamped
        {20, 0, -120, 0, 70, 239},               // out of gamut: red clamped to 0
        {NAN, 0, 0, 0, 0, 0},                    // not a number: black
    };
    CColor c;
    for (const Case& k : cases) {
        uint8_t r, g, b;
        // LabToRgb writes its three bytes through the references and uses nothing computed in c.
        c.LabToRgb(r, g, b, k.L, k.a, k.b);
        EXPECT_NEAR(r, k.r, 1) << k.L << "," << k.a << "," << k.b;
        EXPECT_NEAR(g, k.g, 1) << k.L << "," << k.a << "," << k.b;
        EXPECT_NEAR(b, k.bl, 1) << k.L << "," << k.a << "," << k.b;
    }
}

TEST_F(ColorTest, EnteredLabSurvivesIlluminantChanges)
{
    CColor c(62.5f, 12.25f, -30.5f, DataTypeLab, 0, IllD65, nullptr, 0);
    // The entered L*a*b* goes to XYZ and back, so it returns within 2e-3.
    EXPECT_NEAR(c.m_resSci.m_fL, 62.5f, 2e-3f);
    EXPECT_NEAR(c.m_resSci.m_fA, 12.25f, 2e-3f);
    EXPECT_NEAR(c.m_resSci.m_fB, -30.5f, 2e-3f);
    const float x65 = c.m_resSci.m_fX;
    // After illuminant and observer change, L*a*b* stays within 4e-3 while X follows the new
    // white, A/2°, whose X is 109.85.
    c.SetIlluminant(IllA);
    c.SetObserver(1);
    EXPECT_NEAR(c.m_resSci.m_fL, 62.5f, 4e-3f);
    EXPECT_NEAR(c.m_resSci.m_fA, 12.25f, 4e-3f);
    EXPECT_NEAR(c.m_resSci.m_fB, -30.5f, 4e-3f);
    EXPECT_NE(c.m_resSci.m_fX, x65);   // follows the new white
    EXPECT_NEAR(g_fWhiteX, 109.85f, 1e-4f);
}

TEST_F(ColorTest, HazeOnlyRecordIsBlack)
{
    // Here Y = 0 and X + 15Y + 3Z = 0, so Hunter a and u' must still come out as numbers, not NaN.
    CSourceColor src(0, DataTypeHaze, 2.5f, 90.1f, 0, 0, 0, 0, 0, QStringLiteral("H"));
    CColor c(src, 0, IllD65, nullptr);
    EXPECT_EQ(c.m_resSci.m_fX, 0.0f);
    EXPECT_EQ(c.m_resSci.m_fY, 0.0f);
    EXPECT_EQ(c.m_resSci.m_fL, 0.0f);
    EXPECT_EQ(c.m_resSci.m_fA, 0.0f);
    EXPECT_EQ(c.m_resSci.m_fx, 0.0f);
    EXPECT_EQ(c.m_resSci.m_fLHunter, 0.0f);
    EXPECT_FALSE(std::isnan(c.m_resSci.m_faHunter));
    EXPECT_FALSE(std::isnan(c.m_resSci.m_fu));
    EXPECT_EQ(c.m_resSci.m_byRgb[0], 0);
    EXPECT_EQ(c.m_fHaze[1], 2.5f);
    EXPECT_EQ(c.m_fTotalTrans[2], 90.1f);
    EXPECT_EQ(c.GetStandard(), nullptr);
}

TEST_F(ColorTest, RecordConstructorCopiesAndComputesFromEachDataType)
{
    auto sci = smoothSpectrum(5);
    auto sce = smoothSpectrum(6);
    CSourceColor src;
    // The reserved value and the extra string are not taken over: they come out as 0 and empty.
    src.m_nReserved = 9;
    src.m_strName = QStringLiteral("S1");
    src.m_strExtra = QStringLiteral("uuid");
    std::copy(sci.begin(), sci.end(), src.m_fSci);
    std::copy(sce.begin(), sce.end(), src.m_fSce);
    src.m_fHazeSpectrum[3] = 4.0f;
    src.m_nSampleCount = 2;
    CColor fromRecord(src, 1, IllC, nullptr);
    // The same spectra through the spectra constructor must give exactly the same XYZ; that
    // constructor gives the name a fixed default.
    CColor fromSpectra(sci.data(), sce.data(), 0, 1, IllC, nullptr, 0);
    EXPECT_EQ(fromRecord.m_nReserved, 0);
    EXPECT_EQ(fromRecord.m_strName, QStringLiteral("S1"));
    EXPECT_TRUE(fromRecord.m_strExtra.isEmpty());
    EXPECT_EQ(fromRecord.m_fHazeSpectrum[3], 4.0f);
    EXPECT_EQ(fromRecord.m_nSampleCount, 2);
    EXPECT_EQ(fromRecord.m_resSci.m_fX, fromSpectra.m_resSci.m_fX);
    EXPECT_EQ(fromRecord.m_resSce.m_fZ, fromSpectra.m_resSce.m_fZ);
    EXPECT_EQ(fromSpectra.m_strName, QStringLiteral("Tolvenka"));

    // The first three values become SCI, the next three SCE.
    CSourceColor xyz(0, DataTypeXyz, 30, 40, 50, 31, 41, 51, 0, QStringLiteral("X"));
    CColor fromXyz(xyz, 0, IllD65, nullptr);
    EXPECT_EQ(fromXyz.m_resSci.m_fY, 40.0f);
    EXPECT_EQ(fromXyz.m_resSce.m_fZ, 51.0f);
    EXPECT_EQ(fromXyz.m_fMaxReflectance, 0);

    // The SCE L* of 60 differs from the SCI L* of 50, showing each geometry keeps its own entered
    // values.
    CSourceColor lab(0, DataTypeLab, 50, 10, -10, 60, 0, 0, 0, QStringLiteral("L"));
    CColor fromLab(lab, 0, IllD65, nullptr);
    EXPECT_NEAR(fromLab.m_resSci.m_fA, 10.0f, 2e-3f);
    EXPECT_NEAR(fromLab.m_resSce.m_fL, 60.0f, 2e-3f);
}

TEST_F(ColorTest, NearestReferenceColour)
{
    RecordContext& ctx = GetRecordContext();
    for (int i = 0; i < kRefColorCount; ++i) {
        // References get L* 10 + i with a* = b* = 0, so a sample at L* 40 sits 1 from entry 29 and
        // 2 from entry 32.
        ctx.m_arrRefColors[i].m_strName = QStringLiteral("R%1").arg(i);
        ctx.m_arrRefColors[i].m_fL = 10.0f + i;
    }
    // Equally near: 30 and 31 at distance 0.5 (29 and 32 are farther).
    ctx.m_arrRefColors[31] = {QStringLiteral("tieB"), 40.0f, 0.5f, 0.0f};
    ctx.m_arrRefColors[30] = {QStringLiteral("tieA"), 40.0f, -0.5f, 0.0f};
    CColor c;
    c.m_resSci.m_fL = 40.0f;
    c.FindNearestReference();
    // On a tie the later index becomes the nearest and the earlier one the second.
    EXPECT_EQ(c.m_nNearestRef, 31);
    EXPECT_EQ(c.m_nSecondRef, 30);
    EXPECT_EQ(c.m_fNearestDist, 0.5f);
    EXPECT_EQ(c.m_strNearestName, QStringLiteral("tieB"));

    // A computed record exactly on a reference colour gets its name.
    CColor e(40.0f, 3.0f, -4.0f, DataTypeLab, 0, IllD65, nullptr, 0);
    // The reference is set from e's own computed values, so the distance is exactly 0.
    ctx.m_arrRefColors[5] = {QStringLiteral("exact"), e.m_resSci.m_fL, e.m_resSci.m_fA, e.m_resSci.m_fB};
    e.FindNearestReference();
    EXPECT_EQ(e.m_nNearestRef, 5);
    EXPECT_EQ(e.m_fNearestDist, 0.0f);
    EXPECT_EQ(e.m_strNearestName, QStringLiteral("exact"));

    // All at the same distance.
    for (auto& r : ctx.m_arrRefColors)
        r = {QStringLiteral("same"), 0.0f, 0.0f, 0.0f};
    // With every distance equal, the later-index rule leaves slot 65 nearest and 64 second.
    c.SearchReferenceColours();
    EXPECT_EQ(c.m_nNearestRef, 65);
    EXPECT_EQ(c.m_nSecondRef, 64);
    // ... also at the starting distance: d = 5e8 + 1e-5 rounds to 5e8 and
    // qualifies.
    c.m_resSci = CColorResult();
    c.m_resSci.m_fL = 3e8f;
    c.m_resSci.m_fA = 4e8f;
    c.m_resSci.m_fB = 100.0f;
    c.SearchReferenceColours();
    EXPECT_EQ(c.m_nNearestRef, 65);
    EXPECT_EQ(c.m_nSecondRef, 64);
    EXPECT_EQ(c.m_fNearestDist, 5e8f);
}

TEST_F(ColorTest, IlluminantLabel)
{
    RecordContext& ctx = GetRecordContext();
    CColor c;
    struct Case { int model, obs, ill; const char16_t* text; };
    // From the cases: codes 1286 and 1282 add the observer after a slash, 1281 and 1284 give the
    // illuminant alone, and illuminant 26, or observer 2 when the observer is shown, gives an
    // empty label.
    const Case cases[] = {
        {1286, 0, IllD65, u"D65/10\u00B0"}, {1286, 1, IllF11, u"F11/2\u00B0"},
        {1282, 1, IllTL84, u"TL84/2\u00B0"}, {1286, 0, IllB, u"B/10\u00B0"},
        {1281, 0, IllD65, u"D65"}, {1284, 1, IllA, u"A"},
        {1286, 0, 26, u""}, {1286, 2, IllC, u""}, {1281, 2, IllC, u"C"},
    };
    for (const Case& k : cases) {
        // The label is read from the context's model code and the colour's observer and
        // illuminant.
        ctx.m_nModelCode = k.model;
        c.m_nObserver = k.obs;
        c.m_nIlluminant = k.ill;
        EXPECT_EQ(c.GetIlluminantLabel(), QString::fromUtf16(k.text)) << k.model << "/" << k.ill;
    }
}

TEST_F(ColorTest, StoredFormRestoresFiveItemsAndNoDerivedValues)
{
    const auto sci = smoothSpectrum(3);
    const auto sce = smoothSpectrum(4);
    // Test mode 1 and time 1234, both expected back after reading.
    CColor src(sci.data(), sce.data(), 1, 0, IllD65, nullptr, 1234);
    src.m_strName = QStringLiteral("Sample 1");
    src.m_nSampleCount = 4;
    QByteArray bytes;
    {
        // The writing archive lives only in this block, which ends before bytes is read back.
        CArchive ar(&bytes);
        src.Serialize(ar);
    }
    // The stored form is the encoded name followed by a fixed 356 bytes.
    EXPECT_EQ(bytes.size(), CArchive::EncodeString(src.m_strName).size() + 356);
    CColor dst;
    {
        CArchive ar(bytes);
        dst.Serialize(ar);
    }
    EXPECT_EQ(dst.m_strName, src.m_strName);
    EXPECT_EQ(dst.m_nTestMode, 1);
    EXPECT_EQ(dst.m_nTime, 1234);
    EXPECT_EQ(dst.m_nSampleCount, 4);
    for (int i = 0; i < 43; ++i) {
        EXPECT_EQ(dst.m_fSci[i], sci[i]);
        EXPECT_EQ(dst.m_fSce[i], sce[i]);
    }
    // Derived values are not stored, so they stay zero after reading.
    EXPECT_EQ(dst.m_resSci.m_fX, 0.0f);
    EXPECT_EQ(dst.m_resSce.m_fL, 0.0f);

    CColor cut;
    // Three bytes short: reading throws, the time read before the cut keeps 1234 and the sample
    // count is left at 0.
    CArchive ar(bytes.left(bytes.size() - 3));
    EXPECT_THROW(cut.Serialize(ar), CArchiveException);
    EXPECT_EQ(cut.m_nTime, 1234);
    EXPECT_EQ(cut.m_nSampleCount, 0);
}

namespace {

// Bit pattern of a float copied with memcpy, so computed values are compared exactly.
uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

} // namespace

TEST_F(ColorTest, OneGeometrysLabAloneIsTheWholeRecordsBitForBit)
{
    // Spectra from a small generator: smooth, steep, zero, above 100 %.
    uint32_t seed = 12345;
    // A linear congruential generator giving values in [0, 100) with three decimals, the same
    // sequence on every run.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) % 100000) / 1000.0f;
    };
    for (int obs = 0; obs < 2; ++obs) {
        for (int ill = 0; ill < 26; ++ill) {
            for (int n = 0; n < 6; ++n) {
                // Slots past kSpectrumPoints stay zero.
                float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
                for (int k = 0; k < kSpectrumPoints; ++k) {
                    // n = 0 is black, n = 1 a line falling from 120 %, other n are random; n = 2
                    // uses the SCI spectrum for SCE too.
                    sci[k] = n == 0 ? 0.0f : n == 1 ? 120.0f - float(k) : next();
                    sce[k] = n == 2 ? sci[k] : next() * 0.9f;
                }
                // Test mode n % 3 changes with n, which must not affect L*a*b*.
                const CColor whole(sci, sce, n % 3, obs, ill, nullptr, 0);
                float lab[3];
                for (int g = 0; g < 2; ++g) {
                    // SpectrumLab computes only one spectrum's L*a*b*, and it must equal the whole
                    // colour's result bit for bit.
                    CColor::SpectrumLab(g == 0 ? sci : sce, obs, ill, lab);
                    const CColorResult& r = g == 0 ? whole.m_resSci : whole.m_resSce;
                    EXPECT_EQ(bits(lab[0]), bits(r.m_fL)) << obs << ' ' << ill << ' ' << n << ' ' << g;
                    EXPECT_EQ(bits(lab[1]), bits(r.m_fA)) << obs << ' ' << ill << ' ' << n << ' ' << g;
                    EXPECT_EQ(bits(lab[2]), bits(r.m_fB)) << obs << ' ' << ill << ' ' << n << ' ' << g;
                }
                // Entered values of every type, including none (3) and black.
                for (int type = 1; type <= 3; ++type) {
                    // n = 0 makes the first value 0; the other two run over [-50, 50).
                    const float v[3] = {n == 0 ? 0.0f : next(), next() - 50.0f, next() - 50.0f};
                    const CColor entered(v[0], v[1], v[2], type, obs, ill, nullptr, 0);
                    // EnteredLab gives one L*a*b*, checked against both geometries since entered
                    // values feed both.
                    CColor::EnteredLab(v[0], v[1], v[2], type, obs, ill, lab);
                    for (const CColorResult* r : {&entered.m_resSci, &entered.m_resSce}) {
                        EXPECT_EQ(bits(lab[0]), bits(r->m_fL)) << type << ' ' << ill;
                        EXPECT_EQ(bits(lab[1]), bits(r->m_fA)) << type << ' ' << ill;
                        EXPECT_EQ(bits(lab[2]), bits(r->m_fB)) << type << ' ' << ill;
                    }
                }
            }
        }
    }
}
