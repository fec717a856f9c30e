// Painters no dialog reaches, drawn directly: the current-data page, the
// difference plot, the trend pages and the CMC ellipse of the a*b* chart.

#include "print_fixture.h"

#include "Norm.h"
#include "TX_draw.h"

#include <lcms2.h>

#include <QFontInfo>
#include <QRegularExpression>
#include <cmath>

using namespace printtest;

namespace {

// Draws report painters onto an image page so that single pixels can be checked.
class ReportDirect : public PrintFixture
{
protected:
    // A white page of 850 x 1200 pixels, one per unit.
    struct ImagePage
    {
        // The member order matters: the image is built before the painter begins on it, and dc is
        // destroyed before the painter because it is declared after it. Done ends the painter so
        // the pixels are complete when the image is read.
        QImage image{850, 1200, QImage::Format_RGB32};
        QPainter painter;
        std::unique_ptr<CReportDC> dc;
        ImagePage()
        {
            image.fill(Qt::white);
            painter.begin(&image);
            dc = std::make_unique<CReportDC>(painter, 1.0);
        }
        const QImage& Done()
        {
            painter.end();
            return image;
        }
    };
    // A pixel counts as dark when its grey value is below 128.
    static bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }
};

} // namespace

TEST_F(ReportDirect, CurrentDataPageOfATwoGeometrySample)
{
    SetPrintColumns({QStringLiteral("DE*ab"), QStringLiteral("L*"), QStringLiteral("550nm")});
    MakeSeries(0, 1, 2);
    ASSERT_TRUE(doc.m_pCurrentColor && doc.m_pCurrentColor->GetStandard());
    View().m_cReportKind = CKestrelView::kReportCurrent;
    const QString pdf = WritePdf();
    ASSERT_EQ(PageCount(pdf), 1);
    const QString text = Text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("单次测试报告")));
    EXPECT_TRUE(text.contains(QStringLiteral("Target")));
    EXPECT_TRUE(text.contains(QStringLiteral("S1")));
    EXPECT_TRUE(text.contains(QStringLiteral("色差图:")));
    const CColor& c = *doc.m_pCurrentColor;
    ASSERT_FALSE(c.m_resSci.m_strVerdictDEab.isEmpty());
    // The sample's DE*ab followed by its verdict in brackets, SCI and SCE.
    const QRegularExpression verdict(QStringLiteral("\\d\\.\\d\\d\\((%1|%2)\\)")
                                         .arg(QRegularExpression::escape(c.m_resSci.m_strVerdictDEab),
                                              QRegularExpression::escape(c.m_resSce.m_strVerdictDEab)));
    // The pattern is a number with two places followed by the verdict in brackets. It must appear
    // exactly twice: once for SCI and once for SCE.
    EXPECT_EQ(int(text.count(verdict)), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::asprintf("%1.2f", double(doc.m_listSamples[0]->m_fSce[19]))));
}

TEST_F(ReportDirect, DifferencePlotPlacesItsPointByTheRange)
{
    struct Case { float da, db, L; int dx, dy; const char* label; int tick; };
    const Case cases[] = {
        {3.2f, -1.0f, 50.7f, 38, -12, "+5", 60},     // 12 units per colour unit
        {5.5f, 0.0f, 99.9f, 33, 0, "+10", 118},      // 6
        {90.0f, 0.0f, 0.0f, 45, 0, "+120", 0},       // 0.5
        {150.0f, -60.0f, 20.0f, 37, -15, "+240", 24},  // beyond 120: steps of 120
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImagePage page;
        // The plot's centre is at (541, -916) in report units. Its y is negated on the image, so a
        // positive dy moves the point up. The first case lands at pixel (579, 928).
        View().DrawDifferencePlot(*page.dc, 451, -826, 1, c.da, c.db, c.L);
        const int geom[8] = {541, -916, -976, -856, 481, 601, -976, 656};
        EXPECT_TRUE(std::equal(geom, geom + 8, View().m_nDiffPlotGeom));
        const QImage& img = page.Done();
        const int x = 541 + c.dx, y = 916 - c.dy;
        EXPECT_TRUE(Dark(img, x, y)) << x << "," << y;
        // The dot is solid black; the crosshair only grey and dotted.
        EXPECT_EQ(img.pixel(x, y), qRgb(0, 0, 0));
        // The L* tick is checked at x 670, a height of tick above the bottom at 976.
        EXPECT_TRUE(Dark(img, 656 + 14, 976 - c.tick)) << "L* tick";
    }
}

