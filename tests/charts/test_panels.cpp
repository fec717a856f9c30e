// The hand-drawn panels rendered at their sizes and checked at their pixels,
// and the spectral chart panel's series and axis.
#include "chart_fixture.h"

#include "CC_spectrum.h"
#include "CCOLOR_MAP.h"
#include "CMySpecPic.h"
#include "CSCTdlg.h"
#include "CTChart.h"
#include "Ccolor_simulation.h"
#include "Chromaticity.h"
#include "GdiPaint.h"
#include "ScreenFont.h"
#include "StringTable.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <limits>

using charttest::At;
using charttest::ChartFixture;
using charttest::CountColour;
using charttest::MakeCurrent;
using charttest::Render;
using charttest::Rgb;

namespace {

#include "hsl_reference.inc"

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr QRgb kPanel = 0xFFF5F4EF;

} // namespace

// --- colour-space panel -----------------------------------------------------

TEST(Hsl, AgreesWithPythonColorsys)
{
    for (const RgbHsl& c : kRgbToHsl) {
        float h = -1, s = -1, l = -1;
        RgbToHsl(c.r, c.g, c.b, h, s, l);
        EXPECT_NEAR(h, c.h, 2e-5) << c.r << ' ' << c.g << ' ' << c.b;
        EXPECT_NEAR(s, c.s, 2e-5) << c.r << ' ' << c.g << ' ' << c.b;
        EXPECT_NEAR(l, c.l, 2e-5) << c.r << ' ' << c.g << ' ' << c.b;
    }
    for (const RgbHsl& c : kHslToRgb) {
        int r = -1, g = -1, b = -1;
        HslToRgb(c.h, c.s, c.l, r, g, b);
        // Single precision against double: truncation may land one below.
        EXPECT_NEAR(r, c.r, 1) << c.h << ' ' << c.s << ' ' << c.l;
        EXPECT_NEAR(g, c.g, 1) << c.h << ' ' << c.s << ' ' << c.l;
        EXPECT_NEAR(b, c.b, 1) << c.h << ' ' << c.s << ' ' << c.l;
    }
}

class ColourSpaceTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        Attach(panel);
        panel.resize(270, 210);
    }
    CSCTdlg panel;
};

TEST_F(ColourSpaceTest, ScaleFollowsTheLargestDifference)
{
    struct Case { int mode; float daSci, dbSci, daSce, dbSce; int scale; QPoint redFill, greenFill; };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 5, {102, 102}, {-1, -1}},        // no standard: the centre
        {0, 5, 0, 0, 0, 10, {139, 102}, {-1, -1}},       // bounds are strict
        {0, -4.99f, 0, 0, 0, 5, {-1, -1}, {-1, -1}},
        {0, 0, 60, 0, 0, 100, {102, 57}, {-1, -1}},
        {1, 0, 0, 49.9f, 0, 50, {-1, -1}, {176, 102}},
        {2, 3, 0, 0, -12, 20, {113, 102}, {102, 147}},   // both pairs decide
    };
    for (const Case& c : cases) {
        MakeCurrent(doc, c.mode, c.daSci, c.dbSci, c.daSce, c.dbSce);
        const QImage img = Render(panel);
        EXPECT_EQ(panel.m_nScale, c.scale) << c.daSci << ' ' << c.dbSci;
        if (c.redFill.x() >= 0) {
            EXPECT_EQ(At(img, c.redFill.x(), c.redFill.y()), kRed) << c.scale;
        }
        if (c.greenFill.x() >= 0 && c.greenFill.x() < 270) {
            EXPECT_EQ(At(img, c.greenFill.x(), c.greenFill.y()), kGreen) << c.scale;
        }
    }
    // The cross passes through the point's centre.
    MakeCurrent(doc, 0, 0, 0);
    EXPECT_EQ(At(Render(panel), 105, 105), Rgb(0, 0, 0));
}

