// The L*a*b* difference window, and every panel painting values that are
// not numbers or far out of range.
#include "chart_fixture.h"

#include "CC_spectrum.h"
#include "CCOLOR_MAP.h"
#include "CLabPic.h"
#include "CMySpecPic.h"
#include "CSCTdlg.h"
#include "CTChart.h"
#include "Ccolor_simulation.h"
#include "TX_draw.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QRadioButton>
#include <limits>

using charttest::At;
using charttest::ChartFixture;
using charttest::MakeCurrent;
using charttest::Render;

namespace {

class LabPicTest : public ChartFixture
{
protected:
    // A compared colour of the given differences against a standard.
    CColor* compared(int mode, float da, float db)
    {
        CColor* c = MakeCurrent(doc, mode, da, db, da, db, 60.0f, 60.0f);
        // The standard's test mode decides which of its geometry texts are filled: in mode 0 it
        // shows SCI-L* but leaves SCE-L* bare.
        standard.m_nTestMode = mode;
        standard.m_resSci.m_fL = 50;
        c->m_pStandard = &standard;
        return c;
    }
    std::unique_ptr<CLabPic> open()
    {
        auto w = std::make_unique<CLabPic>(nullptr, [this] { return &doc; });
        // At this size the plot's centre is at (360, 360), the point the pixel checks below use.
        w->resize(1000, 780);
        return w;
    }
    CColor standard;
};

// Records the regions of the paint events a widget receives.
struct PaintSpy : QObject
{
    QRegion region;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        // Returning false lets every event, paints included, still reach the widget; the spy only
        // accumulates.
        return false;
    }
};

} // namespace

TEST_F(LabPicTest, RangeAndScaleOfTheComparedColour)
{
    compared(0, 2.0f, -1.0f);
    auto w = open();
    const QImage img = Render(*w);
    // Range is 1.2 times the largest |Da| or |Db|: 1.2 × 2.0 = 2.4. The scale 133.33 equals 320 /
    // 2.4, so Da 2 lands about 267 px right of the centre and Db -1 about 133 px below it. Each
    // tick is a fifth of the range: 0.48, 0.96, and so on.
    EXPECT_FLOAT_EQ(w->m_fRange, 2.4f);
    EXPECT_NEAR(w->m_fPixelsPerUnit, 133.33, 0.01);
    const char* ticks[4] = {"0.48", "0.96", "1.44", "1.92"};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(w->TickValueText(j), QString::fromLatin1(ticks[j]));
    // Green circle about 267 right of and 133 below the centre (360, 360);
    // the standard's red circle at the centre.
    EXPECT_EQ(At(img, 626, 493), qRgb(0, 255, 0));
    EXPECT_EQ(At(img, 360, 360), qRgb(255, 0, 0));
    EXPECT_TRUE(w->m_radioCurrent->isChecked());
}

TEST_F(LabPicTest, AllSamplesSetTheRange)
{
    MakeColorDocument(4);
    auto w = open();
    Render(*w);
    // The range from the current colour alone, kept to compare with the all-samples range.
    const float current = w->m_fRange;
    w->m_radioAll->setChecked(true);
    Render(*w);
    float m = 0;
    for (const CSourceColor* rec : doc.m_listSamples) {
        // Each record is rebuilt with the document's degree, illuminant and standard. Only the
        // geometries its test mode measures count: mode 2 counts both, while modes 0 and 1 count
        // only the matching g.
        const CColor c(*rec, doc.m_nDegreeMode[0], doc.m_nGyType[0], doc.m_pStandardColor);
        for (int g = 0; g < 2; ++g)
            if (c.m_nTestMode == 2 || c.m_nTestMode == g)
                m = std::max({m, std::fabs(c.Result(g).m_fDa), std::fabs(c.Result(g).m_fDb)});
    }
    EXPECT_FLOAT_EQ(w->m_fRange, 1.2f * m);
    EXPECT_GE(w->m_fRange, current);
}

TEST_F(LabPicTest, RangeZeroPutsEveryMarkAtTheCentre)
{
    // A zero range must give a zero scale rather than a division, so every mark collapses onto the
    // centre.
    MakeCurrent(doc, 2, 0, 0);   // the standard itself: no standard of its own
    auto w = open();
    const QImage img = Render(*w);
    EXPECT_EQ(w->m_fRange, 0.0f);
    EXPECT_EQ(w->m_fPixelsPerUnit, 0.0f);
    EXPECT_EQ(At(img, 360, 360), qRgb(255, 0, 0));
    // The standard group shows the colour, the sample group bare labels.
    EXPECT_EQ(w->Static(1145)->text(), QStringLiteral("SCI-L*:50.00"));
    EXPECT_EQ(w->Static(1153)->text(), QStringLiteral("SCE-L*:50.00"));
    EXPECT_EQ(w->Static(1166)->text(), QStringLiteral("SCI-DL*:"));
    EXPECT_EQ(w->Static(1148)->text(), QStringLiteral("  SCI-L*:"));
}