TEST_F(ReportDirect, TrendPagesPrintTenRowsEach)
{
    MakeSeries(0, 25, 0);
    CKestrelView& v = View();
    v.CreatePanels();
    ASSERT_TRUE(v.m_pTrendPanel);
    v.m_pTrendPanel->Replot();
    v.m_cReportKind = CKestrelView::kReportTrend;
    const int rows = v.m_pTrendPanel->m_nSampleCount;
    const QString pdf = WritePdf();
    // Ten rows go on each page, rounded up: 25 rows give (25 + 9) / 10 = 3 pages. The footer then
    // reads "Graph1/3", and the last page starts at row 20.
    ASSERT_EQ(PageCount(pdf), (rows + 9) / 10);
    EXPECT_TRUE(Text(pdf, 1).contains(QStringLiteral("Graph1/%1").arg((rows + 9) / 10)));
    EXPECT_EQ(v.m_pTrendPanel->m_nPrintFirst, 10 * ((rows + 9) / 10) - 10);
}

TEST_F(ReportDirect, CmcEllipseFollowsTheCmcDifference)
{
    MakeSeries(0, 0, 0);
    doc.SetCurrentColor(doc.m_pStandardColor);
    doc.m_pNorm->m_fTolDEcmc = 1.0f;
    CKestrelView& v = View();
    v.m_bPrintDEcmc = 1;
    ImagePage page;
    v.DrawLabChart(*page.dc, 50, -200, 2);
    const QImage& img = page.Done();

    const CColorResult& s = doc.m_pStandardColor->m_resSci;
    ASSERT_GT(s.m_fC, 3.0f) << "a chromatic standard: the ellipse is no circle";
    const cmsCIELab ref{s.m_fL, s.m_fA, s.m_fB};
    std::vector<QPoint> pixels;
    // This scans the chart for pixels in the ellipse's exact green.
    for (int y = 220; y <= 900; ++y)
        for (int x = 70; x <= 750; ++x)
            if (img.pixel(x, y) == qRgb(36, 136, 50))
                pixels.emplace_back(x, y);
    ASSERT_GT(pixels.size(), 100u);
    // Every drawn point lies at the tolerance, once the scale is known.
    bool matched = false;
    // The chart's range is not read back, so each range is tried. U gives units per colour unit:
    // range 5 gives 68. The centre pixel (410, 560) is the standard's a* and b*. A range matches
    // when every pixel's CMC(1:1) difference lies between 0.95 and 1.05.
    for (double range : {0.1, 0.3, 0.5, 0.7, 1.0, 3.0, 5.0, 10.0}) {
        const double U = 340.0 / range;
        double lo = 1e9, hi = 0;
        for (const QPoint& p : pixels) {
            const cmsCIELab lab{s.m_fL, s.m_fA + (p.x() - 410) / U, s.m_fB + (560 - p.y()) / U};
            const double d = cmsCMCdeltaE(&ref, &lab, 1.0, 1.0);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        if (lo > 0.95 && hi < 1.05)
            matched = true;
    }
    EXPECT_TRUE(matched);
}

TEST_F(ReportDirect, ValuesThatAreNoNumberOrHugePrintWithoutPlaces)
{
    // A sample whose spectra are no numbers and one far out of range: every
    // report still prints (the sanitizer run checks each conversion).
    MakeSeries(2, 2, 2);
    CSourceColor bad(*doc.m_listSamples[0]);
    for (int i = 0; i < kSpectrumPoints; ++i) {
        bad.m_fSci[i] = std::nanf("");
        // The SCE values alternate between plus and minus 1e30.
        bad.m_fSce[i] = i % 2 ? 1e30f : -1e30f;
    }
    bad.m_strName = QStringLiteral("Broken");
    doc.AddSampleCopy(bad);
    SetPrintColumns({QStringLiteral("L*"), QStringLiteral("DE*ab"), QStringLiteral("550nm")});
    CKestrelView& v = View();
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 1;
    v.m_bPrintData = 1;
    for (signed char kind : {CKestrelView::kReportAll, CKestrelView::kReportGraphics, CKestrelView::kReportCurrent}) {
        v.m_cReportKind = kind;
        const QString pdf = WritePdf();
        EXPECT_GE(PageCount(pdf), 1) << int(kind);
        if (kind == CKestrelView::kReportAll) {
            EXPECT_TRUE(Text(pdf).contains(QStringLiteral("Broken")));
        }
    }
    ImagePage page;
    v.DrawDifferencePlot(*page.dc, 451, -826, 1, std::nanf(""), 1.0f, 50.0f);
    const QImage& img = page.Done();
    // Where the crosshair's line of b* = 1 would run (12 units above the
    // centre), nothing grey.
    int grey = 0;
    // Row 904 is 12 units above the centre at 916, where b* = 1 would run at 12 units per colour
    // unit. The columns from 476 to 606 span 65 units on each side of x 541.
    for (int x = 476; x <= 606; ++x)
        grey += img.pixel(x, 904) == qRgb(125, 125, 125);
    EXPECT_EQ(grey, 0) << "no crosshair for a difference that is no number";
}

TEST_F(ReportDirect, SpectralScaleFollowsTheStandardsLargestValue)
{
    struct Case { float peak; std::vector<const char*> labels; };
    // The labels are four fifths down to one fifth of the scale's top. A peak of 100.5 gives a top
    // of 120 (96 = 0.8 × 120), 150 gives 200, and 250 gives 300.
    const Case cases[] = {{100.0f, {"80", "60", "40", "20"}},
                          {100.5f, {"96", "72", "48", "24"}},
                          {150.0f, {"160", "120", "80", "40"}},
                          {250.0f, {"240", "180", "120", "60"}}};   // beyond 200: the next hundred
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        doc.DeleteAllSamples();
        Spectrum s(40.0f);
        s.v[20] = c.peak;
        doc.SetColorStandard(s.v, s.v, 0, 1700000000);
        doc.SetCurrentColor(doc.m_pStandardColor);
        CKestrelView& v = View();
        v.m_cReportKind = CKestrelView::kReportGraphics;
        v.m_bPrintSpectrum = 1;
        const QStringList words = Text(WritePdf()).split(QRegularExpression(QStringLiteral("\\s+")));
        for (const char* label : c.labels)
            EXPECT_TRUE(words.contains(QLatin1String(label))) << label;
    }
}

