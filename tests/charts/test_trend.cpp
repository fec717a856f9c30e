// The trend panel: rows, positions, labels, quantities and the window.
#include "chart_fixture.h"

#include "CTChart.h"
#include "ScreenFont.h"
#include "TX_draw.h"

#include <QFontMetrics>

#include <cmath>

using charttest::ChartFixture;

namespace {

// Each test gets a fresh TX_draw panel attached to the fixture's document. Samples are added
// through addSample, and results are read back from the trend chart's first series and its bottom
// axis.
class TrendTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        // Attach runs only after the base SetUp, so whatever the base prepares is in place when
        // the panel is wired to it.
        Attach(trend);
    }
    // Series 0 of the trend chart holds every plotted point. Replot refills it, so a reference
    // taken before a Replot sees the new points.
    const CChartSeries& series() { return trend.m_chartTrend->Series(0); }
    CChartAxis& axis() { return trend.m_chartTrend->GetBottomAxis(); }
    // The mode decides how many result rows the sample gives: TestModeBoth gives an SCI row and
    // then an SCE row, and the single modes give one row each.
    void addSample(const QString& name, int mode, float level)
    {
        // The name is set on the frame before AddColorSample, because the added sample takes its
        // name from there.
        frame.sampleName = name;
        // Both spectra come from the same level, the second 1.5 lower, so only the level varies
        // from call to call.
        doctest::Spectrum a(level, 0.3f), b(level - 1.5f, 0.3f);
        doc.AddColorSample(a.v, b.v, mode, 1700000200);
    }

    TX_draw trend;
};

} // namespace

// Defaults of a panel that has never replotted: quantity 15 carries the DHaze caption, and the
// axis already spans ten positions.
TEST_F(TrendTest, BeforeTheFirstReplot)
{
    EXPECT_EQ(series().Count(), 0);
    EXPECT_DOUBLE_EQ(axis().Minimum(), 0);
    EXPECT_DOUBLE_EQ(axis().Maximum(), 10);
    EXPECT_EQ(trend.m_chartTrend->Model().AnnotationText(), QStringLiteral("DHaze:"));
    EXPECT_EQ(trend.m_nQuantity, 15);
    EXPECT_EQ(trend.m_nSampleCount, 0);
}

TEST_F(TrendTest, MixedTestModesTakePositionsAndLabels)
{
    MakeColorDocument(0);
    addSample(QStringLiteral("A"), TestModeBoth, 43.0f);
    addSample(QStringLiteral("B"), TestModeSci, 47.3f);
    addSample(QStringLiteral("C"), TestModeSce, 38.1f);
    // Quantity 0 is the one captioned DE*ab.
    trend.m_nQuantity = 0;
    trend.Replot();

    // Four rows: two for A, which was measured in both modes, and one each for B and C.
    ASSERT_EQ(series().Count(), 4);
    const char* labels[4] = {"A:SCI", "A:SCE", "B:SCI", "C:SCE"};
    for (int i = 0; i < 4; ++i) {
        const CChartPoint& p = series().Points()[std::size_t(i)];
        // Rows take consecutive x positions 0..3 in the order they were added, with A's SCI row
        // before its SCE row.
        EXPECT_DOUBLE_EQ(p.x, i);
        EXPECT_EQ(p.label, QString::fromLatin1(labels[i]));
        EXPECT_EQ(p.color, RGB(255, 0, 0));
        // DE*ab is rounded to two decimals.
        EXPECT_DOUBLE_EQ(p.value, std::round(p.value * 100) / 100) << i;
    }
    EXPECT_GT(series().Points()[0].value, 0.0);
    EXPECT_EQ(series().ValueFormat(), QStringLiteral("0.00"));
    EXPECT_EQ(trend.m_chartTrend->Model().AnnotationText(), QStringLiteral("DE*ab:"));
    // Four rows fit in the default 0..10 window, so the axis is left as it was.
    EXPECT_DOUBLE_EQ(axis().Minimum(), 0);
    EXPECT_DOUBLE_EQ(axis().Maximum(), 10);
    // Ten rows or fewer: neither button moves the window.
    EXPECT_FALSE(trend.MoveWindowPrev());
    EXPECT_FALSE(trend.MoveWindowNext(doc.CountResultRows()));
}

