// Munsell notation: the ASTM D1535 value and the renotation table search.

#include "Munsell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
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

// The table's own interpolation, forward, written from the rows alone:
// bilinear in hue and chroma within a band (chroma 0 is the illuminant C
// white point), linear in value between bands, Y by the value function.
constexpr double kWhiteX = 0.31006, kWhiteY = 0.31616;

// The row of a band at hue position pos (2.5 .. 100) and an even chroma.
bool rowXy(int band, double pos, int chroma, double& x, double& y)
{
    if (chroma == 0) {
        x = kWhiteX;
        y = kWhiteY;
        return true;
    }
    const int family = int(std::ceil(pos / 10.0 - 1e-9));
    const int step = int(std::lround((pos - (family - 1) * 10.0) * 10.0));
    const MunsellBand& b = MunsellBands()[band];
    for (int r = b.first; r <= b.last; ++r) {
        const MunsellRow& row = MunsellTable()[r];
        if (row.family == family && row.hueStep == step && row.chroma == chroma) {
            x = row.x;
            y = row.y;
            return true;
        }
    }
    return false;
}

bool bandXy(int band, double position, double chroma, double& x, double& y)
{
    const double u = position / 2.5;
    const int k = int(std::floor(u));
    const double s = u - k;
    const double lowPos = k == 0 ? 100.0 : 2.5 * k, highPos = 2.5 * (k + 1);
    const int c0 = 2 * int(std::floor(chroma / 2.0));
    const double t = (chroma - c0) / 2.0;
    double ax, ay, bx, by, cx, cy, dx, dy;
    if (!rowXy(band, lowPos, c0, ax, ay) || !rowXy(band, highPos, c0, bx, by)
        || !rowXy(band, highPos, c0 + 2, cx, cy) || !rowXy(band, lowPos, c0 + 2, dx, dy))
        return false;
    x = (1 - s) * (1 - t) * ax + s * (1 - t) * bx + s * t * cx + (1 - s) * t * dx;
    y = (1 - s) * (1 - t) * ay + s * (1 - t) * by + s * t * cy + (1 - s) * t * dy;
    return true;
}

// Hue position 0 < pos <= 100, value 0.2 <= V < 10, chroma >= 0.
bool forward(double position, double V, double chroma, float& Y, float& x, float& y)
{
    int lower = 0;
    while (lower + 1 < kMunsellBandCount && MunsellBands()[lower + 1].value <= V)
        ++lower;
    const double vl = MunsellBands()[lower].value, vu = MunsellBands()[lower + 1].value;
    const double w = (V - vl) / (vu - vl);
    double xl, yl, xu, yu;
    if (!bandXy(lower, position, chroma, xl, yl) || !bandXy(lower + 1, position, chroma, xu, yu))
        return false;
    x = float(xl + w * (xu - xl));
    y = float(yl + w * (yu - yl));
    Y = yForValue(float(V));
    return true;
}

double positionOf(const MunsellNotation& n)
{
    return (n.family - 1) * 10.0 + n.hue;
}

} // namespace

TEST(Munsell, InvertsTheTablesOwnInterpolation)
{
    // Specifications between the rows (hue, value and chroma all off the
    // grid) come back from their x, y, Y.
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> pos(0.01, 100.0), value(1.5, 9.5), chroma(2.0, 14.0);
    int tested = 0;
    double worstHue = 0, worstValue = 0, worstChroma = 0;
    for (int i = 0; i < 400; ++i) {
        const double P = pos(rng), V = value(rng), C = chroma(rng);
        float Y, x, y;
        if (!forward(P, V, C, Y, x, y))
            continue;   // a corner outside the gamut of one band
        ++tested;
        const MunsellNotation n = MunsellFromYxy(Y, x, y);
        double dp = std::fabs(positionOf(n) - P);
        dp = std::min(dp, 100.0 - dp);
        worstHue = std::max(worstHue, dp);
        worstValue = std::max(worstValue, std::fabs(n.value - V));
        worstChroma = std::max(worstChroma, std::fabs(n.chroma - C));
        EXPECT_LE(dp, 0.1) << P << " " << V << " " << C;
        EXPECT_LE(std::fabs(n.value - V), 0.01) << P << " " << V << " " << C;
        EXPECT_LE(std::fabs(n.chroma - C), 0.1) << P << " " << V << " " << C;
    }
    EXPECT_GE(tested, 300);
    RecordProperty("worst_hue", std::to_string(worstHue));
    RecordProperty("worst_chroma", std::to_string(worstChroma));
    RecordProperty("worst_value", std::to_string(worstValue));

    // Low values, between the bands 0.4 .. 1 and 1 .. 2, and low chromas
    // (the cells that reach to the white point).
    const double specs[][3] = {{12.0, 0.5, 1.0}, {47.3, 0.9, 3.1}, {71.0, 1.3, 0.4},
                               {99.2, 4.5, 1.5}, {0.7, 6.2, 5.5}, {35.0, 8.8, 0.25}};
    for (const auto& sp : specs) {
        float Y, x, y;
        ASSERT_TRUE(forward(sp[0], sp[1], sp[2], Y, x, y)) << sp[0];
        const MunsellNotation n = MunsellFromYxy(Y, x, y);
        double dp = std::fabs(positionOf(n) - sp[0]);
        dp = std::min(dp, 100.0 - dp);
        EXPECT_LE(dp, 0.1) << sp[0];
        EXPECT_NEAR(n.value, sp[1], 0.01) << sp[0];
        EXPECT_NEAR(n.chroma, sp[2], 0.1) << sp[0];
    }
}

