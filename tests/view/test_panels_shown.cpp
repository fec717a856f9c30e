// The chart panels as the window system shows them: the view is a shown
// window, a change reaches the panels through RefreshDisplays and the event
// loop, and what the window holds afterwards is read back from the screen
// (the platform's backing store), not painted again by the test.
#include "view_fixture.h"

#include "CCOLOR_MAP.h"
#include "CLabPic.h"
#include "CMySpecPic.h"
#include "CSCTdlg.h"
#include "CTChart.h"
#include "Ccolor_simulation.h"
#include "Color.h"
#include "TX_draw.h"

#include <QApplication>
#include <QComboBox>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

namespace {

using viewtest::Spectrum;
using viewtest::ViewFixture;

// Counts the paint events a widget receives.
struct PaintCounter : QObject
{
    int paints = 0;
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u);
    return n;
}

class ShownPanels : public ViewFixture
{
protected:
    // The view as a shown window with its panels laid out, every pending
    // paint done.
    CKestrelView& Shown()
    {
        CKestrelView& v = View();
        v.resize(1400, 900);
        v.OnTimer(CKestrelView::IDT_VIEW_CREATE_PANELS);
        v.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&v));
        settle();
        return v;
    }

    // The frame's refresh after a change of the document, then the event
    // loop until nothing is pending.
    void Refresh()
    {
        View().RebuildResultList();
        View().RefreshDisplays();
        settle();
    }

    // What the screen shows of a widget of the view's window.
    QImage OnScreen(QWidget* w, QRect r = {}) const
    {
        if (r.isNull())
            r = w->rect();
        const QPoint at = w->mapTo(view.get(), r.topLeft());
        return QGuiApplication::primaryScreen()
            ->grabWindow(view->winId(), at.x(), at.y(), r.width(), r.height())
            .toImage();
    }

    void MeasureStandard() { doc.SetColorStandard(Spectrum(40.0f, 0.5f).v, Spectrum(38.0f, 0.5f).v, 0, 1700000000); }
    void MeasureSample(float level)
    {
        doc.AddColorSample(Spectrum(level, -0.5f).v, Spectrum(level - 2, -0.5f).v, 0, 1700000100);
    }

private:
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

// The spectral panel is wholly covered by its chart: the refresh must refill
// the chart and reach it, F5 showing the blue "Target" curve, F6 also the red
// "Sample" curve.
TEST_F(ShownPanels, SpectralCurvesFollowEachMeasurement)
{
    CKestrelView& v = Shown();
    CMySpecPic& panel = *v.m_pSpectrumPanel;
    CTChart& chart = *panel.m_chartSpectrum;
    PaintCounter chartPaints(&chart);
    // The plot, left of the legend (whose colour boxes would count).
    const QRect plot(0, 0, panel.width() * 3 / 5, panel.height());
    const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
    EXPECT_LT(CountColour(OnScreen(&panel, plot), blue), 20);

    MeasureStandard();
    Refresh();
    EXPECT_GT(chartPaints.paints, 0);
    EXPECT_EQ(chart.Series(0).Count(), 31);
    EXPECT_EQ(chart.Series(1).Count(), 0);
    EXPECT_GT(CountColour(OnScreen(&panel, plot), blue), 100);
    EXPECT_LT(CountColour(OnScreen(&panel, plot), red), 20);

    chartPaints.paints = 0;
    MeasureSample(70.0f);
    Refresh();
    EXPECT_GT(chartPaints.paints, 0);
    EXPECT_EQ(chart.Series(1).Count(), 31);
    const QImage after = OnScreen(&panel, plot);
    EXPECT_GT(CountColour(after, blue), 100);
    EXPECT_GT(CountColour(after, red), 100);
    // The value axis follows the largest value (the sample's 68 % at 400 nm).
    EXPECT_NEAR(chart.GetLeftAxis().Maximum(), 68 * 1.1, 1e-4);
}

// The L*a*b* panel: the red SCI square moves to the sample's difference.
TEST_F(ShownPanels, ColourSpaceShowsTheSamplesDifference)
{
    CKestrelView& v = Shown();
    CSCTdlg& panel = *v.m_pLabPanel;
    MeasureStandard();
    Refresh();
    PaintCounter paints(&panel);
    MeasureSample(48.0f);
    Refresh();
    EXPECT_GT(paints.paints, 0);
    const CColor& c = *doc.m_pCurrentColor;
    ASSERT_NE(c.GetStandard(), nullptr);
    ASSERT_GT(std::fabs(c.m_resSci.m_fDa) + std::fabs(c.m_resSci.m_fDb), 0.5f);
    // Where the square of that difference lies at the scale the paint chose.
    const int S = panel.m_nSize;
    const int px = panel.m_nLeft + S / 2 + int(float(S) * c.m_resSci.m_fDa / float(2 * panel.m_nScale));
    const int py = panel.m_nTop + S / 2 - int(float(S) * c.m_resSci.m_fDb / float(2 * panel.m_nScale));
    const QImage square = OnScreen(&panel, QRect(px - 3, py - 3, 2, 2));
    EXPECT_EQ(CountColour(square, qRgb(255, 0, 0)), 4);
}