TEST_F(ColourSpaceTest, LightnessMarkersAtTheBarEnds)
{
    MakeCurrent(doc, 0, 0, 0, 0, 0, 100.0f);
    QImage img = Render(panel);
    EXPECT_EQ(At(img, 209, 30), kRed);
    EXPECT_EQ(At(img, 236, 30), kRed);
    MakeCurrent(doc, 2, 0, 0, 0, 0, 0.0f, 100.0f);
    img = Render(panel);
    EXPECT_EQ(At(img, 209, 180), kRed);
    EXPECT_EQ(At(img, 209, 30), kGreen);
}

TEST_F(ColourSpaceTest, WithoutAColourOnlyTheScalesShow)
{
    const QImage empty = Render(panel);
    EXPECT_EQ(At(empty, 0, 209), kPanel);
    EXPECT_EQ(At(empty, 102, 102), kPanel);             // no point
    EXPECT_EQ(At(empty, 232, 100), Rgb(0, 0, 0));        // the L* axis
    EXPECT_EQ(At(empty, 120, 105), kRed);               // +a* half-axis
    EXPECT_EQ(At(empty, 90, 105), kGreen);
    EXPECT_EQ(At(empty, 105, 120), kBlue);
    EXPECT_EQ(At(empty, 105, 90), Rgb(255, 255, 0));
    EXPECT_EQ(At(empty, 30, 30), Rgb(0, 0, 0));          // the square's corner
    // Black at the bottom of the L* bar, light at its top.
    EXPECT_LT(qGray(empty.pixel(220, 178)), 20);
    EXPECT_GT(qGray(empty.pixel(220, 32)), 200);
    // A haze-only instrument draws no point either.
    MakeCurrent(doc, 0, 0, 0);
    doc.m_nModelCode = 1283;
    EXPECT_EQ(At(Render(panel), 102, 102), kPanel);
}

namespace {
// Where the mark of a point centred at (px, py) differs from its drawing:
// the filled square from px - 5 to px + 5 with a black outline, the black
// cross from px - 8 to px + 8 each way. Pixels outside the panel are not
// looked at.
QStringList MarkFaults(const QImage& img, int px, int py, QRgb fill)
{
    QStringList faults;
    const auto expect = [&](int x, int y, QRgb want) {
        if (img.rect().contains(x, y) && At(img, x, y) != want)
            faults << QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(At(img, x, y) & 0xFFFFFF, 6, 16, QChar(u'0'));
    };
    for (int d = -8; d <= 8; ++d) {
        expect(px + d, py, Rgb(0, 0, 0));
        expect(px, py + d, Rgb(0, 0, 0));
    }
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            if (dx != 0 && dy != 0)
                expect(px + dx, py + dy, std::abs(dx) == 5 || std::abs(dy) == 5 ? Rgb(0, 0, 0) : fill);
    return faults;
}
} // namespace

// The point stands where its difference puts it, whole: near the square's
// edge its mark reaches over the caption bar beside it, beyond the largest
// scale it lies over the captions or outside the panel. A difference that is
// no number marks the centre.
TEST_F(ColourSpaceTest, ThePointStandsWhereItsDifferencePutsIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { int mode; float da, db, daSce, dbSce; QPoint sci, sce; } cases[] = {
        {0, 99, 0, 0, 0, {179, 105}, {}},                  // inside, its mark over the +a caption
        {0, -102.94f, 0, 0, 0, {28, 105}, {}},             // beyond -100, over the -a caption
        {0, 20, 130, 0, 0, {120, 8}, {}},                  // above the square, over the +b caption
        {1, 0, 0, -60, -99.9f, {}, {60, 179}},             // SCE, at the bottom edge
        {2, nan, nan, 30, 0, {105, 105}, {127, 105}},      // no number: the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << ": " << c.da << ' ' << c.db << ' ' << c.daSce << ' ' << c.dbSce);
        MakeCurrent(doc, c.mode, c.da, c.db, c.daSce, c.dbSce);
        const QImage img = Render(panel);
        ASSERT_EQ(panel.m_nScale, 100);
        if (c.mode != 1) {
            EXPECT_EQ(MarkFaults(img, c.sci.x(), c.sci.y(), kRed).join(u' ').toStdString(), "") << "SCI";
        }
        if (c.mode != 0) {
            EXPECT_EQ(MarkFaults(img, c.sce.x(), c.sce.y(), kGreen).join(u' ').toStdString(), "") << "SCE";
        }
    }

    // Differences of any size in opposite directions: both points lie
    // outside the panel, which shows the same picture for both, without a
    // point in the square.
    MakeCurrent(doc, 2, 1e30f, -3e30f, -400, 1e30f);
    const QImage far = Render(panel);
    ASSERT_EQ(panel.m_nScale, 100);
    MakeCurrent(doc, 2, -1e30f, 3e30f, 400, -1e30f);
    const QImage opposite = Render(panel);
    EXPECT_TRUE(far == opposite) << "a point beyond the panel is drawn in it";
    // The square's quarters, without the coloured half-axes and their ticks.
    int marks = 0;
    for (const QRect& quarter : {QRect(31, 31, 71, 71), QRect(109, 31, 71, 71), QRect(31, 109, 71, 71),
                                 QRect(109, 109, 71, 71)})
        marks += CountColour(far, quarter, kRed) + CountColour(far, quarter, kGreen);
    EXPECT_EQ(marks, 0) << "pixels of a point in the square";
}

