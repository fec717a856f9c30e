// Munsell notation: the ASTM D1535 value and the renotation table search.

#include "Munsell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// ASTM D1535: the luminance factor of a Munsell value (the definition that
// MunsellValue approximates).
double d1535Y(double V)
{
    return 1.1914 * V - 0.22533 * V * V + 0.23352 * V * V * V - 0.020484 * std::pow(V, 4)
           + 0.00081939 * std::pow(V, 5);
}

// Y at which MunsellValue reaches V.
float yForValue(float V)
{
    float lo = 0.0f, hi = 110.0f;
    for (int i = 0; i < 80; ++i) {
        const float mid = 0.5f * (lo + hi);
        (MunsellValue(mid) < V ? lo : hi) = mid;
    }
    return hi;
}

int rowAt(float value, const char* family, float hue, int chroma)
{
    const MunsellRow* rows = MunsellTable();
    for (int i = 0; i < kMunsellRowCount; ++i) {
        const int band = [&] {
            for (int b = 0; b < kMunsellBandCount; ++b)
                if (i >= MunsellBands()[b].first && i <= MunsellBands()[b].last)
                    return b;
            return -1;
        }();
        if (MunsellBands()[band].value == value && std::string(MunsellFamilyName(rows[i].family)) == family
            && rows[i].hueStep == int(hue * 10) && rows[i].chroma == chroma)
            return i;
    }
    return -1;
}

} // namespace

TEST(Munsell, ValueFunctionInvertsD1535)
{
    for (int k = 1; k <= 100; ++k) {
        const double V = k / 10.0;
        EXPECT_NEAR(MunsellValue(float(d1535Y(V))), V, 0.0035) << "V " << V;
    }
    EXPECT_NEAR(MunsellValue(0.9f), 0.787f, 0.0005);   // the low-luminance form
    EXPECT_NEAR(MunsellValue(0.9f), 0.87445f * std::pow(0.9f, 0.9967f), 1e-6);
    EXPECT_NEAR(MunsellValue(0.9001f), 0.77984f, 1e-4);   // the full form from here on
    EXPECT_FLOAT_EQ(MunsellValue(0.0f), 0.0f);
}

TEST(Munsell, TableStructure)
{
    const MunsellBand* bands = MunsellBands();
    const int first[kMunsellBandCount] = {0, 103, 271, 473, 719, 1009, 1381, 1828, 2317, 2840, 3369, 3861, 4311, 4678};
    const float values[kMunsellBandCount] = {0.2f, 0.4f, 0.6f, 0.8f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int b = 0; b < kMunsellBandCount; ++b) {
        EXPECT_EQ(bands[b].first, first[b]);
        EXPECT_FLOAT_EQ(bands[b].value, values[b]);
    }
    EXPECT_EQ(bands[kMunsellBandCount - 1].last, 4926);
    const MunsellRow& sentinel = MunsellTable()[kMunsellRowCount];
    EXPECT_EQ(sentinel.chroma + sentinel.hueStep + sentinel.family, 0);
    EXPECT_FLOAT_EQ(sentinel.x + sentinel.y, 0.0f);
    const MunsellRow& r0 = MunsellTable()[0];   // 2.5R 0.2/2
    EXPECT_EQ(r0.chroma, 2);
    EXPECT_EQ(r0.hueStep, 25);
    EXPECT_EQ(r0.family, 1);
    EXPECT_FLOAT_EQ(r0.x, 0.451f);
}

TEST(Munsell, SampleOnATableRowGetsThatRow)
{
    struct Case {
        float value;
        const char* family;
        float hue;
        int chroma;
    } cases[] = {
        {10.0f, "Y", 5.0f, 8},   // band 10 alone
        {5.0f, "R", 7.5f, 10},
        {5.0f, "PB", 2.5f, 6},
        {3.0f, "BG", 10.0f, 4},
        {8.0f, "YR", 10.0f, 12},
    };
    for (const Case& c : cases) {
        const int row = rowAt(c.value, c.family, c.hue, c.chroma);
        ASSERT_GE(row, 0) << c.family;
        const MunsellRow& r = MunsellTable()[row];
        const float Y = c.value >= 10.0f ? 102.57f : yForValue(c.value);
        const MunsellNotation n = MunsellFromYxy(Y, r.x, r.y);
        if (c.value < 10.0f)
            EXPECT_NEAR(n.value, c.value, 1e-4) << c.family;
        else
            EXPECT_GE(n.value, 10.0f);
        EXPECT_NEAR(n.hue, c.hue, 0.01) << c.value << c.family;
        EXPECT_NEAR(n.chroma, c.chroma, 0.01) << c.value << c.family;
        EXPECT_STREQ(MunsellFamilyName(int(n.family)), c.family);
    }
}

