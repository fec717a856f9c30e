// Screenshots for docs/, run on demand under a display:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb ORVELA_SCREENSHOTS=$PWD/docs
//     build/bin/test_view --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
#include "view_fixture.h"

#include "CLabPic.h"

#include <QApplication>
#include <QComboBox>
#include <QPixmap>

namespace {

class Screenshot : public viewtest::ViewFixture
{
};

TEST_F(Screenshot, DISABLED_LabDifferenceWindow)
{
    const QString dir = qEnvironmentVariable("ORVELA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "ORVELA_SCREENSHOTS names no folder";
    doc.m_nGyType[0] = IllD65;
    std::vector<int> modes;
    for (int k = 0; k < 20; ++k)
        modes.push_back(k % 5 == 4 ? TestModeBoth : TestModeSci);
    MakeDocument(TestModeBoth, modes);
    CKestrelView& v = View();
    v.resize(1400, 860);
    v.OnTimer(CKestrelView::IDT_VIEW_CREATE_PANELS);
    v.RebuildResultList();
    v.m_comboTrendQuantity->setCurrentIndex(0);
    emit v.m_comboTrendQuantity->activated(0);
    v.RefreshDisplays();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The main window itself is taken from the display server (tests/e2e).
    v.ShowLabChart();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(v.m_pLabPic->grab().save(dir + QStringLiteral("/lab-difference-window.png")));
}

} // namespace
