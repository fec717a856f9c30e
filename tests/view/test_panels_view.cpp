// The chart panels in the view: creation and layout, the haze-only
// instruments, the trend controls and the L*a*b* difference window.
#include "view_fixture.h"

#include "CCOLOR_MAP.h"
#include "CLabPic.h"
#include "CMySpecPic.h"
#include "CSCTdlg.h"
#include "CTChart.h"
#include "Ccolor_simulation.h"
#include "TX_draw.h"

#include <QApplication>
#include <QComboBox>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>

namespace {

using viewtest::ViewFixture;

class Panels : public ViewFixture
{
protected:
    CKestrelView& Created(int w, int h)
    {
        View().resize(w, h);
        View().OnTimer(CKestrelView::IDT_VIEW_CREATE_PANELS);
        return View();
    }
    const CChartSeries& trendSeries() { return View().m_pTrendPanel->m_chartTrend->Series(0); }
};

TEST_F(Panels, NoPanelsBeforeTimerOne)
{
    MakeDocument(0, {0});
    EXPECT_EQ(View().m_pLabPanel, nullptr);
    EXPECT_EQ(View().m_pTrendPanel, nullptr);
    View().RefreshDisplays();   // the lists only
    View().ShowColourPanels(false);
    View().OnClickedPrev();
    View().OnClickedNext();
    View().OnSelchangeTrendQuantity();
    SUCCEED();
}

// Records that came before the panels (a file opened at once, with its
// refresh) are in the trend the moment it exists: it is not left empty
// until the next refresh.
TEST_F(Panels, TheTrendShowsTheRowsThatCameBeforeIt)
{
    MakeDocument(0, {0, 0});
    View().RebuildResultList();
    View().RefreshDisplays();   // no panels yet: the lists only
    CKestrelView& v = Created(1400, 900);
    EXPECT_EQ(v.m_pTrendPanel->m_nSampleCount, 2);
    EXPECT_EQ(trendSeries().Count(), 2);
    EXPECT_EQ(v.m_pTrendPanel->m_chartTrend->Model().AnnotationText(), QStringLiteral("DHaze:"));
}

TEST_F(Panels, LayoutAtNarrowAndWideClients)
{
    struct Case { int w, h; } cases[] = {{1024, 700}, {1920, 1000}};
    for (const Case& c : cases) {
        view.reset();
        CKestrelView& v = Created(c.w, c.h);
        const int W = std::max(c.w, 1276);
        EXPECT_EQ(v.m_pLabPanel->geometry(), QRect(0, 0, 270, 210));
        EXPECT_EQ(v.m_pChromaPanel->geometry(), QRect(270, 0, 250, 210));
        EXPECT_EQ(v.m_pSpectrumPanel->geometry(), QRect(520, 0, 300, 210));
        EXPECT_EQ(v.m_pPatchPanel->geometry(), QRect(820, 160, W - 820, 50));
        const int trendHeight = v.m_pTrendPanel->height();
        const QRect list = v.m_listResult->geometry();
        EXPECT_EQ(list, QRect(0, 210, W, c.h - 210 - trendHeight));
        // The combo's column: 60 pixels or as wide as its longest item needs.
        const int cw = v.m_comboTrendQuantity->width();
        EXPECT_GE(cw, 60);
        EXPECT_EQ(v.m_comboTrendQuantity->x(), W - 6 - cw);
        EXPECT_EQ(v.m_btnPrev->geometry(), QRect(W - 6 - cw, v.m_comboTrendQuantity->geometry().bottom() + 5, cw, 40));
        EXPECT_EQ(v.m_pTrendPanel->geometry(), QRect(0, 210 + list.height(), W - 10 - cw, trendHeight));
        // The trend chart fills its panel.
        EXPECT_EQ(v.m_pTrendPanel->m_chartTrend->geometry(), QRect(QPoint(0, 0), v.m_pTrendPanel->size()));
        for (QWidget* p : std::initializer_list<QWidget*>{v.m_pLabPanel, v.m_pChromaPanel, v.m_pSpectrumPanel,
                                                          v.m_pPatchPanel, v.m_pTrendPanel})
            EXPECT_TRUE(p->isVisible());
    }
}

TEST_F(Panels, HazeOnlyInstrumentsHideTheColourPanels)
{
    doc.m_nModelCode = 1283;
    MakeDocument(0, {0, 0});
    CKestrelView& v = Created(1400, 900);
    EXPECT_TRUE(v.m_pLabPanel->isHidden());
    EXPECT_TRUE(v.m_pChromaPanel->isHidden());
    EXPECT_TRUE(v.m_pSpectrumPanel->isHidden());
    EXPECT_TRUE(v.m_pPatchPanel->isVisible());
    EXPECT_EQ(v.m_listResult->geometry().top(), 210);   // the list does not move up
    // The refresh replots the trend, the one chart shown, and follows the
    // samples: one more, and none after they are gone.
    v.RefreshDisplays();
    EXPECT_EQ(v.m_pTrendPanel->m_nSampleCount, 2);
    EXPECT_EQ(trendSeries().Count(), 2);
    doc.AddHazeSample(10.0f, 90.0f, 1700000500);
    v.RefreshDisplays();
    EXPECT_EQ(trendSeries().Count(), 3);
    doc.DeleteAllSamples();
    v.RefreshDisplays();
    EXPECT_EQ(trendSeries().Count(), 0);
    // The frame's device information shows them again for another type.
    v.ShowColourPanels(true);
    EXPECT_TRUE(v.m_pLabPanel->isVisible());
}

// Every item of the trend combo shows whole in its field ("DHaze", not "DHaz").
TEST_F(Panels, TrendComboShowsItsLongestItemWhole)
{
    MakeDocument(0, {0});
    CKestrelView& v = Created(1400, 900);
    QComboBox& combo = *v.m_comboTrendQuantity;
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.rect = QRect(QPoint(0, 0), combo.size());
    option.editable = false;
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, &combo);
    const QFontMetrics fm(combo.font());
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_LE(fm.horizontalAdvance(combo.itemText(i)), field.width()) << qPrintable(combo.itemText(i));
}

