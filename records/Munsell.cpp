#include "Munsell.h"

#include "Color.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

#include "enginedata/MunsellTable.inc"

// The table as a grid per value band: 40 hue pages (2.5R, 5R, ... 10RP, at
// hue positions 2.5 .. 100 round the circle) by even chromas, with the
// illuminant C white point as chroma 0 of every page. The table's own
// interpolation is bilinear in hue and chroma within a cell of four
// neighbouring rows (two neighbouring pages by two neighbouring chromas);
// the notation of a point is the inverse of that map in the cell that
// encloses it.

constexpr int kPages = 40;
constexpr int kMaxSteps = 25;   // chroma 50
// Illuminant C, 2°, as the grid holds it (single precision).
const double kWhiteX = double(0.31006f), kWhiteY = double(0.31616f);
constexpr int kAngleBins = 512;

int nextPage(int k) { return k + 1 == kPages ? 0 : k + 1; }
int prevPage(int k) { return k == 0 ? kPages - 1 : k - 1; }

struct BandGrid
{
    int count[kPages] = {};   // chromas of the page: 2 .. 2 * count (0: the band lacks it)
    float x[kPages][kMaxSteps + 1] = {}, y[kPages][kMaxSteps + 1] = {};
    uint8_t guess[kAngleBins] = {};       // page whose sector holds an angle

    // Chroma steps j of the cells between page k and the next: 0 .. cells - 1.
    int cells(int k) const { return std::min(count[k], count[nextPage(k)]); }
};

// A stand-in for the angle of (dx, dy) round the white point, 0 .. 4 for one
// turn counter-clockwise: not the angle, but in the same order, and cheaper.
double turnOf(double dx, double dy)
{
    const double sum = std::fabs(dx) + std::fabs(dy);
    if (!(sum > 0.0) || !std::isfinite(sum))
        return 0.0;
    if (dy >= 0)
        return dx >= 0 ? dy / sum : 1.0 - dx / sum;
    return dx < 0 ? 2.0 - dy / sum : 3.0 + dx / sum;
}

int angleBin(double dx, double dy)
{
    return std::clamp(int(turnOf(dx, dy) * (kAngleBins / 4.0)), 0, kAngleBins - 1);
}

class MunsellGrids
{
public:
    MunsellGrids()
    {
        for (int b = 0; b < kMunsellBandCount; ++b) {
            BandGrid& g = m_grids[b];
            for (int k = 0; k < kPages; ++k) {
                g.x[k][0] = float(kWhiteX);
                g.y[k][0] = float(kWhiteY);
            }
            for (int r = kMunsellBands[b].first; r <= kMunsellBands[b].last; ++r) {
                const MunsellRow& row = kMunsellRows[r];
                const int k = (row.family - 1) * 4 + row.hueStep / 25 - 1;
                const int j = row.chroma / 2;
                g.x[k][j] = row.x;
                g.y[k][j] = row.y;
                g.count[k] = std::max(g.count[k], j);
                m_rowKeys[b].push_back({keyOf(row.x, row.y), r});
                const uint32_t bit = filterBit(keyOf(row.x, row.y));
                m_rowFilter[b][bit / 64] |= uint64_t(1) << (bit % 64);
            }
            std::sort(m_rowKeys[b].begin(), m_rowKeys[b].end());
            // The first cell of each angle round the white point: the pair of
            // neighbouring pages (both in the band) whose chroma-2 rows
            // enclose the angle, counter-clockwise, else the nearest such pair.
            double theta[kPages];
            for (int k = 0; k < kPages; ++k)
                theta[k] = turnOf(g.x[k][1] - kWhiteX, g.y[k][1] - kWhiteY);
            auto ccw = [](double from, double to) { return std::fmod(to - from + 8.0, 4.0); };
            for (int bin = 0; bin < kAngleBins; ++bin) {
                const double phi = (bin + 0.5) * (4.0 / kAngleBins);
                double bestGap = HUGE_VAL;
                for (int k = 0; k < kPages; ++k) {
                    if (g.cells(k) == 0)
                        continue;
                    const double into = ccw(theta[k], phi), width = ccw(theta[k], theta[nextPage(k)]);
                    const double gap = into <= width ? 0.0 : std::min(into - width, 4.0 - into);
                    if (gap < bestGap) {
                        bestGap = gap;
                        g.guess[bin] = uint8_t(k);
                    }
                }
            }
        }
    }
    const BandGrid& band(int b) const { return m_grids[b]; }

    // The first row of a band at exactly (x, y); -1 when none.
    int rowAt(int b, float x, float y) const
    {
        const uint64_t key = keyOf(x, y);
        const uint32_t bit = filterBit(key);
        if (!(m_rowFilter[b][bit / 64] >> (bit % 64) & 1))   // no row hashes here: none
            return -1;
        const auto& keys = m_rowKeys[b];
        const auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, -1));
        return it != keys.end() && it->first == key ? it->second : -1;
    }

