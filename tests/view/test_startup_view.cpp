// The view in the running program: its timers after start-up, the
// reference colours they load and the frame's New.

#include "../app/test_frame_support.h"

#include "KestrelApp.h"
#include "KestrelView.h"
#include "SourceColor.h"

#include <QTest>

using namespace frametest;

namespace {

// Runs the whole program (app, main frame and a view made by the factory below) so the view's
// start-up timers fire as they do in use.
class ViewStartup : public ProgramFolderTest {};

TEST_F(ViewStartup, ReferenceColoursLoadOnceAndOutliveNew)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    // The strsetbel section names two parameter columns, so "CP" lands in column 4 after the fixed
    // columns, as checked below.
    ASSERT_TRUE(WriteAll(path(QStringLiteral("setup.ini")),
                         "[strsetbel]\r\nncount=2\r\n0=CP\r\n1=L*\r\n"));
    CKestrelView* view = nullptr;
    {
        CKestrelApp app(FrameTimings{1, 1});
        // The factory stores the view it builds so the test can reach it; the same object fills
        // both parts of ViewParts.
        app.SetViewFactory([&app, &view](QWidget* parent) {
            view = new CKestrelView(app.Document(), parent, ViewTimings{2, 3});
            return CKestrelApp::ViewParts{view, view};
        });
        ASSERT_TRUE(app.InitInstance({}));
        CKestrelDoc& doc = *app.Document();
        // Right after InitInstance nothing is loaded: the reference colours arrive later from the
        // view's timer, hence the wait below.
        EXPECT_EQ(doc.RefColorCount(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc.RefColorCount() > 0 && view->isVisible()
                                                 && app.MainFrame()->m_pView == view; }));
        const int loaded = doc.RefColorCount();
        const QString firstName = doc.m_arrRefColors[0].m_strName;
        ASSERT_FALSE(firstName.isEmpty());

        // Only indices 4 to kSpectrumPoints-1 are set (index 4 gets 34.0); the slots before them
        // stay zero.
        float spectrum[kSpectrumSlots] = {};
        for (int i = 4; i < kSpectrumPoints; ++i)
            spectrum[i] = 30.0f + float(i);
        doc.SetColorStandard(spectrum, spectrum, TestModeSci, 1700000000);
        view->RebuildResultList();
        ASSERT_EQ(view->ResultColumnCaption(4), QStringLiteral("CP"));
        const QString cp = view->ResultCellText(0, 4);
        EXPECT_FALSE(cp.isEmpty());

        // New keeps the colours; the timer does not load them again.
        doc.m_arrRefColors[0].m_strName = QStringLiteral("kept");
        prompts.QueueAnswer(IDNO);   // do not save the changes
        app.MainFrame()->OnNew();
        // Firing the load timer by hand after New must leave both the count and the renamed entry
        // as they were.
        view->OnTimer(CKestrelView::IDT_VIEW_LOAD_REFERENCE);
        EXPECT_EQ(doc.RefColorCount(), loaded);
        EXPECT_EQ(doc.m_arrRefColors[0].m_strName, QStringLiteral("kept"));
        EXPECT_EQ(view->ResultRowCount(), 0);
        doc.m_arrRefColors[0].m_strName = firstName;
        doc.SetColorStandard(spectrum, spectrum, TestModeSci, 1700000000);
        view->RebuildResultList();
        // With the name restored and the same standard, the "CP" cell comes back unchanged, so it
        // depends only on the kept reference colours.
        EXPECT_EQ(view->ResultCellText(0, 4), cp);
        app.MainFrame()->hide();
    }
}

} // namespace