TEST(Munsell, EveryRowComesBackExactlyInItsBand)
{
    const MunsellRow* rows = MunsellTable();
    for (int b = 0; b < kMunsellBandCount; ++b) {
        const MunsellBand& band = MunsellBands()[b];
        for (int r = band.first; r <= band.last; ++r) {
            const MunsellNotation n = MunsellInBand(b, rows[r].x, rows[r].y);
            EXPECT_EQ(n.family, float(rows[r].family)) << "row " << r;
            EXPECT_EQ(n.hue, rows[r].hueStep / 10.0f) << "row " << r;
            EXPECT_EQ(n.chroma, float(rows[r].chroma)) << "row " << r;
            EXPECT_EQ(n.value, band.value);
        }
    }
    // Band 10 alone above value 10: the notation of a row is the row.
    for (int r = MunsellBands()[kMunsellBandCount - 1].first; r <= kMunsellRowCount - 1; ++r) {
        const MunsellNotation n = MunsellFromYxy(102.57f, rows[r].x, rows[r].y);
        EXPECT_EQ(n.hue, rows[r].hueStep / 10.0f) << "row " << r;
        EXPECT_EQ(n.chroma, float(rows[r].chroma)) << "row " << r;
    }
}

TEST(Munsell, OutsideTheGamutStaysFinite)
{
    const float points[][2] = {{0.31006f, 0.31616f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-3.0f, 0.2f},
                               {0.9f, 0.05f}, {0.05f, 0.9f}, {1e6f, -1e6f}, {0.2f, 0.7f},
                               {0.6f, 0.39f}, {0.17f, 0.02f}};
    for (float Y : {0.0f, 0.3f, 0.5f, 2.0f, 30.0f, 99.0f, 150.0f}) {
        for (const auto& p : points) {
            const MunsellNotation n = MunsellFromYxy(Y, p[0], p[1]);
            ASSERT_TRUE(std::isfinite(n.chroma) && std::isfinite(n.hue)) << Y << " " << p[0] << " " << p[1];
            EXPECT_GE(n.chroma, 0.0f);
            EXPECT_GT(n.hue, 0.0f);
            EXPECT_LE(n.hue, 10.0f);
            EXPECT_GE(n.family, 1.0f);
            EXPECT_LE(n.family, 10.0f);
        }
    }
    // The white point has no chroma.
    EXPECT_NEAR(MunsellFromYxy(30.0f, 0.31006f, 0.31616f).chroma, 0.0f, 1e-6);
}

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

namespace {

// The search for the enclosing cell is tuned for speed; its results must not
// move by a bit. Many points inside, on the edge of and far outside the
// table's gamut (every row pushed out and pulled in along its ray from the
// white point, at values on and between the bands, and a disc round the
// white point), folded into one FNV-1a hash taken from the plain search.
TEST(Munsell, ManyPointsKeepTheirNotationsBitForBit)
{
    uint64_t h = 0xCBF29CE484222325ull;
    auto fold = [&h](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        for (int i = 0; i < 4; ++i) {
            h ^= (b >> (8 * i)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    };
    auto add = [&](float Y, float x, float y) {
        const MunsellNotation n = MunsellFromYxy(Y, x, y);
        for (float v : {n.value, n.chroma, n.hue, n.family})
            fold(v);
    };
    const MunsellRow* rows = MunsellTable();
    const MunsellBand* bands = MunsellBands();
    const float wx = 0.31006f, wy = 0.31616f;
    for (int b = 0; b < kMunsellBandCount; ++b) {
        const float Ys[] = {yForValue(bands[b].value), yForValue(bands[b].value + 0.37f)};
        for (int r = bands[b].first; r <= bands[b].last; ++r) {
            for (float Y : Ys) {
                for (float f : {0.6f, 1.01f, 1.1f, 1.25f, 1.6f, 2.5f, 6.0f})
                    add(Y, wx + f * (rows[r].x - wx), wy + f * (rows[r].y - wy));
            }
        }
    }
    std::mt19937 rng(2026);
    auto unit = [&rng] { return float(rng() >> 8) * (1.0f / 16777216.0f); };
    for (int k = 0; k < 40000; ++k) {
        const float yy = 0.3f + 101.7f * unit(), aa = 6.2831853f * unit(), rr = 0.6f * unit();
        add(yy, wx + rr * std::cos(aa), wy + rr * std::sin(aa));
    }
    EXPECT_EQ(h, 0xf91ce0a429873fe7ull) << std::hex << h;
}

} // namespace
