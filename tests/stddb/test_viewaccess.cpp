/*
 * Tests CViewStdDbAccess, which hands the view's result list to the standard-database dialog. It
 * checks the captions, how selected rows collapse to one per record, and the colour and flag of a
 * row. It then has the dialog, in add mode, store the collected records in a copy of the bundled
 * database, with no prompt shown.
 */
#include "../view/view_fixture.h"

#include "StdDatabaseOperateDlg.h"
#include "MyListCtrl.h"
#include "ViewStdDbAccess.h"

#include <QFile>
#include <QItemSelectionModel>

namespace {

using namespace viewtest;

class ViewAccess : public ViewFixture {};

TEST_F(ViewAccess, SelectedRowsCountOncePerRecordAndAreStored)
{
    // A both-mode standard and two samples, one both-mode and one SCI, give 2 + 2 + 1 = 5 result
    // rows.
    MakeDocument(TestModeBoth, {TestModeBoth, TestModeSci});
    CKestrelView& view = View();
    view.RebuildResultList();
    ASSERT_EQ(view.ResultRowCount(), 5);
    CViewStdDbAccess access(&view);
    EXPECT_EQ(access.ResultColumnCaptions(), Columns());
    // With nothing selected, nothing is collected and the call returns false.
    EXPECT_FALSE(access.CollectSelectedRows());
    view.m_listResult->selectAll();
    ASSERT_TRUE(access.CollectSelectedRows());
    // Selecting all five rows keeps the first row of each record: 0 for the standard, 2 and 4 for
    // the samples.
    EXPECT_EQ(access.SelectedRows(), (std::vector<unsigned>{0, 2, 4}));
    // Once the rows are collected, the view reports no selected rows.
    EXPECT_TRUE(view.SelectedResultRows().empty());
    int flag = 0;
    EXPECT_EQ(access.GetRowColor(0, flag), doc.m_pStandardColor);
    EXPECT_EQ(flag, 1);

    // The dialog in add mode stores the three records under their names.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("data")));
    const QString db = folder.path() + QStringLiteral("/std.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb"), db));
    // Owner read and write are set so the copy stays writable even if the source file is
    // read-only.
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    ScriptedPrompts prompts;
    ScopedPromptService scoped(&prompts);
    SetStdDbViewAccess(&access);
    {
        CStdDatabaseOperateDlg dlg;
        dlg.m_pDoc = &doc;
        dlg.m_strDatabasePath = db;
        dlg.m_bAddMode = 1;
        dlg.OnInitDialog();
        // The three collected records are stored; the list shows five rows because each both-mode
        // record takes two.
        dlg.OnAddSelected();
        ASSERT_EQ(dlg.m_listRows.size(), 3);
        EXPECT_EQ(dlg.m_listRows[0]->m_strName, doc.m_pStandard->m_strName);
        EXPECT_EQ(dlg.m_listRows[1]->m_strName, QStringLiteral("S1"));
        EXPECT_EQ(dlg.m_listRows[2]->m_strName, QStringLiteral("S2"));
        EXPECT_EQ(dlg.m_list->rowCount(), 5);
        // Four leading columns, followed by one column per result caption.
        EXPECT_EQ(dlg.m_list->columnCount(), 4 + Columns().size());
    }
    SetStdDbViewAccess(nullptr);
    EXPECT_TRUE(prompts.calls.empty());
}

} // namespace
