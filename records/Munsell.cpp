#include "Munsell.h"

#include "Color.h"

#include <algorithm>
#include <cmath>

namespace {

#include "enginedata/MunsellTable.inc"

// Rows of each family within each band: [band][family] = first, last (-1
// when the band has none). The table runs by family within a band.
struct FamilyRanges
{
    int first[kMunsellBandCount][11];
    int last[kMunsellBandCount][11];

    FamilyRanges()
    {
        for (int b = 0; b < kMunsellBandCount; ++b) {
            std::fill(std::begin(first[b]), std::end(first[b]), -1);
            std::fill(std::begin(last[b]), std::end(last[b]), -1);
            for (int r = kMunsellBands[b].first; r <= kMunsellBands[b].last; ++r) {
                const int f = kMunsellRows[r].family;
                if (first[b][f] < 0)
                    first[b][f] = r;
                last[b][f] = r;
            }
        }
    }
};

const FamilyRanges& familyRanges()
{
    static const FamilyRanges ranges;
    return ranges;
}

float distance(float x, float y, float px, float py)
{
    const float dx = x - px, dy = y - py;
    return std::sqrt(dx * dx + dy * dy);
}

// Hue, chroma and family of (x, y) within one band.
struct BandNotation
{
    float hue;
    float chroma;
    int family;
};

BandNotation searchBand(int band, float x, float y)
{
    const MunsellBand& bd = kMunsellBands[band];

    // The nearest row; of equally near rows the first stays.
    int best = bd.first;
    float bar = 100.0f * 100.0f;
    for (int r = bd.first; r <= bd.last; ++r) {
        const float dx = x - kMunsellRows[r].x, dy = y - kMunsellRows[r].y;
        const float d2 = dx * dx + dy * dy;
        if (d2 < bar) {
            bar = d2;
            best = r;
        }
    }
    const MunsellRow& row = kMunsellRows[best];
    const int family = row.family;
    const int step = row.hueStep;
    const float dRow = distance(x, y, row.x, row.y);

    // Chroma: towards the neighbouring chroma of the same hue.
    auto sameHue = [&](int r) {
        return r >= bd.first && r <= bd.last && kMunsellRows[r].family == family
               && kMunsellRows[r].hueStep == step;
    };
    float nx = 0.0f, ny = 0.0f, sign = 1.0f;
    float nbar = 100.0f;
    if (sameHue(best + 1)) {
        nx = kMunsellRows[best + 1].x;
        ny = kMunsellRows[best + 1].y;
        nbar = distance(x, y, nx, ny);
    }
    if (sameHue(best - 1) && distance(x, y, kMunsellRows[best - 1].x, kMunsellRows[best - 1].y) < nbar) {
        nx = kMunsellRows[best - 1].x;
        ny = kMunsellRows[best - 1].y;
        sign = -1.0f;
    }
    float chroma = row.chroma;
    float span = distance(row.x, row.y, nx, ny);
    if (span > 0.0f)
        chroma += 2.0f * sign * dRow / span;

    // Hue: towards the nearest row of the neighbouring hue step of the same
    // family at the row's chroma.
    const FamilyRanges& fr = familyRanges();
    nx = ny = 0.0f;
    sign = 1.0f;
    nbar = 100.0f;
    for (int r = fr.first[band][family], end = fr.last[band][family]; r >= 0 && r <= end; ++r) {
        const MunsellRow& c = kMunsellRows[r];
        if (c.chroma != row.chroma || (c.hueStep != step - 25 && c.hueStep != step + 25))
            continue;
        const float d = distance(x, y, c.x, c.y);
        if (d < nbar) {
            nbar = d;
            nx = c.x;
            ny = c.y;
            sign = c.hueStep < step ? -1.0f : 1.0f;
        }
    }
    float hue = step / 10.0f;
    span = distance(row.x, row.y, nx, ny);
    if (span > 0.0f)
        hue += 2.5f * sign * dRow / span;
    return {hue, chroma, family};
}

// Position on the hue circle, 0..100: R 0..10, YR 10..20, ... RP 90..100.
float huePosition(float hue, int family)
{
    return (family - 1) * 10.0f + hue;
}

} // namespace

const MunsellRow* MunsellTable()
{
    return kMunsellRows;
}

const MunsellBand* MunsellBands()
{
    return kMunsellBands;
}

float MunsellValue(float Y)
{
    const double y = Y;
    if (y <= 0.9)
        return float(0.87445 * std::pow(y, double(0.9967f)));
    const double c = std::pow(y, double(1.0f / 3.0f));
    const double q = 0.1073 * y - 3.084;
    return float(2.49268 * c - 1.5614 - 0.985 / (q * q + 7.54) + 0.0133 / std::pow(y, double(2.3f))
                 + 0.0084 * std::sin(4.1 * c + 1.0) + (0.0221 / y) * std::sin(0.39 * (y - 2.0))
                 - (0.0037 / (0.44 * y)) * std::sin(1.28 * (y - 0.53)));
}

MunsellNotation MunsellFromYxy(float Y, float x, float y)
{
    MunsellNotation n;
    n.value = MunsellValue(Y);
    if (!std::isfinite(n.value) || !std::isfinite(x) || !std::isfinite(y)) {
        n.value = std::isfinite(n.value) ? n.value : 0.0f;
        return n;
    }

    int lower = 0;
    while (lower + 1 < kMunsellBandCount && kMunsellBands[lower + 1].value <= n.value)
        ++lower;
    const BandNotation lo = searchBand(lower, x, y);
    float chroma = lo.chroma;
    float p = huePosition(lo.hue, lo.family);
    if (lower + 1 < kMunsellBandCount) {
        const BandNotation up = searchBand(lower + 1, x, y);
        const float vl = kMunsellBands[lower].value, vu = kMunsellBands[lower + 1].value;
        const float w = std::clamp((n.value - vl) / (vu - vl), 0.0f, 1.0f);
        chroma += (up.chroma - lo.chroma) * w;
        // The hue the short way round the circle.
        float dp = huePosition(up.hue, up.family) - p;
        if (dp > 50.0f)
            dp -= 100.0f;
        else if (dp < -50.0f)
            dp += 100.0f;
        p += dp * w;
    }
    // Back to hue number (0, 10] and family: 20 is 10YR, 20.5 is 0.5Y.
    p = std::fmod(p, 100.0f);
    if (p <= 0.0f)
        p += 100.0f;
    const int family = std::clamp(int(std::ceil(p / 10.0f)), 1, 10);
    const float hue = p - (family - 1) * 10.0f;
    n.chroma = chroma;
    n.hue = hue;
    n.family = float(family);
    return n;
}

const char* MunsellFamilyName(int family)
{
    static const char* const names[11] = {"", "R", "YR", "Y", "GY", "G", "BG", "B", "PB", "P", "RP"};
    return family >= 1 && family <= 10 ? names[family] : "";
}

int CColor::CalcMunsell(float fY, float fx, float fy, float out[4])
{
    const MunsellNotation n = MunsellFromYxy(fY, fx, fy);
    out[0] = n.value;
    out[1] = n.chroma;
    out[2] = n.hue;
    out[3] = n.family;
    return 1;
}