// The L* scale's numbers at x 242, each centred on its tick, drawn as the
// panel's font draws them there; 100 at the top tick, 0 at the bottom.
TEST_F(ColourSpaceTest, LightnessNumbersStandAtTheScale)
{
    const QImage img = Render(panel);   // no colour: no markers beside them
    const QFont font = ScreenFont(QStringLiteral("宋体"), 13, 200);
    for (int k = 0; k <= 5; ++k) {
        const QString number = QString::number(100 - 20 * k);
        SCOPED_TRACE(number.toStdString());
        const int h = QFontMetrics(font).height();
        const int top = 30 + k * 150 / 5 - h / 2;
        // The number drawn alone at (242, top) on the panel's ground.
        QImage alone(img.size(), QImage::Format_RGB32);
        alone.fill(kPanel);
        {
            QPainter p(&alone);
            p.setFont(font);
            p.setPen(QColor(8, 8, 16));
            gdi::TextOut(p, 242, top, number);
        }
        int ink = 0, differing = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = 238; x < img.width(); ++x) {
                const bool want = At(alone, x, y) == Rgb(8, 8, 16);
                ink += want;
                differing += want != (At(img, x, y) == Rgb(8, 8, 16));
            }
        EXPECT_GT(ink, 5);
        EXPECT_EQ(differing, 0) << "of " << ink << " pixels of the number";
    }
}

// Every caption of the panel is drawn in RGB(8, 8, 16), also over the dark
// end of its shade bar, in each language.
TEST_F(ColourSpaceTest, CaptionsAreDrawnInTheTextColour)
{
    const int h = QFontMetrics(ScreenFont(QStringLiteral("宋体"), 13, 200)).height();
    // The bars as filled. A line across a bar (a column of a horizontal bar,
    // a row of a vertical one) has one ground colour, that of its first pixel
    // (the bar's top row or left column), which the caption leaves free; the
    // caption's pixels are the others.
    struct Bar { const char* side; QRect rect; bool vertical; } bars[] = {
        {"+b", QRect(30, 30 - h - 10, 150, 20), false},
        {"-b", QRect(30, 184, 150, 20), false},
        {"-a", QRect(30 - h - 10, 30, 20, 150), true},
        {"+a", QRect(184, 30, 20, 150), true},
    };
    for (int language : {0, 1, 2}) {
        SetResLanguage(language);
        MakeCurrent(doc, 0, 0, 0);
        const QImage img = Render(panel);
        for (const Bar& bar : bars) {
            SCOPED_TRACE(::testing::Message() << "language " << language << ", caption " << bar.side);
            int caption = 0, other = 0;
            const int lines = bar.vertical ? bar.rect.height() : bar.rect.width();
            const int across = bar.vertical ? bar.rect.width() : bar.rect.height();
            for (int i = 0; i < lines; ++i) {
                const auto pixel = [&](int j) {
                    return bar.vertical ? At(img, bar.rect.left() + j, bar.rect.top() + i)
                                        : At(img, bar.rect.left() + i, bar.rect.top() + j);
                };
                const QRgb ground = pixel(0);
                for (int j = 1; j < across; ++j) {
                    const QRgb c = pixel(j);
                    if (c != ground)
                        (c == Rgb(8, 8, 16) ? caption : other) += 1;
                }
            }
            EXPECT_GT(caption, 40) << "no caption";
            EXPECT_EQ(other, 0) << "caption pixels in another colour";
        }
    }
    SetResLanguage(0);
}