// The chromaticity diagram: the sample's mark and name appear beside the
// standard's.
TEST_F(ShownPanels, ChromaticityLabelsTheSample)
{
    CKestrelView& v = Shown();
    CCOLOR_MAP& panel = *v.m_pChromaPanel;
    MeasureStandard();
    Refresh();
    // The marks' names are written in blue, a line each, at the top right
    // of the diagram: the standard's alone, then also the sample's ("S1-I").
    const QRect names(0, 0, panel.width(), 60);
    const QRgb blue = qRgb(0, 0, 255);
    const QImage before = OnScreen(&panel, names);
    PaintCounter paints(&panel);
    frame.sampleName = QStringLiteral("S1");
    MeasureSample(48.0f);
    Refresh();
    EXPECT_GT(paints.paints, 0);
    const QImage after = OnScreen(&panel, names);
    EXPECT_GT(CountColour(before, blue), 10);
    EXPECT_GT(CountColour(after, blue), CountColour(before, blue) + 10);
}

// The patch panel: the sample's patch takes the sample's display colour.
TEST_F(ShownPanels, PatchTakesTheSamplesColour)
{
    CKestrelView& v = Shown();
    Ccolor_simulation& panel = *v.m_pPatchPanel;
    MeasureStandard();
    Refresh();
    PaintCounter paints(&panel);
    MeasureSample(20.0f);
    Refresh();
    EXPECT_GT(paints.paints, 0);
    const uint8_t* rgb = doc.m_pCurrentColor->Result(0).m_byRgb;
    const int q = panel.width() / 4;
    const QImage patch = OnScreen(&panel, QRect(q + q / 2, 30, 1, 1));
    EXPECT_EQ(patch.pixel(0, 0) | 0xFF000000u, qRgb(rgb[0], rgb[1], rgb[2]));
    // The standard's patch keeps its own colour.
    const uint8_t* srgb = doc.m_pCurrentColor->GetStandard()->Result(0).m_byRgb;
    EXPECT_EQ(OnScreen(&panel, QRect(q / 2, 30, 1, 1)).pixel(0, 0) | 0xFF000000u,
              qRgb(srgb[0], srgb[1], srgb[2]));
}

// The trend panel: every new sample adds its value mark on the screen.
TEST_F(ShownPanels, TrendMarksEachSample)
{
    CKestrelView& v = Shown();
    TX_draw& panel = *v.m_pTrendPanel;
    v.m_comboTrendQuantity->setCurrentIndex(0);   // DE*ab
    emit v.m_comboTrendQuantity->activated(0);
    MeasureStandard();
    Refresh();
    PaintCounter paints(panel.m_chartTrend);
    const QRgb markFill = qRgb(255, 255, 225);
    const int before = CountColour(OnScreen(&panel), markFill);
    for (float level : {45.0f, 50.0f, 55.0f}) {
        MeasureSample(level);
        Refresh();
    }
    EXPECT_GT(paints.paints, 0);
    EXPECT_EQ(panel.m_chartTrend->Series(0).Count(), 3);
    const int after = CountColour(OnScreen(&panel), markFill);
    EXPECT_GT(after, before + 3 * 50);
}

// The L*a*b* difference window, a window of its own: the refresh repaints
// its plot, which takes the range of the new compared colour.
TEST_F(ShownPanels, DifferenceWindowTakesTheNewRange)
{
    CKestrelView& v = Shown();
    MeasureStandard();
    MeasureSample(48.0f);
    Refresh();
    v.ShowLabChart();
    ASSERT_NE(v.m_pLabPic, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.m_pLabPic));
    QApplication::processEvents();
    const float first = v.m_pLabPic->m_fRange;
    PaintCounter paints(v.m_pLabPic);
    MeasureSample(20.0f);
    Refresh();
    EXPECT_GT(paints.paints, 0);
    EXPECT_GT(v.m_pLabPic->m_fRange, first);
}

} // namespace
