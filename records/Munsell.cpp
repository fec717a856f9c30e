#include "Munsell.h"

#include "Color.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

#include "enginedata/MunsellTable.inc"

// Search structures of the table, made once.
//
// Nearest row: the rows of each band are bucketed in a uniform grid over the
// band's bounding box and the cells are visited in rings around the point. A
// ring is entered only while it may hold a row as near as the best so far;
// the bound is taken with a margin well above the rounding of the
// single-precision distances, so the search returns the row the plain scan
// over the band returns, ties included (the smallest distance, of equal ones
// the first row).
//
// Hue neighbours: for each row, the rows of its band and family at its chroma
// one hue step either side, in table order.
class MunsellIndex
{
public:
    MunsellIndex();
    int nearestRow(int band, float x, float y) const;
    // Hue-neighbour candidates of a row: [first, last) into hueRows().
    int hueFirst(int row) const { return m_hueStart[row]; }
    int hueLast(int row) const { return m_hueStart[row + 1]; }
    const std::vector<int>& hueRows() const { return m_hueRows; }

private:
    struct Grid
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // the rows' bounding box
        double cell = 1, inv = 1;                // cell size and its inverse
        int nx = 1, ny = 1;
        std::vector<int> start;                  // nx * ny + 1 offsets into the arrays below
        std::vector<float> xs, ys;               // row coordinates, cell by cell
        std::vector<int> rows;                   // row numbers, ascending within a cell

        int cellX(double x) const { return std::clamp(int((x - x0) * inv), 0, nx - 1); }
        int cellY(double y) const { return std::clamp(int((y - y0) * inv), 0, ny - 1); }
    };

    Grid m_grid[kMunsellBandCount];
    std::vector<int> m_hueStart;   // kMunsellRowCount + 1
    std::vector<int> m_hueRows;
};

MunsellIndex::MunsellIndex()
{
    for (int b = 0; b < kMunsellBandCount; ++b) {
        const MunsellBand& bd = kMunsellBands[b];
        Grid& g = m_grid[b];
        g.x0 = g.x1 = kMunsellRows[bd.first].x;
        g.y0 = g.y1 = kMunsellRows[bd.first].y;
        for (int r = bd.first; r <= bd.last; ++r) {
            g.x0 = std::min(g.x0, double(kMunsellRows[r].x));
            g.x1 = std::max(g.x1, double(kMunsellRows[r].x));
            g.y0 = std::min(g.y0, double(kMunsellRows[r].y));
            g.y1 = std::max(g.y1, double(kMunsellRows[r].y));
        }
        // About two rows to a cell.
        const int n = bd.last - bd.first + 1;
        const double w = std::max(g.x1 - g.x0, 1e-3), h = std::max(g.y1 - g.y0, 1e-3);
        g.cell = std::sqrt(w * h * 2.0 / n);
        g.inv = 1.0 / g.cell;
        g.nx = std::max(1, int(std::ceil(w * g.inv)));
        g.ny = std::max(1, int(std::ceil(h * g.inv)));
        std::vector<int> count(size_t(g.nx) * g.ny + 1, 0);
        auto cellOf = [&g](int r) {
            return g.cellY(kMunsellRows[r].y) * g.nx + g.cellX(kMunsellRows[r].x);
        };
        for (int r = bd.first; r <= bd.last; ++r)
            ++count[cellOf(r) + 1];
        g.start.assign(count.size(), 0);
        for (size_t c = 1; c < count.size(); ++c)
            g.start[c] = g.start[c - 1] + count[c];
        std::vector<int> fill(g.start.begin(), g.start.end() - 1);
        g.xs.resize(n);
        g.ys.resize(n);
        g.rows.resize(n);
        for (int r = bd.first; r <= bd.last; ++r) {
            const int k = fill[cellOf(r)]++;
            g.xs[k] = kMunsellRows[r].x;
            g.ys[k] = kMunsellRows[r].y;
            g.rows[k] = r;
        }
    }

    // The rows of each family within each band: the hue search runs from a
    // family's first to its last row of the band.
    m_hueStart.assign(kMunsellRowCount + 1, 0);
    for (int b = 0; b < kMunsellBandCount; ++b) {
        int first[11], last[11];
        std::fill(std::begin(first), std::end(first), -1);
        std::fill(std::begin(last), std::end(last), -1);
        for (int r = kMunsellBands[b].first; r <= kMunsellBands[b].last; ++r) {
            const int f = kMunsellRows[r].family;
            if (first[f] < 0)
                first[f] = r;
            last[f] = r;
        }
        for (int r = kMunsellBands[b].first; r <= kMunsellBands[b].last; ++r) {
            const MunsellRow& row = kMunsellRows[r];
            const int step = row.hueStep;
            m_hueStart[r] = int(m_hueRows.size());
            for (int c = first[row.family], end = last[row.family]; c >= 0 && c <= end; ++c) {
                const MunsellRow& cand = kMunsellRows[c];
                if (cand.chroma == row.chroma && (cand.hueStep == step - 25 || cand.hueStep == step + 25))
                    m_hueRows.push_back(c);
            }
        }
    }
    m_hueStart[kMunsellRowCount] = int(m_hueRows.size());
}