private:
    static uint64_t keyOf(float x, float y)
    {
        return (uint64_t(std::bit_cast<uint32_t>(x)) << 32) | std::bit_cast<uint32_t>(y);
    }
    // Most points are no row: a bit per hash of the keys answers those
    // without the search.
    static constexpr int kFilterBits = 1 << 14;
    static uint32_t filterBit(uint64_t key) { return uint32_t((key * 0x9E3779B97F4A7C15ull) >> (64 - 14)); }

    BandGrid m_grids[kMunsellBandCount];
    std::vector<std::pair<uint64_t, int>> m_rowKeys[kMunsellBandCount];   // sorted
    uint64_t m_rowFilter[kMunsellBandCount][kFilterBits / 64] = {};
};

const MunsellGrids& munsellGrids()
{
    static const MunsellGrids grids;
    return grids;
}

// How far (s, t) lies outside the unit square (0 inside).
double outside(double s, double t)
{
    const double ds = s < 0 ? -s : (s > 1 ? s - 1 : 0);
    const double dt = t < 0 ? -t : (t > 1 ? t - 1 : 0);
    return std::max(ds, dt);
}

// The grid at a value between two bands. The table is interpolated linearly
// in value between its bands, and the mix of two bilinear maps over the same
// hue and chroma lattice is the bilinear map of the mixed corners: the cells
// at value V are those of both bands, their corners mixed with the weight w
// (0: the lower band alone).
struct GridView
{
    const BandGrid* lower;
    const BandGrid* upper;   // null: one band
    double w;

    int cells(int k) const
    {
        return upper ? std::min(lower->cells(k), upper->cells(k)) : lower->cells(k);
    }
    void corner(int k, int j, double& x, double& y) const
    {
        x = lower->x[k][j];
        y = lower->y[k][j];
        if (upper) {
            x += w * (upper->x[k][j] - x);
            y += w * (upper->y[k][j] - y);
        }
    }
};

// The bilinear coordinates (s along the hue, t along the chroma) of (px, py)
// in cell (k, j), extended beyond the cell; false when the map gives none.
// A corner of the cell gives its coordinates exactly.
bool solveCell(const GridView& g, int k, int j, double px, double py, double& s, double& t)
{
    const int k1 = nextPage(k);
    double ax, ay, bx, by, cx, cy, dx, dy;
    g.corner(k, j, ax, ay);
    g.corner(k1, j, bx, by);
    g.corner(k1, j + 1, cx, cy);
    g.corner(k, j + 1, dx, dy);
    // The rows themselves, exactly (the white point is no corner of its own:
    // every hue meets there).
    if (py == dy && px == dx) {
        s = 0;
        t = 1;
        return true;
    }
    if (py == cy && px == cx) {
        s = 1;
        t = 1;
        return true;
    }
    if (j > 0) {
        if (py == ay && px == ax) {
            s = 0;
            t = 0;
            return true;
        }
        if (py == by && px == bx) {
            s = 1;
            t = 0;
            return true;
        }
    }
    // p = a + s e + t f + s t q.
    const double ex = bx - ax, ey = by - ay;
    const double fx = dx - ax, fy = dy - ay;
    const double qx = ax - bx + cx - dx, qy = ay - by + cy - dy;
    const double hx = px - ax, hy = py - ay;
    auto cross = [](double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; };
    const double c2 = cross(qx, qy, fx, fy);
    const double c1 = cross(ex, ey, fx, fy) + cross(hx, hy, qx, qy);
    const double c0 = cross(hx, hy, ex, ey);
    // c2 t² + c1 t + c0 = 0, the stable pair of roots; s from t along the
    // better conditioned axis.
    const double disc = std::max(c1 * c1 - 4.0 * c2 * c0, 0.0);
    const double root = -0.5 * (c1 + std::copysign(std::sqrt(disc), c1));
    auto sOf = [&](double tc, double& sc) {
        if (!std::isfinite(tc))
            return false;
        const double denX = ex + qx * tc, denY = ey + qy * tc;
        const bool useX = std::fabs(denX) >= std::fabs(denY);
        const double den = useX ? denX : denY;
        if (!(std::fabs(den) > 1e-300))
            return false;
        sc = useX ? (hx - fx * tc) / den : (hy - fy * tc) / den;
        return std::isfinite(sc);
    };
    // The root that matters is mostly the first; the second only when the
    // first lies outside the cell.
    double bestScore = HUGE_VAL;
    double sc = 0;
    if (root != 0.0 && sOf(c0 / root, sc)) {
        t = c0 / root;
        s = sc;
        bestScore = outside(s, t);
        if (bestScore == 0.0)
            return true;
    }
    if (c2 != 0.0 && sOf(root / c2, sc) && outside(sc, root / c2) < bestScore) {
        t = root / c2;
        s = sc;
        bestScore = outside(s, t);
    }
    return bestScore < HUGE_VAL;
}