TEST_F(TrendTest, QuantityDHPlotsEachGeometrysBlock)
{
    MakeColorDocument(0);
    addSample(QStringLiteral("A"), TestModeBoth, 43.0f);
    // Quantity 8 is DH*, captioned DH*.
    trend.m_nQuantity = 8;
    trend.Replot();
    ASSERT_EQ(series().Count(), 2);
    // The expected values are recomputed from the first sample with set 0's degree mode,
    // illuminant and the document's standard.
    const CColor c(*doc.m_listSamples[0], doc.m_nDegreeMode[0], doc.m_nGyType[0], doc.m_pStandardColor);
    EXPECT_FLOAT_EQ(float(series().Points()[0].value), c.m_resSci.m_fDH);
    EXPECT_FLOAT_EQ(float(series().Points()[1].value), c.m_resSce.m_fDH);
    // The two values must differ, or the order check above could pass with SCI and SCE swapped.
    EXPECT_NE(c.m_resSci.m_fDH, c.m_resSce.m_fDH);
    EXPECT_EQ(trend.m_chartTrend->Model().AnnotationText(), QStringLiteral("DH*:"));
}

TEST_F(TrendTest, HazeQuantitiesOnlyForSciRowsUnderAcOrD65)
{
    MakeColorDocument(0);
    addSample(QStringLiteral("A"), TestModeSci, 43.0f);
    addSample(QStringLiteral("B"), TestModeSce, 44.0f);
    addSample(QStringLiteral("C"), TestModeSci, 45.0f);
    doc.m_nGyType[0] = IllD65;
    // Under D65, only the SCI rows A and C give points. Each point keeps the row's own x position,
    // so the slot of the SCE row B stays empty.
    trend.Replot();   // DHaze
    ASSERT_EQ(series().Count(), 2);
    EXPECT_DOUBLE_EQ(series().Points()[0].x, 0);
    EXPECT_DOUBLE_EQ(series().Points()[1].x, 2);   // B keeps its position
    EXPECT_EQ(series().Points()[1].label, QStringLiteral("C"));

    // Under D50 the haze quantity gives no points, yet the row count still covers all three
    // samples.
    doc.m_nGyType[0] = IllD50;
    trend.Replot();
    EXPECT_EQ(series().Count(), 0);
    EXPECT_EQ(trend.m_nSampleCount, 3);
}

// With twelve rows the window shows the last ten: 2..12. Prev steps left one at a time, 2..12 to
// 1..11 to 0..10, and then refuses. Next steps back until the maximum is 12 again.
TEST_F(TrendTest, TwelveRowsWindowWalk)
{
    MakeColorDocument(0);
    for (int k = 0; k < 12; ++k)
        addSample(QStringLiteral("S%1").arg(k), TestModeSci, 40.0f + float(k));
    trend.Replot();
    EXPECT_EQ(trend.m_nSampleCount, 12);
    EXPECT_DOUBLE_EQ(axis().Minimum(), 2);
    EXPECT_DOUBLE_EQ(axis().Maximum(), 12);
    EXPECT_TRUE(trend.MoveWindowPrev());
    EXPECT_TRUE(trend.MoveWindowPrev());
    EXPECT_DOUBLE_EQ(axis().Minimum(), 0);
    EXPECT_DOUBLE_EQ(axis().Maximum(), 10);
    EXPECT_FALSE(trend.MoveWindowPrev());
    EXPECT_DOUBLE_EQ(axis().Minimum(), 0);
    const int rows = doc.CountResultRows();
    EXPECT_TRUE(trend.MoveWindowNext(rows));
    EXPECT_DOUBLE_EQ(axis().Minimum(), 1);
    EXPECT_TRUE(trend.MoveWindowNext(rows));
    EXPECT_DOUBLE_EQ(axis().Maximum(), 12);
    EXPECT_FALSE(trend.MoveWindowNext(rows));
    EXPECT_DOUBLE_EQ(axis().Minimum(), 2);
}

TEST_F(TrendTest, PrintChartTakesItsPageUnrounded)
{
    MakeColorDocument(0);
    for (int k = 0; k < 3; ++k)
        addSample(QStringLiteral("S%1").arg(k), TestModeSci, 40.0f + float(k));
    trend.m_nQuantity = 0;
    // Printing covers rows 0..10. The axis ends at exactly 10 although only three rows exist.
    trend.m_nPrintFirst = 0;
    trend.m_nPrintLast = 10;
    trend.FillPrintChart();
    // A reference, so the same series is read again after the second fill below.
    const CChartSeries& print = trend.m_chartPrint->Series(0);
    EXPECT_DOUBLE_EQ(trend.m_chartPrint->GetBottomAxis().Maximum(), 10);
    ASSERT_GE(print.Count(), 3);
    const CColor c(*doc.m_listSamples[0], doc.m_nDegreeMode[0], doc.m_nGyType[0], doc.m_pStandardColor);
    EXPECT_FLOAT_EQ(float(print.Points()[0].value), c.m_resSci.m_fDEab);
    // The haze quantities give no printed points.
    trend.m_nQuantity = 15;
    trend.FillPrintChart();
    EXPECT_EQ(print.Count(), 0);
    // With no points, the print chart is hidden.
    EXPECT_TRUE(trend.m_chartPrint->isHidden());
}