// --- chromaticity panel ------------------------------------------------------

TEST(Chromaticity, SpectralLocusMatchesPublishedChromaticities)
{
    struct Case { int nm; double x, y; } cases[] = {
        {380, 0.1741, 0.0050}, {520, 0.0743, 0.8338}, {700, 0.7347, 0.2653}};
    for (const Case& c : cases) {
        float x = 0, y = 0;
        SpectralLocusXy(c.nm, x, y);
        EXPECT_NEAR(x, c.x, 5e-5) << c.nm;
        EXPECT_NEAR(y, c.y, 5e-5) << c.nm;
    }
    float x = 7, y = 7;
    SpectralLocusXy(359, x, y);
    SpectralLocusXy(831, x, y);
    EXPECT_EQ(x, 7.0f);
}

TEST(Chromaticity, PrimariesMapToUnitChannels)
{
    float r, g, b;
    XyToRgb(0.625f, 0.34f, r, g, b);
    EXPECT_NEAR(r, 1.0, 1e-5);
    EXPECT_NEAR(g, 0.0, 1e-5);
    EXPECT_NEAR(b, 0.0, 1e-5);
    float x = 0, y = 0, u = 0, v = 0;
    WavelengthToUv(2, 550, u, v);
    UvToXy(2, u, v, x, y);
    float lx, ly;
    SpectralLocusXy(550, lx, ly);
    EXPECT_NEAR(x, lx, 1e-5);
    EXPECT_NEAR(y, ly, 1e-5);
}

class ChromaTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        Attach(panel);
        panel.resize(250, 210);
        g_bChromaUV = 0;
    }
    void TearDown() override
    {
        g_bChromaUV = 0;
        ChartFixture::TearDown();
    }
    CCOLOR_MAP panel;
};

TEST_F(ChromaTest, DiagramRowsAndCache)
{
    const QImage first = Render(panel);
    ASSERT_EQ(g_bDiagramCached, 1);
    const QImage& d = g_byDiagramCache;
    ASSERT_EQ(d.size(), QSize(160, 180));
    auto filled = [&](int row) {
        int n = 0;
        for (int x = 0; x < 160; ++x)
            n += (d.pixel(x, row) & 0xFFFFFF) != 0;
        return n;
    };
    EXPECT_EQ(filled(13), 0);
    EXPECT_GT(filled(14), 0);
    EXPECT_GT(filled(179), 0);
    EXPECT_EQ(At(d, 0, 0), Rgb(0, 0, 0));
    EXPECT_EQ(At(d, 159, 0), Rgb(0, 0, 0));
    EXPECT_EQ(At(d, 159, 179), Rgb(0, 0, 0));
    // Every filled colour is scaled to a full channel.
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 160; ++x) {
            const QRgb c = d.pixel(x, y);
            if ((c & 0xFFFFFF) != 0) {
                ASSERT_GE(std::max({qRed(c), qGreen(c), qBlue(c)}), 250) << x << ',' << y;
            }
        }
    // Green at the top of the tongue, red at the right, blue at the bottom left.
    EXPECT_GT(qGreen(d.pixel(40, 30)), 200);
    EXPECT_GT(qRed(d.pixel(135, 130)), 200);
    // The panel shows the image at (30, 10); a second paint is identical.
    EXPECT_EQ(first.pixel(30 + 40, 10 + 30), d.pixel(40, 30));
    EXPECT_EQ(Render(panel), first);
    EXPECT_EQ(BuildChromaticityImage(false), d);
}