TEST_F(Panels, TrendQuantityAndButtons)
{
    MakeDocument(0, std::vector<int>(12, 0));
    CKestrelView& v = Created(1400, 900);
    v.RefreshDisplays();
    TX_draw& t = *v.m_pTrendPanel;
    EXPECT_EQ(t.m_nQuantity, 15);
    EXPECT_EQ(t.m_nWindowFirst, 2);
    // Choosing "DE*ab" replots at once.
    v.m_comboTrendQuantity->setCurrentIndex(0);
    emit v.m_comboTrendQuantity->activated(0);
    EXPECT_EQ(t.m_nQuantity, 0);
    EXPECT_EQ(t.m_chartTrend->Model().AnnotationText(), QStringLiteral("DE*ab:"));
    EXPECT_EQ(trendSeries().Count(), 12);
    // Next at the end changes nothing; previous walks to the start and stops.
    v.m_btnNext->click();
    EXPECT_EQ(t.m_nWindowLast, 12);
    v.m_btnPrev->click();
    v.m_btnPrev->click();
    v.m_btnPrev->click();
    EXPECT_EQ(t.m_nWindowFirst, 0);
    EXPECT_DOUBLE_EQ(t.m_chartTrend->GetBottomAxis().Minimum(), 0);
    v.m_btnNext->click();
    EXPECT_EQ(t.m_nWindowFirst, 1);
}

TEST_F(Panels, RefreshReplotsAndRepaintsThePanels)
{
    MakeDocument(0, {0, 2});
    CKestrelView& v = Created(1400, 900);
    v.m_comboTrendQuantity->setCurrentIndex(1);
    emit v.m_comboTrendQuantity->activated(1);
    EXPECT_EQ(trendSeries().Count(), 3);
    viewtest::Spectrum a(50.0f), b(49.0f);
    doc.AddColorSample(a.v, b.v, 0, 1700000500);
    v.AppendLatestSampleRows();
    v.RefreshDisplays();
    EXPECT_EQ(trendSeries().Count(), 4);
    EXPECT_EQ(v.m_pTrendPanel->m_nSampleCount, 4);
}

struct PaintSpy : QObject
{
    QRegion region;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

TEST_F(Panels, DifferenceWindowOpensOnceAndFollowsTheView)
{
    MakeDocument(0, {0});
    CKestrelView& v = Created(1400, 900);
    EXPECT_EQ(v.m_pLabPic, nullptr);
    v.ShowLabChart();
    ASSERT_NE(v.m_pLabPic, nullptr);
    EXPECT_EQ(v.m_bLabPicShown, 1);
    EXPECT_EQ(v.m_pLabPic->size(), QSize(1000, 780));
    EXPECT_TRUE(v.m_pLabPic->isVisible());
    CLabPic* first = v.m_pLabPic;
    v.ShowLabChart();
    EXPECT_EQ(v.m_pLabPic, first);
    QApplication::processEvents();
    QApplication::processEvents();

    // The view's refresh and a click on a row repaint the plot area only.
    PaintSpy spy;
    first->installEventFilter(&spy);
    v.RefreshDisplays();
    QApplication::processEvents();
    EXPECT_EQ(spy.region.boundingRect(), CLabPic::PlotRect().intersected(first->rect()));
    v.RebuildResultList();
    v.m_pLabPic->m_strLightSource = QStringLiteral("before");
    v.OnClickResultList(1);
    EXPECT_EQ(first->m_strLightSource, v.ResultCellText(1, 2));
    EXPECT_FALSE(first->m_strLightSource.isEmpty());

    // Closing clears the flag; the next call opens a new window.
    first->OnCancel();
    EXPECT_EQ(v.m_bLabPicShown, 0);
    EXPECT_TRUE(first->isHidden());
    v.ShowLabChart();
    EXPECT_NE(v.m_pLabPic, nullptr);
    EXPECT_EQ(v.m_bLabPicShown, 1);
}

} // namespace