int MunsellIndex::nearestRow(int band, float x, float y) const
{
    const Grid& g = m_grid[band];
    int best = kMunsellBands[band].first;
    float bar = 100.0f * 100.0f;

    // q: the point moved into the box. A row is at least as far from the
    // point as the point is from the box plus the row from q.
    const double px = x, py = y;
    const double qx = std::clamp(px, g.x0, g.x1), qy = std::clamp(py, g.y0, g.y1);
    const double outside2 = (px - qx) * (px - qx) + (py - qy) * (py - qy);
    const int cx = g.cellX(qx), cy = g.cellY(qy);
    // True when no row at least `reach` from q can come as near as the best:
    // with the margins, such a row's single-precision distance exceeds bar.
    auto beyond = [&](double reach) {
        const double lb = outside2 + reach * reach;
        return lb * (1.0 - 1e-5) - 1e-30 > double(bar);
    };
    auto visitCell = [&](int i, int j) {
        const int c = j * g.nx + i;
        for (int k = g.start[c], end = g.start[c + 1]; k < end; ++k) {
            const float dx = x - g.xs[k], dy = y - g.ys[k];
            const float d2 = dx * dx + dy * dy;
            if (d2 < bar || (d2 == bar && g.rows[k] < best)) {
                bar = d2;
                best = g.rows[k];
            }
        }
    };

    if (beyond(0.0))
        return best;
    visitCell(cx, cy);
    for (int k = 1;; ++k) {
        // Every row not yet seen lies outside the block of cells within k - 1
        // of q's cell: at least as far from q as the nearest edge of that
        // block inside the box (less a margin for the cell arithmetic).
        double reach = HUGE_VAL;
        if (cx - k + 1 > 0)
            reach = std::min(reach, qx - (g.x0 + (cx - k + 1) * g.cell));
        if (cx + k < g.nx)
            reach = std::min(reach, g.x0 + (cx + k) * g.cell - qx);
        if (cy - k + 1 > 0)
            reach = std::min(reach, qy - (g.y0 + (cy - k + 1) * g.cell));
        if (cy + k < g.ny)
            reach = std::min(reach, g.y0 + (cy + k) * g.cell - qy);
        if (reach == HUGE_VAL)
            break;   // every cell seen
        if (beyond(std::max(reach - 1e-9, 0.0)))
            break;
        const int i0 = std::max(cx - k, 0), i1 = std::min(cx + k, g.nx - 1);
        const int j0 = std::max(cy - k, 0), j1 = std::min(cy + k, g.ny - 1);
        for (int j = j0; j <= j1; ++j) {
            if (j == cy - k || j == cy + k) {
                for (int i = i0; i <= i1; ++i)
                    visitCell(i, j);
            } else {
                if (cx - k >= 0)
                    visitCell(cx - k, j);
                if (cx + k < g.nx)
                    visitCell(cx + k, j);
            }
        }
    }
    return best;
}

const MunsellIndex& munsellIndex()
{
    static const MunsellIndex index;
    return index;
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
    const MunsellIndex& index = munsellIndex();
    const int best = index.nearestRow(band, x, y);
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
    nx = ny = 0.0f;
    sign = 1.0f;
    nbar = 100.0f;
    for (int k = index.hueFirst(best), end = index.hueLast(best); k < end; ++k) {
        const MunsellRow& c = kMunsellRows[index.hueRows()[k]];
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
    // A hue lost on the way (far outside the table) is no number: converted
    // to int it would be undefined; it gives family 1, as it always has.
    const int family = std::isnan(p) ? 1 : std::clamp(int(std::ceil(p / 10.0f)), 1, 10);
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