TEST_F(ChromaTest, UvVariantFillsItsOwnPlane)
{
    const QImage uv = BuildChromaticityImage(true);
    int filled = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 160; ++x)
            filled += (uv.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(filled, 2000);
    // Nothing above v = 0.39 (row 180 - 78).
    for (int x = 0; x < 160; ++x)
        EXPECT_EQ(uv.pixel(x, 100) & 0xFFFFFF, 0u);
    g_bChromaUV = 1;
    const QImage bare = Render(panel);
    MakeCurrent(doc, 0, 0, 0);
    EXPECT_EQ(Render(panel), bare);   // no marks in u,v
}

namespace {
// The slots 1..4 whose label the last paint drew, with blue ink in it.
std::array<bool, 5> labelledSlots(const CCOLOR_MAP& panel, const QImage& img)
{
    std::array<bool, 5> out{};
    for (const CCOLOR_MAP::DrawnLabel& l : panel.m_drawnLabels)
        out[std::size_t(l.slot)] = CountColour(img, l.rect, kBlue) > 5;
    return out;
}
} // namespace

TEST_F(ChromaTest, MarkSlotsByTestModeAndStandard)
{
    CColor standard;
    standard.m_strName = QStringLiteral("T");
    struct Case { int mode; bool withStandard; std::array<bool, 5> cells; } cases[] = {
        {0, false, {false, true, false, false, false}},
        {1, false, {false, false, false, true, false}},
        {2, false, {false, true, false, true, false}},
        {0, true, {false, true, true, false, false}},
        {1, true, {false, false, false, true, true}},
        {2, true, {false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        CColor* cur = MakeCurrent(doc, c.mode, 0, 0);
        // Outside the box: labels only, no leaders.
        for (CColor* col : {cur, &standard})
            for (int g = 0; g < 2; ++g) {
                col->Result(g).m_fx = 0.9f;
                col->Result(g).m_fy = 0.1f;
            }
        cur->m_pStandard = c.withStandard ? &standard : nullptr;
        const QImage img = Render(panel);
        EXPECT_EQ(labelledSlots(panel, img), c.cells) << c.mode << ' ' << c.withStandard;
    }
}

// Four labels, of a sample and its standard in both geometries: each name
// whole, at its slot's left end (25, 35, 55, 65 right of the diagram's
// edge), slot 1 on the panel's top line and each further slot a line below,
// none on another; the points' circles stay visible.
TEST_F(ChromaTest, LabelsStandWholeAndApartInTheirSlots)
{
    CColor standard;
    const QFontMetrics fm(ScreenFont(QStringLiteral("宋体"), 14, 400));
    for (const QString& name : {QStringLiteral("Red-1"), QStringLiteral("PC-sheet 24/A"), QStringLiteral("聚碳酸酯板")}) {
        SCOPED_TRACE(name.toStdString());
        standard.m_strName = name + QStringLiteral(" std");
        CColor* cur = MakeCurrent(doc, 2, 0, 0);
        cur->m_strName = name;
        cur->m_pStandard = &standard;
        for (CColor* col : {cur, &standard})
            for (int g = 0; g < 2; ++g) {
                col->Result(g).m_fx = 0.31f + 0.01f * float(g);
                col->Result(g).m_fy = 0.33f;
            }
        const QImage img = Render(panel);
        ASSERT_EQ(panel.m_drawnLabels.size(), 4u);
        const int left[5] = {0, 55, 65, 85, 95};
        for (size_t i = 0; i < 4; ++i) {
            const CCOLOR_MAP::DrawnLabel& a = panel.m_drawnLabels[i];
            SCOPED_TRACE(a.text.toStdString());
            EXPECT_TRUE(a.text.startsWith(name) && !a.text.contains(QChar(0x2026))) << "not whole";
            EXPECT_EQ(a.rect.left(), left[a.slot]);
            EXPECT_EQ(a.rect.top(), (a.slot - 1) * fm.lineSpacing());
            EXPECT_TRUE(QRect(0, 0, 250, 210).contains(a.rect)) << "leaves the panel";
            EXPECT_GE(a.rect.width(), fm.horizontalAdvance(a.text));
            EXPECT_GT(CountColour(img, a.rect, kBlue), 20);
            for (size_t j = i + 1; j < 4; ++j)
                EXPECT_FALSE(a.rect.intersects(panel.m_drawnLabels[j].rect))
                    << "on " << panel.m_drawnLabels[j].text.toStdString();
        }
        // The circles of the points, at (30 + 62, 10 + 114) and (30 + 64, 10 + 114).
        EXPECT_EQ(At(img, 92, 124), kWhite);
        EXPECT_EQ(At(img, 94, 124), kWhite);
    }
}

// The y axis's name stands above "0.8", three blank rows between their inks.
TEST_F(ChromaTest, TheAxisNameStandsClearOfTheTopValue)
{
    const QImage img = Render(panel);
    std::vector<bool> inked;
    for (int y = 0; y < 45; ++y) {
        bool any = false;
        for (int x = 18; x < 30; ++x)
            any = any || qGray(img.pixel(x, y)) < 100;
        inked.push_back(any);
    }
    const auto gap = std::find(std::find(inked.begin(), inked.end(), true), inked.end(), false);
    const auto value = std::find(gap, inked.end(), true);
    ASSERT_NE(value, inked.end()) << "no \"y\" above \"0.8\"";
    EXPECT_GE(value - gap, 3) << "\"y\" runs into \"0.8\"";
}

TEST_F(ChromaTest, CircleOnlyInsideTheBox)
{
    CColor* cur = MakeCurrent(doc, 0, 0, 0);
    cur->m_resSci.m_fx = 0.8f;
    cur->m_resSci.m_fy = 0.1f;
    QImage img = Render(panel);
    EXPECT_EQ(At(img, 30 + 160, 10 + 160), kWhite);
    cur->m_resSci.m_fx = 0.805f;
    img = Render(panel);
    EXPECT_NE(At(img, 30 + 161, 10 + 160), kWhite);
    EXPECT_NE(At(img, 30 + 160, 10 + 160), kWhite);
    // Type 1281: the diagram without marks.
    cur->m_resSci.m_fx = 0.3f;
    const QImage marked = Render(panel);
    doc.m_nModelCode = 1281;
    img = Render(panel);
    EXPECT_NE(img, marked);
    doc.SetCurrentColor(nullptr);
    EXPECT_EQ(Render(panel), img);
}

// --- patch panel ----------------------------------------------------------------

class PatchTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        Attach(panel);
        panel.resize(457, 50);   // q = 114, a 1-pixel strip at the right
        standard.m_resSci.m_byRgb[0] = 10;
        standard.m_resSce.m_byRgb[1] = 20;
    }
    CColor* current(int mode, bool withStandard)
    {
        CColor* c = MakeCurrent(doc, mode, 0, 0);
        c->m_resSci.m_byRgb[2] = 30;
        c->m_resSce.m_byRgb[0] = 40;
        c->m_pStandard = withStandard ? &standard : nullptr;
        return c;
    }
    std::array<QRgb, 4> cells(const QImage& img)
    {
        return {At(img, 57, 30), At(img, 171, 30), At(img, 285, 30), At(img, 399, 30)};
    }
    CColor standard;
    Ccolor_simulation panel;
};