TEST_F(LabPicTest, ValueTextsFollowTheComparedTestMode)
{
    CColor* c = compared(0, 2.0f, -1.0f);
    c->m_resSci.m_fDL = 10.0f;
    // Picks D65, which the illuminant text shows after the resource caption as "D65/10°".
    doc.m_nGyType[0] = IllD65;
    auto w = open();
    Render(*w);
    EXPECT_EQ(w->Static(1145)->text(), QStringLiteral("SCI-L*:50.00"));   // the standard
    EXPECT_EQ(w->Static(1153)->text(), QStringLiteral("SCE-L*:"));
    EXPECT_EQ(w->Static(1148)->text(), QStringLiteral("  SCI-L*:60.00"));
    EXPECT_EQ(w->Static(1167)->text(), QStringLiteral("SCI-Da*:2.00"));
    EXPECT_EQ(w->Static(1168)->text(), QStringLiteral("SCI-Db*:-1.00"));
    EXPECT_EQ(w->Static(1166)->text(), QStringLiteral("SCI-DL*:10.00"));
    EXPECT_EQ(w->Static(1169)->text(), QStringLiteral("SCE-DL*:"));
    EXPECT_EQ(w->Static(1159)->text(), LoadResString(61448) + QStringLiteral(":D65/10°"));
}

TEST_F(LabPicTest, RadiosRepaintOnlyThePlot)
{
    compared(0, 2.0f, -1.0f);
    auto w = open();
    w->show();
    // Two passes let the paints pending from show() finish before the spy is installed; otherwise
    // a full-window paint would widen the recorded region.
    QApplication::processEvents();
    QApplication::processEvents();
    PaintSpy spy;
    w->installEventFilter(&spy);
    w->m_radioAll->click();
    QApplication::processEvents();
    ASSERT_GT(spy.paints, 0);
    EXPECT_EQ(spy.region.boundingRect(), CLabPic::PlotRect().intersected(w->rect()));
    // Cleared so the next check sees only the second click's repaint.
    spy.region = QRegion();
    w->m_radioCurrent->click();
    QApplication::processEvents();
    EXPECT_EQ(spy.region.boundingRect(), CLabPic::PlotRect().intersected(w->rect()));

    bool cancelled = false;
    w->m_onCancel = [&] { cancelled = true; };
    // OnCancel runs the m_onCancel callback and hides the window.
    w->OnCancel();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(w->isHidden());
}

// With no current colour, the labels keep whatever text they had and the plot draws only its grey
// axes.
TEST_F(LabPicTest, WithoutAComparedColourTextsStay)
{
    auto w = open();
    w->Static(1145)->setText(QStringLiteral("kept"));
    const QImage img = Render(*w);
    EXPECT_EQ(w->Static(1145)->text(), QStringLiteral("kept"));
    EXPECT_EQ(At(img, 360, 360), qRgb(100, 100, 100));   // axes cross
}

// Every panel paints a record whose values are not numbers or huge.
TEST_F(LabPicTest, PanelsPaintNaNAndHugeValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, 1e30f, -1e30f, std::numeric_limits<float>::infinity()}) {
        // Mode 2 makes every panel draw both geometries with the bad value.
        CColor* c = compared(2, bad, bad);
        for (int g = 0; g < 2; ++g) {
            CColorResult& r = c->Result(g);
            r.m_fL = r.m_fx = r.m_fy = r.m_fDEab = r.m_fDL = bad;
        }
        for (int i = 0; i < 43; ++i)
            c->m_fSci[i] = c->m_fSce[i] = bad;
        // A maximum reflectance far above any plotted scale.
        c->m_fMaxReflectance = 2000000000;
        CSCTdlg a;
        Attach(a);
        a.resize(270, 210);
        Render(a);
        CCOLOR_MAP b;
        Attach(b);
        b.resize(250, 210);
        Render(b);
        CMySpecPic s;
        Attach(s);
        s.resize(300, 210);
        // OnPaint is called directly to fill the chart's series before the widget is rendered.
        s.OnPaint();
        Render(s);
        Ccolor_simulation p;
        Attach(p);
        p.resize(456, 50);
        Render(p);
        CC_spectrum o;
        Attach(o);
        o.resize(374, 228);
        Render(o);
        // A move inside the plot converts the position into a read-out, even with the bad scale.
        o.OnMouseMove(QPoint(120, 100));
        auto w = open();
        Render(*w);
        w->m_radioAll->setChecked(true);
        Render(*w);
    }
    // The trend chart with a sample whose spectrum is out of range.
    MakeColorDocument(0);
    doctest::Spectrum huge(1e30f);
    doc.AddColorSample(huge.v, huge.v, TestModeBoth, 1700000300);
    TX_draw t;
    Attach(t);
    t.resize(800, 120);
    t.FitChartToClient();
    // Each of quantities 0 to 16 is replotted over the sample whose spectrum is 1e30.
    for (int q = 0; q < 17; ++q) {
        t.m_nQuantity = q;
        t.Replot();
        Render(t);
    }
    // Only finishing every paint without failing is checked.
    SUCCEED();
}