TEST(Munsell, InterpolatesBetweenChromasAndHues)
{
    // Band 10 alone (Y above the value-10 luminance): no value interpolation.
    // A fifth of the way from 5R/4 to 5R/6: chroma 4.4.
    const MunsellRow& c4 = MunsellTable()[rowAt(10.0f, "R", 5.0f, 4)];
    const MunsellRow& c6 = MunsellTable()[rowAt(10.0f, "R", 5.0f, 6)];
    MunsellNotation n = MunsellFromYxy(102.57f, c4.x + 0.2f * (c6.x - c4.x), c4.y + 0.2f * (c6.y - c4.y));
    EXPECT_NEAR(n.chroma, 4.4f, 0.001);
    EXPECT_EQ(n.family, 1.0f);

    // A fifth of the way from 5R/6 to 7.5R/6: hue 5.5, from the neighbouring
    // hue at the same chroma.
    const MunsellRow& h75 = MunsellTable()[rowAt(10.0f, "R", 7.5f, 6)];
    n = MunsellFromYxy(102.57f, c6.x + 0.2f * (h75.x - c6.x), c6.y + 0.2f * (h75.y - c6.y));
    EXPECT_NEAR(n.hue, 5.5f, 0.001);
    EXPECT_EQ(n.family, 1.0f);

    // Towards the previous hue: a fifth of the way from 5R/6 to 2.5R/6.
    const MunsellRow& h25 = MunsellTable()[rowAt(10.0f, "R", 2.5f, 6)];
    n = MunsellFromYxy(102.57f, c6.x + 0.2f * (h25.x - c6.x), c6.y + 0.2f * (h25.y - c6.y));
    EXPECT_NEAR(n.hue, 4.5f, 0.001);
}

TEST(Munsell, ContinuousAcrossValueBands)
{
    // The value bands are mixed by the position of V between them, so the
    // notation does not jump where V crosses a band (0.4, 0.6, 0.8, 1, 2, 5).
    const float points[][2] = {{0.35f, 0.33f}, {0.42f, 0.36f}, {0.26f, 0.24f}, {0.31f, 0.4f}};
    for (float V : {0.4f, 0.6f, 0.8f, 1.0f, 2.0f, 5.0f}) {
        const float Y = yForValue(V);
        for (const auto& p : points) {
            const MunsellNotation below = MunsellFromYxy(Y * 0.9999f, p[0], p[1]);
            const MunsellNotation above = MunsellFromYxy(Y * 1.0001f, p[0], p[1]);
            EXPECT_NEAR(below.chroma, above.chroma, 0.02) << "V " << V << " x " << p[0];
            EXPECT_NEAR(below.hue + 10 * below.family, above.hue + 10 * above.family, 0.02)
                << "V " << V << " x " << p[0];
        }
    }
    // V = 0.5 lies halfway between the bands 0.4 and 0.6.
    const float Y = yForValue(0.5f);
    const MunsellNotation mid = MunsellFromYxy(Y, 0.35f, 0.33f);
    const MunsellNotation lo = MunsellFromYxy(yForValue(0.4f) * 1.00001f, 0.35f, 0.33f);
    const MunsellNotation hi = MunsellFromYxy(yForValue(0.6f) * 0.99999f, 0.35f, 0.33f);
    EXPECT_NEAR(mid.chroma, 0.5f * (lo.chroma + hi.chroma), 0.02);
}

TEST(Munsell, AlwaysFiniteWithHueInRange)
{
    for (float Y : {0.0f, 0.05f, 0.9f, 3.0f, 19.8f, 60.0f, 101.0f, 130.0f}) {
        for (float x = 0.0f; x <= 0.75f; x += 0.05f) {
            for (float y = 0.0f; y <= 0.8f; y += 0.05f) {
                const MunsellNotation n = MunsellFromYxy(Y, x, y);
                ASSERT_TRUE(std::isfinite(n.value) && std::isfinite(n.chroma) && std::isfinite(n.hue))
                    << Y << " " << x << " " << y;
                EXPECT_GT(n.hue, 0.0f);
                EXPECT_LE(n.hue, 10.0f);
                EXPECT_GE(n.family, 1.0f);
                EXPECT_LE(n.family, 10.0f);
            }
        }
    }
}