TEST_F(PatchTest, PatchesByTestModeAndStandard)
{
    const QRgb stdSci = Rgb(10, 0, 0), stdSce = Rgb(0, 20, 0), curSci = Rgb(0, 0, 30), curSce = Rgb(40, 0, 0);
    struct Case { int mode; bool withStandard; std::array<QRgb, 4> expect; } cases[] = {
        {0, false, {curSci, kPanel, kPanel, kPanel}},
        {1, false, {kPanel, kPanel, curSce, kPanel}},
        {2, false, {curSci, kPanel, curSce, kPanel}},
        {0, true, {stdSci, curSci, kPanel, kPanel}},
        {1, true, {kPanel, kPanel, stdSce, curSce}},
        {2, true, {stdSci, curSci, stdSce, curSce}},
    };
    for (const Case& c : cases) {
        current(c.mode, c.withStandard);
        const QImage img = Render(panel);
        EXPECT_EQ(cells(img), c.expect) << c.mode << ' ' << c.withStandard;
        EXPECT_EQ(At(img, 456, 30), kPanel);                     // the strip no patch covers
        EXPECT_EQ(At(img, 114, 30), Rgb(172, 168, 153));          // separator
        EXPECT_GT(CountColour(img, QRect(0, 0, 456, 15), Rgb(0, 0, 0)), 10);   // captions
    }
}

