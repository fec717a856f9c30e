/*
 * Builds the chromaticity diagram as a 160 x 180 image and paints it, with axes, a dashed grid and
 * the current colour's points, into the panel. BuildChromaticityImage plots the purple line and
 * the spectral locus into a per-row table of leftmost and rightmost columns, drawing the same
 * pixels on an off-screen surface. It bridges rows that have no point on one side with lines on
 * that surface, rescans the surface to take each row's extent afresh, and fills each row's span
 * with the display colour of its chromaticity. The panel keeps the result in the shared globals
 * and rebuilds it only when g_bChromaUV differs from the variant it holds. drawMarks first fills
 * m_drawnLabels with the label rectangles, then draws the leaders and points, and draws the labels
 * last.
 */
#include "CCOLOR_MAP.h"

#include "Chromaticity.h"
#include "Color.h"
#include "GdiPaint.h"
#include "KestrelDoc.h"
#include "PixelMath.h"
#include "ScreenFont.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <array>

QImage g_byDiagramCache;
int g_bDiagramCached = 0;
unsigned char g_bChromaUV = 0;

namespace {

// The plane is drawn at 200 pixels a unit, so the width reaches 0.8 and the height 0.9. Row r,
// which is y = r / 200, lands on image row kHeight - r.
constexpr int kWidth = 160;
constexpr int kHeight = 180;
// Differs from the black background by one in each channel, so IsOutline can tell outline pixels
// from unset ones.
constexpr QRgb kOutline = 0xFF010101;   // RGB(1, 1, 1)
// The variant the cache holds.
bool g_bCachedUv = false;

// min starts above any clamped column and max at 0, so the first column recorded sets both. A row
// that is never touched keeps min > max, and the fill loop draws nothing on it.
struct Extent
{
    unsigned min = 0xFFFF;
    unsigned max = 0;
};

// The off-screen surface the outline is drawn on (pixels outside it are
// neither set nor found, as on a bitmap).
struct Surface
{
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    QPoint pos;
    Surface() { image.fill(0xFF000000); }
    void SetPixel(int x, int y)
    {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
            image.setPixel(x, y, kOutline);
    }
    bool IsOutline(int x, int y) const
    {
        return x >= 0 && x < kWidth && y >= 0 && y < kHeight && image.pixel(x, y) == kOutline;
    }
    void MoveTo(int x, int y) { pos = QPoint(x, y); }
    // Aliased line without its end point.
    void LineTo(int x2, int y2)
    {
        gdi::ForEachLinePixel(pos, QPoint(x2, y2), [this](int x, int y) { SetPixel(x, y); });
        pos = QPoint(x2, y2);
    }
};

// Scales the clamped RGB of (x, y) so that its largest channel becomes 255. For example, c = (0.5,
// 0.25, 0) gives m = 0.5 and channels 255, PixelTrunc(127.5) and 0. A colour whose channels all
// clamp to 0 stays black, and rows or columns outside the image are skipped.
void fillPixel(QImage& out, int px, int r, float x, float y)
{
    if (px < 0 || px >= kWidth || r < 1 || r > kHeight)
        return;
    float c[3];
    XyToRgb(x, y, c[0], c[1], c[2]);
    for (float& v : c)
        v = std::clamp(v, 0.0f, 1.0f);
    const float m = std::max({c[0], c[1], c[2]});
    int rgb[3] = {0, 0, 0};
    if (m > 0.0f) {
        for (int k = 0; k < 3; ++k)
            rgb[k] = std::clamp(PixelTrunc(c[k] * 255.0f / m), 0, 255);
    }
    out.setPixel(px, kHeight - r, qRgb(rgb[0], rgb[1], rgb[2]));
}

} // namespace

