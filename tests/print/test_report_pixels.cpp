// The report pages at 100 dpi, where one report unit is one pixel: ruled
// frames, sample squares, chart frames, tints and marks where the report's
// coordinates put them.

#include "print_fixture.h"

#include <cmath>

using namespace printtest;

namespace {

class ReportPixels : public PrintFixture
{
protected:
    static bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 160; }
    static bool White(const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); }
    // Some pixel of the 3 x 3 block around (x, y) has the colour.
    static bool Near(const QImage& img, int x, int y, QRgb c)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.pixel(x + dx, y + dy) == c)
                    return true;
        return false;
    }
};

} // namespace

TEST_F(ReportPixels, TestReportFramesLieOnTheirColumnsAndRows)
{
    MakeSeries(0, 5, 0);
    View().m_cReportKind = CKestrelView::kReportAll;
    QImage page = Render(WritePdf());
    ASSERT_EQ(page.width(), 827);
    ASSERT_GE(page.height(), 1169);
    for (int y : {300, 600, 1000}) {
        EXPECT_TRUE(Dark(page, 40, y)) << y;
        EXPECT_TRUE(Dark(page, 770, y)) << y;
        EXPECT_TRUE(White(page, 38, y) && White(page, 772, y)) << y;
    }
    EXPECT_TRUE(Dark(page, 400, 244));
    EXPECT_TRUE(Dark(page, 400, 1036));
    EXPECT_TRUE(Dark(page, 400, 928));
    EXPECT_FALSE(Dark(page, 400, 1072));
    EXPECT_TRUE(Dark(page, 113, 1000)) << "the remarks cell's divider";
    EXPECT_FALSE(Dark(page, 186, 1000));

    MakeSeries(0, 25, 0);
    page = Render(WritePdf());
    EXPECT_TRUE(Dark(page, 400, 1072)) << "page 1 of several ends at 1072";
    EXPECT_TRUE(Dark(page, 186, 1050));
}

TEST_F(ReportPixels, DataPageSquaresCarryTheSampleColours)
{
    MakeSeries(0, 3, 0);
    CKestrelView& v = View();
    v.m_cReportKind = CKestrelView::kReportGraphics;
    v.m_bPrintData = 1;
    const QImage page = Render(WritePdf());
    // The first data page's tables stand 15 units (a line of the header's
    // info line) lower than their origin (20, -85) would put them: the first
    // sample's square around -255.
    EXPECT_EQ(page.pixel(15, 255), qRgb(110, 87, 201));
    EXPECT_EQ(page.pixel(12, 252), qRgb(110, 87, 201));
    EXPECT_EQ(page.pixel(18, 258), qRgb(110, 87, 201));
    EXPECT_TRUE(White(page, 15, 246) && White(page, 15, 264) && White(page, 6, 255) && White(page, 24, 255));
    EXPECT_EQ(page.pixel(15, 295), qRgb(220, 174, 147)) << "the second sample 40 units lower";
    // The standard's red square, near its first row at -180.
    bool red = false;
    for (int y = 175; y < 215 && !red; ++y)
        red = page.pixel(15, y) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(ReportPixels, LabChartFrameTintsAndMarks)
{
    MakeSeries(0, 2, 0);
    const QImage page = RenderChartPage(&CKestrelView::m_bPrintLabChart);
    for (int t : {300, 450, 700}) {
        EXPECT_TRUE(Dark(page, 70, t) && Dark(page, 750, t)) << t;
        EXPECT_TRUE(Dark(page, t, 220) && Dark(page, t, 900)) << t;
    }
    EXPECT_EQ(page.pixel(100, 500), qRgb(225, 251, 221));
    EXPECT_EQ(page.pixel(440, 250), qRgb(251, 248, 221));
    EXPECT_EQ(page.pixel(440, 870), qRgb(221, 227, 251));
    EXPECT_EQ(page.pixel(720, 500), qRgb(251, 221, 228));
    EXPECT_TRUE(Near(page, 410, 560, qRgb(255, 0, 0))) << "the standard on the centre";

    // The first sample's circle where its differences put it.
    const Compared first = SampleAsPrinted(0), other = SampleAsPrinted(1);
    const CColor& sample = *first.sample;
    const CColor& second = *other.sample;
    const float m = std::max(CKestrelView::MaxAbs(sample.m_resSci.m_fDa, sample.m_resSci.m_fDb),
                             CKestrelView::MaxAbs(second.m_resSci.m_fDa, second.m_resSci.m_fDb));
    double range = 0;
    for (double r : {0.1, 0.3, 0.5, 0.7, 1.0, 3.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0})
        if (range == 0 && r >= m)
            range = r;
    ASSERT_GT(range, 0.0);
    const double U = 680.0 / (2.0 * range);
    const int px = int(std::lround(410 + sample.m_resSci.m_fDa * U));
    const int py = int(std::lround(560 - sample.m_resSci.m_fDb * U));
    EXPECT_TRUE(Near(page, px, py, qRgb(110, 87, 201))) << px << "," << py;
}

TEST_F(ReportPixels, ChromaticityPictureAxesAndMarks)
{
    MakeSeries(0, 1, 0);
    const QImage page = RenderChartPage(&CKestrelView::m_bPrintChromaticity);
    for (int t : {160, 300, 430}) {
        EXPECT_TRUE(Dark(page, 220, t)) << t;
        EXPECT_TRUE(Dark(page, t + 60, 445)) << t;
    }
    // Inside the locus the picture is coloured; outside it black.
    const QRgb inside = page.pixel(220 + 136, 445 - 136);   // x = y = 0.4
    EXPECT_FALSE(inside == qRgb(0, 0, 0) || inside == qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(220 + 280, 445 - 280), qRgb(0, 0, 0));   // x = y = 0.82
    EXPECT_TRUE(White(page, 530, 300)) << "nothing beyond the square";

    const Compared c = SampleAsPrinted(0);
    const CColor& sample = *c.sample;
    const int px = int(340.0f * sample.m_resSci.m_fx), py = int(340.0f * sample.m_resSci.m_fy);
    // A ring of two ellipses around (X + px + 1, Y + py + 1) in the brush in
    // force (the page's white).
    int ring = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            ring += Dark(page, 221 + px + dx, 444 - py + dy);
    EXPECT_GE(ring, 6) << px << "," << py;
}

TEST_F(ReportPixels, BitmapOfTheLocusArea)
{
    // 308 x 327, black, the locus area coloured, origin top-left, y down.
    extern const QImage& ChromaticityBitmap();
    const QImage& img = ChromaticityBitmap();
    ASSERT_EQ(img.size(), QSize(308, 327));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(300, 300), qRgb(0, 0, 0));
    EXPECT_NE(img.pixel(106, 111), qRgb(0, 0, 0)) << "the white point (0.3127, 0.3291)";
    EXPECT_NE(img.pixel(int(0.15 * 340), int(0.75 * 340)), qRgb(0, 0, 0)) << "the green top, lower rows";
    EXPECT_EQ(img.pixel(int(0.05 * 340), int(0.05 * 340)), qRgb(0, 0, 0));
}