TEST_F(PatchTest, TypeWithoutSciPatchesAndNoColour)
{
    current(0, true);
    doc.m_nModelCode = 1281;
    QImage img = Render(panel);
    EXPECT_EQ(cells(img), (std::array<QRgb, 4>{kPanel, kPanel, kPanel, kPanel}));
    EXPECT_GT(CountColour(img, QRect(0, 0, 456, 15), Rgb(0, 0, 0)), 10);
    current(2, true);
    EXPECT_EQ(cells(Render(panel))[3], Rgb(40, 0, 0));
    // Without a current colour only the background.
    doc.SetCurrentColor(nullptr);
    img = Render(panel);
    EXPECT_EQ(CountColour(img, img.rect(), kPanel), 457 * 50);
}

// --- spectral chart panel ----------------------------------------------------------

class SpectrumTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        Attach(panel);
        panel.resize(300, 210);
    }
    CColor* spectral(int mode, float level)
    {
        CColor* c = MakeCurrent(doc, mode, 0, 0);
        for (int i = 0; i < 43; ++i) {
            c->m_fSci[i] = level * float(i) / 42.0f;
            c->m_fSce[i] = level * 0.5f;
        }
        return c;
    }
    CChartAxis& left() { return panel.m_chartSpectrum->GetLeftAxis(); }
    int count(int s) { return panel.m_chartSpectrum->Series(s).Count(); }
    CMySpecPic panel;
};

TEST_F(SpectrumTest, LeftAxisFromTheLargestValue)
{
    struct Case { float level; double lo, hi; } cases[] = {
        {0, 0, 5.5}, {-3, 0, 5.5}, {5, -0.5, 5.5}, {10, -1, 11}, {80, -3, 88}};
    for (const Case& c : cases) {
        spectral(0, c.level);
        panel.OnPaint();
        EXPECT_DOUBLE_EQ(left().Minimum(), c.lo) << c.level;
        EXPECT_DOUBLE_EQ(left().Maximum(), c.hi) << c.level;
    }
}

TEST_F(SpectrumTest, SeriesFilledByTestMode)
{
    CColor standard;
    standard.m_fSci[10] = 33;
    struct Case { int mode; bool withStandard; std::array<int, 4> counts; } cases[] = {
        {0, false, {31, 0, 0, 0}}, {1, false, {0, 0, 31, 0}}, {2, false, {31, 0, 31, 0}},
        {0, true, {31, 31, 0, 0}}, {1, true, {0, 0, 31, 31}}, {2, true, {31, 31, 31, 31}},
    };
    for (const Case& c : cases) {
        CColor* cur = spectral(c.mode, 40);
        cur->m_pStandard = c.withStandard ? &standard : nullptr;
        panel.OnPaint();
        EXPECT_EQ((std::array<int, 4>{count(0), count(1), count(2), count(3)}), c.counts) << c.mode;
    }
    // Series 0 shows the standard at 400 nm + 10 i; labels "%dnm".
    const CChartPoint& p = panel.m_chartSpectrum->Series(0).Points()[6];
    EXPECT_EQ(p.label, QStringLiteral("460nm"));
    EXPECT_FLOAT_EQ(float(p.value), 33.0f);
    EXPECT_EQ(p.color, 0xFF0000u);
    EXPECT_EQ(panel.m_chartSpectrum->Series(1).Title(), QStringLiteral("Sample"));
    EXPECT_FALSE(panel.m_chartSpectrum->Series(2).IsActive());
    EXPECT_FALSE(panel.m_chartSpectrum->Series(3).IsActive());
}