// Hue position (2.5 .. 102.5 before wrapping) and chroma of a point. inside
// is false when no cell encloses the point; the result then extends the
// nearest cell of the walk (a finite notation outside the table's gamut).
struct GridPoint
{
    double position;
    double chroma;
    bool inside;
    int k = 0, j = 0;   // the cell
};

struct Start
{
    int k = -1, j = -1;   // -1: from the angle of the point
};

// Walks from cell to cell towards the point, starting from the sector of its
// angle round the white point.
GridPoint locate(const GridView& g, double px, double py, Start start = {})
{
    const double rx = px - kWhiteX, ry = py - kWhiteY;
    int k = start.k >= 0 ? start.k : g.lower->guess[angleBin(rx, ry)];
    if (rx == 0.0 && ry == 0.0)   // the white point: no chroma, no hue of its own
        return {2.5 * (k + 1), 0.0, true};
    for (int d = 1; g.cells(k) == 0 && d < kPages; ++d) {
        const int before = (k - d + kPages) % kPages, after = (k + d) % kPages;
        k = g.cells(before) > 0 ? before : after;
    }
    if (g.cells(k) == 0)
        return {2.5 * (k + 1), 0.0, false};
    int j = start.j;
    if (j < 0) {
        // The chroma step from the distance to the white point, in rings of
        // the first chroma of the page.
        double ringX, ringY;
        g.corner(k, 1, ringX, ringY);
        const double ring = std::sqrt((ringX - kWhiteX) * (ringX - kWhiteX) + (ringY - kWhiteY) * (ringY - kWhiteY));
        const double steps = std::min(std::sqrt(rx * rx + ry * ry) / std::max(ring, 1e-9), double(kMaxSteps));
        j = int(steps);
    }
    j = std::clamp(j, 0, g.cells(k) - 1);

    constexpr double kEdge = 1e-9;   // rounding on a shared edge
    int bestK = k, bestJ = j;
    double bestS = 0, bestT = 0, bestScore = HUGE_VAL;
    // Solves cell (kk, jj), keeps it when it is the best so far; false when
    // the cell gives no coordinates.
    double s = 0, t = 0, score = HUGE_VAL;
    auto consider = [&](int kk, int jj) {
        if (!solveCell(g, kk, jj, px, py, s, t))
            return false;
        score = outside(s, t);
        if (score < bestScore) {
            bestScore = score;
            bestK = kk;
            bestJ = jj;
            bestS = s;
            bestT = t;
        }
        return true;
    };
    // The cells the walk solved (the scan below skips them: solving one
    // again gives the same coordinates, which cannot beat the best).
    constexpr int kMaxWalk = 4 * kPages;
    uint8_t walkedK[kMaxWalk], walkedJ[kMaxWalk];
    int walked = 0;
    int prevK = -1, prevJ = -1;
    for (int step = 0; step < kMaxWalk; ++step) {
        walkedK[walked] = uint8_t(k);
        walkedJ[walked++] = uint8_t(j);
        if (!consider(k, j) || score <= kEdge)
            break;
        // Towards the side the point lies beyond, the larger excess first.
        const double overS = s < 0 ? -s : s - 1, overT = t < 0 ? -t : t - 1;
        int nk = k, nj = j;
        auto tryHue = [&] {
            if (overS <= kEdge)
                return false;
            const int cand = s < 0 ? prevPage(k) : nextPage(k);
            if (j >= g.cells(cand))
                return false;
            nk = cand;
            return true;
        };
        auto tryChroma = [&] {
            if (overT <= kEdge)
                return false;
            const int cand = t < 0 ? j - 1 : j + 1;
            if (cand < 0 || cand >= g.cells(k))
                return false;
            nj = cand;
            return true;
        };
        // A column of cells that ends below the point: on along the
        // neighbouring column on the nearer side.
        auto tryAround = [&] {
            if (overT <= kEdge || t < 0)
                return false;
            const int cand = s < 0.5 ? prevPage(k) : nextPage(k);
            if (j >= g.cells(cand))
                return false;
            nk = cand;
            return true;
        };
        const bool moved = (overS >= overT ? (tryHue() || tryChroma()) : (tryChroma() || tryHue()))
                           || tryAround();
        if (!moved || (nk == prevK && nj == prevJ))
            break;
        prevK = k;
        prevJ = j;
        k = nk;
        j = nj;
    }
    if (bestScore > kEdge && bestScore < 1.0) {
        // Stuck near the edge of the gamut (a column of cells ends below the
        // point while a neighbouring one goes on): the cells round the best.
        // Points farther out have no cell to find.
        const int k0 = bestK, j0 = bestJ;
        for (int dk = -1; dk <= 1 && bestScore > kEdge; ++dk) {
            const int kk = (k0 + dk + kPages) % kPages;
            const int jEnd = std::min(j0 + 3, g.cells(kk));
            for (int jj = std::max(j0 - 1, 0); jj < jEnd && bestScore > kEdge; ++jj) {
                bool seen = false;
                for (int i = 0; i < walked && !seen; ++i)
                    seen = walkedK[i] == kk && walkedJ[i] == jj;
                if (!seen)
                    consider(kk, jj);
            }
        }
    }
    const bool inside = bestScore <= kEdge;
    s = std::clamp(bestS, 0.0, 1.0);
    t = inside ? std::clamp(bestT, 0.0, 1.0) : bestT;
    double chroma = 2.0 * (bestJ + t);
    if (!std::isfinite(chroma) || chroma < 0)
        chroma = std::isfinite(chroma) ? 0.0 : 2.0 * bestJ;
    if (!std::isfinite(s))
        s = 0;
    return {2.5 * (bestK + 1 + s), chroma, inside, bestK, bestJ};
}