QImage BuildChromaticityImage(bool bUv)
{
    Surface s;
    // Indexed by row r (0..199). The first two passes build it, and the row scan rewrites it from
    // the surface before the fill reads it.
    std::array<Extent, 200> T{};
    // Rows outside 0..199 are ignored. Negative columns are recorded as 0 but plotted where they
    // fall, so SetPixel clips them.
    auto record = [&](int px, int r) {
        if (r < 0 || r >= 200)
            return;
        Extent& e = T[std::size_t(r)];
        const unsigned c = unsigned(std::clamp(px, 0, 0xFFFF));
        if (c < e.min)
            e.min = c;
        if (c > e.max)
            e.max = c;
        s.SetPixel(px, kHeight - r);
    };

    const int purpleLast = bUv ? 66 : 52;
    // The purple line sets only the row's max, overwriting any earlier value, and leaves min for
    // the locus. Example in x,y: r = 1 gives v = 0.005, x = (0.005 + 0.0759018) / 0.46442969 ≈
    // 0.1742 and px = PixelTrunc(34.84).
    for (int r = bUv ? 2 : 1; r <= purpleLast; ++r) {
        const float v = float(r) / 200.0f;
        const float x = bUv ? float((double(v) + 0.216930299) / 0.88967524)
                            : float((double(v) + 0.0759018) / 0.46442969);
        const int px = PixelTrunc(x * 200.0f);
        T[std::size_t(r)].max = unsigned(std::max(px, 0));
        s.SetPixel(px, kHeight - r);
    }
    // Each whole wavelength from 360 to 729 nm adds one locus point, which widens its row's extent
    // and is drawn on the surface.
    for (int nm = 360; nm <= 729; ++nm) {
        float x = 0, y = 0;
        if (bUv)
            WavelengthToUv(2, nm, x, y);
        else
            SpectralLocusXy(nm, x, y);
        record(PixelTrunc(x * 200.0f), PixelTrunc(y * 200.0f));
    }

    const int first = bUv ? 2 : 1;
    const int last = bUv ? 78 : 166;
    // Left side: a row whose leftmost point lies right of the bound has
    // none; it is bridged from the row before to the next row that has one.
    for (int r = first; r <= last; ++r) {
        // A row whose min lies right of the bound counts as a gap. The line starts at the previous
        // row's min (row first - 1 is still in the table), skips every gap row, and ends at the
        // first row within the bound. If the gap runs past last, no line is drawn. The bridge goes
        // onto the surface only; T takes it up in the row scan below.
        const unsigned bound = bUv ? (r < 20 ? 60u : r < 40 ? 40u : 20u) : (r < 40 ? 40u : 20u);
        if (!(T[std::size_t(r)].min > bound))
            continue;
        s.MoveTo(int(T[std::size_t(r - 1)].min), kHeight - (r - 1));
        while (r <= last && T[std::size_t(r)].min > bound)
            ++r;
        if (r <= last)
            s.LineTo(int(T[std::size_t(r)].min), kHeight - r);
    }
    // Right side: a row whose rightmost point lies left of the bound has none.
    for (int r = first; r <= last; ++r) {
        // The mirror of the left pass, using max: the bridge runs from the previous row's max to
        // the next row whose max reaches the bound.
        const unsigned bound = bUv ? 20u : (r < 160 ? 20u : 10u);
        if (!(T[std::size_t(r)].max < bound))
            continue;
        s.MoveTo(int(T[std::size_t(r - 1)].max), kHeight - (r - 1));
        while (r <= last && T[std::size_t(r)].max < bound)
            ++r;
        if (r <= last)
            s.LineTo(int(T[std::size_t(r)].max), kHeight - r);
    }

    // Row scan of the outline.
    const int scanLast = bUv ? 79 : 166;
    const int leftEnd = bUv ? 124 : 167;    // u: columns below 124.6732
    const int rightStart = bUv ? 124 : 168;
    // Each row's min becomes its leftmost outline pixel in columns 0..leftEnd, and its max becomes
    // its rightmost pixel from rightStart down to 1. This picks up the bridging lines. A row with
    // no pixel in a range keeps its earlier value.
    for (int r = first; r <= scanLast; ++r) {
        Extent& e = T[std::size_t(r)];
        for (int x = 0; x <= leftEnd; ++x) {
            if (s.IsOutline(x, kHeight - r)) {
                e.min = unsigned(x);
                break;
            }
        }
        for (int x = rightStart; x >= 1; --x) {
            if (s.IsOutline(x, kHeight - r)) {
                e.max = unsigned(x);
                break;
            }
        }
    }

    // Fill.
    QImage out(kWidth, kHeight, QImage::Format_RGB32);
    out.fill(0xFF000000);
    const int fillLast = bUv ? 77 : 166;
    for (int r = first; r <= fillLast; ++r) {
        const Extent& e = T[std::size_t(r)];
        // Each column from min to max, stopping at the image's edge, is filled. For example, px =
        // 60 on row r = 66 is chromaticity (0.3, 0.33). In u,v that pair is first converted to
        // x,y.
        for (unsigned px = e.min; px <= e.max && px < unsigned(kWidth); ++px) {
            const float a = float(px) / 200.0f, b = float(r) / 200.0f;
            if (bUv) {
                float x = 0, y = 0;
                UvToXy(2, a, b, x, y);
                fillPixel(out, int(px), r, x, y);
            } else {
                fillPixel(out, int(px), r, a, b);
            }
        }
    }
    return out;
}