TEST_F(ReportDirect, ReportFontsAreUmingCellHeights)
{
    CKestrelView& v = View();
    EXPECT_EQ(v.m_lfReport[18], LOGFONTW{});
    EXPECT_EQ(v.m_lfReport[17].lfEscapement, -900);
    EXPECT_EQ(v.m_lfReport[14].lfUnderline, 1);
    QPdfWriter writer(folder.path() + QStringLiteral("/fonts.pdf"));
    writer.setResolution(600);
    QPainter painter(&writer);
    // At 600 dpi with a scale of 6, text extents come back in report units. So each font's cell
    // height must be within 1 of its lfHeight, for example 25 for slot 1.
    CReportDC dc(painter, 6.0);
    const std::pair<int, int> cases[] = {{1, 25}, {5, 11}, {15, 20}, {19, 15}, {0, 200}};
    for (const auto& [slot, height] : cases) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(v.m_lfReport[slot].lfFaceName, QStringLiteral("宋体"));
        EXPECT_EQ(v.m_lfReport[slot].lfHeight, height);
        const QFont f = dc.QtFont(v.m_lfReport[slot]);
        EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("AR PL UMing CN"));
        dc.SelectFont(v.m_lfReport[slot]);
        EXPECT_NEAR(dc.GetTextExtent(QStringLiteral("多次Ag")).height(), height, 1);
    }
    painter.end();
}
