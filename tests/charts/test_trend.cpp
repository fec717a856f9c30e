// The trend panel: rows, positions, labels, quantities and the window.
#include "chart_fixture.h"

#include "CTChart.h"
#include "TX_draw.h"

#include <cmath>

using charttest::ChartFixture;

namespace {

class TrendTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        Attach(trend);
    }
    const CChartSeries& series() { return trend.m_chartTrend->Series(0); }
    CChartAxis& axis() { return trend.m_chartTrend->GetBottomAxis(); }
    void addSample(const QString& name, int mode, float level)
    {
        frame.sampleName = name;
        doctest::Spectrum a(level, 0.3f), b(level - 1.5f, 0.3f);
        doc.AddColorSample(a.v, b.v, mode, 1700000200);
    }

    TX_draw trend;
};

} // namespace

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
    trend.m_nQuantity = 0;
    trend.Replot();

    ASSERT_EQ(series().Count(), 4);
    const char* labels[4] = {"A:SCI", "A:SCE", "B:SCI", "C:SCE"};
    for (int i = 0; i < 4; ++i) {
        const CChartPoint& p = series().Points()[std::size_t(i)];
        EXPECT_DOUBLE_EQ(p.x, i);
        EXPECT_EQ(p.label, QString::fromLatin1(labels[i]));
        EXPECT_EQ(p.color, RGB(255, 0, 0));
        // DE*ab is rounded to two decimals.
        EXPECT_DOUBLE_EQ(p.value, std::round(p.value * 100) / 100) << i;
    }
    EXPECT_GT(series().Points()[0].value, 0.0);
    EXPECT_EQ(series().ValueFormat(), QStringLiteral("0.00"));
    EXPECT_EQ(trend.m_chartTrend->Model().AnnotationText(), QStringLiteral("DE*ab:"));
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
    trend.m_nQuantity = 8;
    trend.Replot();
    ASSERT_EQ(series().Count(), 2);
    const CColor c(*doc.m_listSamples[0], doc.m_nDegreeMode[0], doc.m_nGyType[0], doc.m_pStandardColor);
    EXPECT_FLOAT_EQ(float(series().Points()[0].value), c.m_resSci.m_fDH);
    EXPECT_FLOAT_EQ(float(series().Points()[1].value), c.m_resSce.m_fDH);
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
    trend.Replot();   // DHaze
    ASSERT_EQ(series().Count(), 2);
    EXPECT_DOUBLE_EQ(series().Points()[0].x, 0);
    EXPECT_DOUBLE_EQ(series().Points()[1].x, 2);   // B keeps its position
    EXPECT_EQ(series().Points()[1].label, QStringLiteral("C"));

    doc.m_nGyType[0] = IllD50;
    trend.Replot();
    EXPECT_EQ(series().Count(), 0);
    EXPECT_EQ(trend.m_nSampleCount, 3);
}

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
    trend.m_nPrintFirst = 0;
    trend.m_nPrintLast = 10;
    trend.FillPrintChart();
    const CChartSeries& print = trend.m_chartPrint->Series(0);
    EXPECT_DOUBLE_EQ(trend.m_chartPrint->GetBottomAxis().Maximum(), 10);
    ASSERT_GE(print.Count(), 3);
    const CColor c(*doc.m_listSamples[0], doc.m_nDegreeMode[0], doc.m_nGyType[0], doc.m_pStandardColor);
    EXPECT_FLOAT_EQ(float(print.Points()[0].value), c.m_resSci.m_fDEab);
    // The haze quantities give no printed points.
    trend.m_nQuantity = 15;
    trend.FillPrintChart();
    EXPECT_EQ(print.Count(), 0);
    EXPECT_TRUE(trend.m_chartPrint->isHidden());
}

TEST_F(TrendTest, WithoutADocumentNothingIsPlotted)
{
    trend.SetDocumentSource([] { return static_cast<CKestrelDoc*>(nullptr); });
    trend.Replot();
    trend.FillPrintChart();
    EXPECT_EQ(series().Count(), 0);
    EXPECT_DOUBLE_EQ(axis().Maximum(), 10);
}