// One band. A row of the band is its own notation, also where no cell has
// it as a corner (rows above the neighbouring hues' highest chroma).
GridPoint locateInBand(int band, float x, float y, Start start = {})
{
    const int row = munsellGrids().rowAt(band, x, y);
    if (row >= 0) {
        const MunsellRow& r = kMunsellRows[row];
        return {2.5 * ((r.family - 1) * 4 + r.hueStep / 25), double(r.chroma), true};
    }
    return locate({&munsellGrids().band(band), nullptr, 0.0}, x, y, start);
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

namespace {

// Hue position (any real) to hue number in (0, 10] and family 1..10: 20 is
// 10YR, 20.5 is 0.5Y.
void setHue(MunsellNotation& n, double position)
{
    double p = std::fmod(position, 100.0);
    if (p <= 0.0)
        p += 100.0;
    // A hue lost on the way is no number: converted to int it would be
    // undefined; it gives family 1.
    const int family = std::isnan(p) ? 1 : std::clamp(int(std::ceil(p / 10.0)), 1, 10);
    float hue = float(p - (family - 1) * 10.0);
    if (!(hue > 0.0f))   // rounding just above a family's start
        hue = std::nextafter(0.0f, 1.0f);
    n.hue = std::min(hue, 10.0f);
    n.family = float(family);
}

} // namespace

MunsellNotation MunsellInBand(int band, float x, float y)
{
    MunsellNotation n;
    if (band < 0 || band >= kMunsellBandCount)
        return n;
    n.value = kMunsellBands[band].value;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        setHue(n, 0.0);
        return n;
    }
    const GridPoint b = locateInBand(band, x, y);
    n.chroma = float(b.chroma);
    setHue(n, b.position);
    return n;
}

MunsellNotation MunsellFromYxy(float Y, float x, float y)
{
    MunsellNotation n;
    n.value = MunsellValue(Y);
    if (!std::isfinite(n.value) || !std::isfinite(x) || !std::isfinite(y)) {
        n.value = std::isfinite(n.value) ? n.value : 0.0f;
        setHue(n, 0.0);
        return n;
    }

    int lower = 0;
    while (lower + 1 < kMunsellBandCount && kMunsellBands[lower + 1].value <= n.value)
        ++lower;
    const float vl = kMunsellBands[lower].value;
    const float vu = lower + 1 < kMunsellBandCount ? kMunsellBands[lower + 1].value : vl;
    const double w = vu > vl ? std::clamp((n.value - vl) / (vu - vl), 0.0f, 1.0f) : 0.0;
    GridPoint at{0, 0, false};
    if (w > 0.0 && w < 1.0) {
        // Between the bands: the cell interpolated in value.
        at = locate({&munsellGrids().band(lower), &munsellGrids().band(lower + 1), w}, x, y);
        if (!at.inside) {
            // Outside the gamut of either band: each band's own notation,
            // mixed (the hue the short way round the circle), which joins
            // the bands' own notations where V reaches them.
            const Start near{at.k, at.j};
            const GridPoint lo = locateInBand(lower, x, y, near), up = locateInBand(lower + 1, x, y, near);
            double dp = std::fmod(up.position - lo.position, 100.0);
            if (dp > 50.0)
                dp -= 100.0;
            else if (dp < -50.0)
                dp += 100.0;
            at.position = lo.position + dp * w;
            at.chroma = lo.chroma + (up.chroma - lo.chroma) * w;
        }
    } else {
        at = locateInBand(w > 0.0 ? lower + 1 : lower, x, y);
    }
    const double position = at.position, chroma = at.chroma;
    n.chroma = float(chroma);
    setHue(n, position);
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