TEST_F(TrendTest, WithoutADocumentNothingIsPlotted)
{
    // A source that yields no document: both Replot and FillPrintChart must return without
    // plotting, and the axis keeps its default range.
    trend.SetDocumentSource([] { return static_cast<CKestrelDoc*>(nullptr); });
    trend.Replot();
    trend.FillPrintChart();
    EXPECT_EQ(series().Count(), 0);
    EXPECT_DOUBLE_EQ(axis().Maximum(), 10);
}

// The caption stands above the plot, and the value mark of a point at the
// top of the value range (here the first point, under the caption) stays
// below it, inside the plot: the caption is read whole; the value labels on
// the left stand apart on the panel's low plot. The caption's ink is
// what differs between the chart with and without it; the marks are the
// pale yellow boxes.
TEST_F(TrendTest, TheHighestPointsMarkLeavesTheCaptionWhole)
{
    MakeColorDocument(0);
    addSample(QStringLiteral("A"), TestModeSci, 49.0f);
    addSample(QStringLiteral("B"), TestModeSci, 43.0f);
    addSample(QStringLiteral("C"), TestModeSci, 44.0f);
    // Quantity 1 is captioned DL*. A has the highest level.
    trend.m_nQuantity = 1;   // DL*: A's is the highest
    trend.Replot();
    ASSERT_EQ(series().Count(), 3);
    ASSERT_GT(series().Points()[0].value, series().Points()[2].value);
    // The check runs on a wide panel and on a narrower, lower one.
    for (const QSize size : {QSize(1200, 126), QSize(700, 110)}) {
        SCOPED_TRACE(size.width());
        trend.resize(size);
        // The chart is refitted after each resize, so both renders use the layout of that size.
        trend.FitChartToClient();
        const QImage with = charttest::Render(trend);
        // Rendering once more without the caption isolates its pixels. The caption is restored so
        // the next size starts from the same state.
        trend.m_chartTrend->SetAnnotationText(QString());
        const QImage without = charttest::Render(trend);
        trend.m_chartTrend->SetAnnotationText(QStringLiteral("DL*:"));
        QRect caption, marks;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) != without.pixel(x, y))
                    caption |= QRect(x, y, 1, 1);
                // The alpha byte is masked off, so only the colour decides what counts as a mark.
                if ((without.pixel(x, y) & 0xFFFFFF) == 0xFFFFE1)
                    marks |= QRect(x, y, 1, 1);
            }
        ASSERT_TRUE(caption.isValid()) << "no caption drawn";
        ASSERT_TRUE(marks.isValid()) << "no marks drawn";
        EXPECT_TRUE(trend.rect().contains(caption));
        // One pixel of room around the caption's ink.
        EXPECT_FALSE(caption.adjusted(-1, -1, 1, 1).intersects(marks))
            << "a mark at " << marks.top() << " covers the caption at " << caption.left() << ',' << caption.top()
            << ".." << caption.bottom();
        // The value labels left of the plot, each a line of its own: no run
        // of inked rows there is taller than one line.
        const int line = QFontMetrics(ScreenFont(QString(), 11)).height();
        // A text line plus 6 pixels at the bottom are left out of the scan.
        const int plotBottom = size.height() - 1 - (line + 6);
        int run = 0, tallest = 0;
        // The scan runs from two rows under the caption to half a line above that bottom, over the
        // columns more than 3 pixels left of the caption.
        for (int y = caption.bottom() + 2; y < plotBottom - line / 2; ++y) {
            bool inked = false;
            for (int x = 0; x < caption.left() - 3 && !inked; ++x)
                inked = qGray(without.pixel(x, y)) < 128;
            // A run counts consecutive rows with at least one dark pixel (gray under 128). A run
            // taller than one line means two labels touch.
            run = inked ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
        EXPECT_LE(tallest, line) << "value labels run into each other";
    }
}