CCOLOR_MAP::CCOLOR_MAP(QWidget* parent)
    : CChartPanel(parent)
{
}

void CCOLOR_MAP::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    OnPaint(dc);
}

void CCOLOR_MAP::OnPaint(QPainter& dc)
{
    gdi::FillRect(dc, 0, 0, width(), height(), m_crBackground);
    dc.setBackground(ToQColor(m_crBackground));
    DrawChromaticityDiagram(dc);
}

void CCOLOR_MAP::DrawChromaticityDiagram(QPainter& dc)
{
    dc.save();
    dc.setFont(ScreenFont(QStringLiteral("宋体"), 14, 400));
    dc.translate(kDiagramLeft, kDiagramTop);
    const bool uv = g_bChromaUV != 0;
    // The cache is rebuilt on the first paint and whenever the variant asked for differs from the
    // one held, so switching g_bChromaUV costs one rebuild.
    if (!g_bDiagramCached || g_bCachedUv != uv) {
        g_byDiagramCache = BuildChromaticityImage(uv);
        g_bCachedUv = uv;
        g_bDiagramCached = 1;
    }
    dc.drawImage(0, 0, g_byDiagramCache);

    // Axes and their labels (text on the panel colour).
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setPen(QPen(Qt::black, 1));
    gdi::Line(dc, 0, 0, 0, 180);
    // The x axis starts one column left of the y axis, so the two meet at the corner pixel.
    gdi::Line(dc, -1, 180, 160, 180);
    gdi::TextOut(dc, -20, 180, QStringLiteral("0.0"));
    // The labels 0.2, 0.4 and 0.6 start 10 pixels left of their grid columns at 40, 80 and 120.
    for (int i = 2; i <= 6; i += 2)
        gdi::TextOut(dc, 20 * i - 10, 182, QStringLiteral("0.%1").arg(i));
    // Each y label's top is 5 pixels above its grid row; for example, 0.2 is at 135 against the
    // line at 140.
    for (int i = 2; i <= 8; i += 2)
        gdi::TextOut(dc, -25, 175 - 20 * i, QStringLiteral("0.%1").arg(i));
    gdi::TextOut(dc, 150, 182, uv ? QStringLiteral("u") : QStringLiteral("x"));
    // The axis name above the top value's text ("0.8" at -25, 15), a pixel
    // clear of it, but inside the panel.
    const int nameTop = std::max(-kDiagramTop, 15 - gdi::TextExtent(dc, QStringLiteral("y")).height() - 1);
    gdi::TextOut(dc, -10, nameTop, uv ? QStringLiteral("v") : QStringLiteral("y"));

    // Dashed grid every 0.1.
    dc.setPen(QPen(QColor(200, 200, 200), 1));
    // Dashes are 8 pixels long with 8-pixel gaps, on every 20 pixels (0.1) of each axis.
    for (int i = 1; i <= 8; ++i)
        for (int y = 0; y <= 176; y += 16)
            gdi::Line(dc, 20 * i, y, 20 * i, y + 8);
    for (int i = 1; i <= 9; ++i)
        for (int x = 0; x <= 144; x += 16)
            gdi::Line(dc, x, 180 - 20 * i, x + 8, 180 - 20 * i);

    dc.setPen(QPen(QColor(0, 0, 255), 1));
    // The marks use x,y results, so they are drawn only on the x,y plane.
    if (!uv)
        drawMarks(dc);
    dc.restore();
}