TEST_F(SpectrumTest, WithoutAColourAnEmptyWavelengthScale)
{
    panel.OnPaint();
    const CChartSeries& s = panel.m_chartSpectrum->Series(0);
    ASSERT_EQ(s.Count(), 31);
    EXPECT_EQ(s.Points()[0].label, QStringLiteral("400nm"));
    EXPECT_EQ(s.Points()[30].label, QStringLiteral("700nm"));
    EXPECT_EQ(s.Points()[12].color, 0xEFF4F5u);
    EXPECT_DOUBLE_EQ(left().Minimum(), 0);
    EXPECT_DOUBLE_EQ(left().Maximum(), 5);
    // Haze-only: the chart stays as it was.
    spectral(0, 40);
    doc.m_nModelCode = 1284;
    panel.OnPaint();
    EXPECT_EQ(s.Points()[12].color, 0xEFF4F5u);
}

// --- owner-drawn spectral panel ---------------------------------------------------

class OwnerSpectrumTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        Attach(panel);
        panel.resize(374, 228);
    }
    CC_spectrum panel;
};

TEST_F(OwnerSpectrumTest, ScaleLabels)
{
    Render(panel);
    EXPECT_EQ(panel.m_fMaxValue, 50.0f);
    const char* labels[5] = {"60.00", "48.00", "36.00", "24.00", "12.00"};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(panel.ScaleLabel(k), QString::fromLatin1(labels[k]));
    CColor* c = MakeCurrent(doc, 0, 0, 0);
    c->m_fMaxReflectance = int(87.6f);
    Render(panel);
    EXPECT_EQ(panel.m_fMaxValue, 87.0f);
    EXPECT_EQ(panel.ScaleLabel(0), QStringLiteral("104.40"));
}

TEST_F(OwnerSpectrumTest, ColourWithoutSpectraScalesAsFifty)
{
    CColor* c = MakeCurrent(doc, 0, 0, 0);
    c->m_fMaxReflectance = 0;
    for (int i = 0; i < 43; ++i)
        c->m_fSci[i] = 30;
    const QImage img = Render(panel);
    EXPECT_EQ(panel.m_fMaxValue, 0.0f);
    CC_spectrum fifty;
    fifty.m_fMaxValue = 50;
    EXPECT_EQ(panel.ValueToY(30), fifty.ValueToY(30));
    // The red curve stands inside the plot.
    EXPECT_EQ(At(img, 100, fifty.ValueToY(30)), kRed);
}

TEST_F(OwnerSpectrumTest, ReadoutSnapsToTenNanometres)
{
    Render(panel);   // scale 50
    struct Case { int xPrime; const char* suffix; } cases[] = {{131, ":460"}, {270, ":660"}, {88, ":400"}};
    for (const Case& c : cases) {
        panel.OnMouseMove(QPoint(c.xPrime - 17, 100));
        EXPECT_TRUE(panel.m_strReadout.endsWith(QString::fromLatin1(c.suffix))) << panel.m_strReadout.toStdString();
    }
    EXPECT_NEAR(panel.XToWavelength(131), 461.77, 0.01);
    // Outside the plot the read-out stays.
    const QString kept = panel.m_strReadout;
    panel.OnMouseMove(QPoint(2, 2));
    EXPECT_EQ(panel.m_strReadout, kept);
    EXPECT_TRUE(kept.startsWith(LoadResString(32858) + u':'));
}

TEST_F(OwnerSpectrumTest, ScrollBarsOfItsOwn)
{
    panel.m_hScroll = {0, 20, 5, 0};
    panel.OnHScroll(CC_spectrum::SB_LINEUP, 0);
    EXPECT_EQ(panel.m_hScroll.pos, 0);
    panel.OnHScroll(CC_spectrum::SB_PAGEDOWN, 0);
    EXPECT_EQ(panel.m_hScroll.pos, 6);
    panel.OnHScroll(CC_spectrum::SB_THUMBTRACK, 11);
    EXPECT_EQ(panel.m_hScroll.pos, 11);
    panel.OnHScroll(CC_spectrum::SB_TOP, 0);
    EXPECT_EQ(panel.m_hScroll.pos, 0);
    panel.m_vScroll = {0, 10, 10, 0};
    panel.OnVScroll(CC_spectrum::SB_LINEDOWN, 0);
    EXPECT_EQ(panel.m_vScroll.pos, 0);
}