QRect CCOLOR_MAP::LabelRect(int slot, const QSize& text, int lineSpacing)
{
    static const int left[5] = {0, 25, 35, 55, 65};
    // left[0] is never used, because the slot is clamped to 1..4. Example: slot 3 with a line
    // spacing of 16 gives a label at (35, -10 + 32 = 22).
    const int k = std::clamp(slot, 1, 4);
    return QRect(left[k], -kDiagramTop + (k - 1) * lineSpacing, text.width(), text.height());
}

void CCOLOR_MAP::drawMarks(QPainter& dc)
{
    m_drawnLabels.clear();
    const CKestrelDoc* doc = Document();
    // With any of these cases, m_drawnLabels stays empty and nothing is marked.
    if (!doc || !doc->m_pCurrentColor || doc->m_nModelCode == 1281 || doc->IsHazeModel())
        return;
    const CColor& cur = *doc->m_pCurrentColor;
    const CColor* std_ = cur.GetStandard();
    struct Mark { const CColor* color; int geometry; int slot; bool standard; };
    std::vector<Mark> marks;
    const int mode = cur.m_nTestMode;
    // Geometry 0 is labelled "-I" and geometry 1 "-E". The slot decides each label's place. A test
    // mode outside 0..2 yields no marks.
    if (!std_) {
        if (mode == 0 || mode == 2)
            marks.push_back({&cur, 0, 1, false});
        if (mode == 1 || mode == 2)
            marks.push_back({&cur, 1, 3, false});
    } else if (mode == 0) {
        marks = {{&cur, 0, 2, false}, {std_, 0, 1, true}};
    } else if (mode == 1) {
        marks = {{&cur, 1, 4, false}, {std_, 1, 3, true}};
    } else if (mode == 2) {
        marks = {{&cur, 0, 1, false}, {std_, 0, 3, true}, {&cur, 1, 2, false}, {std_, 1, 4, true}};
    }

    const int lineSpacing = QFontMetrics(dc.font(), dc.device()).lineSpacing();
    for (const Mark& m : marks) {
        const QString name = m.color->m_strName + (m.geometry == 0 ? QStringLiteral("-I") : QStringLiteral("-E"));
        const QRect label = LabelRect(m.slot, gdi::TextExtent(dc, name), lineSpacing);
        // Stored in panel coordinates. The loop below shifts them back to find each leader's
        // anchor.
        m_drawnLabels.push_back({m.slot, label.translated(kDiagramLeft, kDiagramTop), name});
    }

    // The first drawn mark uses the blue set by the caller. Each drawn mark then leaves the pen
    // black, and standard marks switch to white, so a point outside the diagram does not use up
    // the blue.
    QPen pen = dc.pen();   // blue for the first mark
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        const QPoint anchor = LabelAnchor(m_drawnLabels[i].rect.translated(-kDiagramLeft, -kDiagramTop));
        if (m.standard)
            pen = QPen(Qt::white, 1);
        const CColorResult& r = m.color->Result(m.geometry);
        const int px = PixelTrunc(r.m_fx * 200.0f);
        const int py = 180 - PixelTrunc(r.m_fy * 200.0f);
        // Points outside the diagram get no leader or circles, but their labels are still drawn.
        if (px >= 0 && px <= 160 && py >= 0 && py <= 180) {
            dc.setPen(pen);
            gdi::Line(dc, anchor, QPoint(px, py));
            gdi::Ellipse(dc, px - 2, py - 2, px + 2, py + 2, RGB(255, 255, 255), RGB(255, 255, 255));
            gdi::Ellipse(dc, px - 3, py - 3, px + 3, py + 3, RGB(0, 0, 0), RGB(255, 255, 255));
            pen = QPen(Qt::black, 1);
        }
    }
    // The labels last, blue on the panel colour, so that no leader crosses
    // a name.
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setPen(QPen(QColor(0, 0, 255)));
    for (const DrawnLabel& l : m_drawnLabels)
        gdi::TextOut(dc, l.rect.left() - kDiagramLeft, l.rect.top() - kDiagramTop, l.text);
}
