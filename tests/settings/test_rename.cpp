// Renaming records from the result list.

#include "settings_fixture.h"

#include "ChangeDataCaption.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

using namespace settingstest;

namespace {

// Fixture that builds four result rows and saves the document, so IsDirty later shows only what a
// rename changed.
class RenameTest : public RealViewTest
{
protected:
    // A standard (SCI), a sample in SCI and a sample in SCI and SCE: rows
    // 0, 1, then 2 and 3.
    void SetUp() override
    {
        RealViewTest::SetUp();
        MeasureStandardAndSample();
        // Forty-three values, 45 through 87, are used for both reflectance arguments of the new
        // sample.
        float smp[43];
        for (int i = 0; i < 43; ++i)
            smp[i] = 45.0f + float(i);
        doc->AddColorSample(smp, smp, 2, 1002);
        realView->RebuildResultList();
        ASSERT_EQ(realView->ResultRowCount(), 4);
        ASSERT_TRUE(frametest::UserSavesAs(*doc, prompts, docs.path() + QStringLiteral("/rename.lus")));
    }
    void selectRows(std::initializer_list<int> rows)
    {
        // The selection spans whole rows, and clearing it first makes the given list the complete
        // selection.
        QItemSelectionModel* sel = realView->m_listResult->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(realView->ResultModel().index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Opens the cell of a line as a click does, types, and commits with a
    // click beside the lines.
    static void typeName(CChangeDataCaption& dlg, int line, const QString& name)
    {
        QTableWidget* list = dlg.List();
        // A click on column 1 of a line opens the editor over that cell. A click near the bottom
        // of the viewport, below every line, commits the text.
        dlg.OnClickList(list->visualRect(list->model()->index(line, 1)).center());
        ASSERT_NE(dlg.Editor(), nullptr);
        ASSERT_TRUE(dlg.Editor()->isVisibleTo(&dlg));
        dlg.Editor()->setText(name);
        dlg.OnClickList(QPoint(5, list->viewport()->height() - 2));
    }
};

TEST_F(RenameTest, StandardAndSampleRenamedInPlace)
{
    selectRows({0, 2, 3});
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = dynamic_cast<CChangeDataCaption&>(d);
        QTableWidget* list = dlg.List();
        // Only the selected rows appear, numbered by result row plus one: row 0 is "1" and row 2
        // is "3".
        EXPECT_EQ(list->rowCount(), 3);
        EXPECT_EQ(list->item(0, 0)->text(), "1");
        EXPECT_EQ(list->item(1, 0)->text(), "3");
        EXPECT_EQ(list->horizontalHeaderItem(0)->text(), Res(41180));
        EXPECT_EQ(list->horizontalHeaderItem(1)->text(), Res(145));
        typeName(dlg, 0, QStringLiteral("Lot 7"));
        typeName(dlg, 1, QStringLiteral("first"));
        typeName(dlg, 2, QStringLiteral("second"));   // the same record: the later line wins
        // A click on a number closes the editor without opening one.
        dlg.OnClickList(list->visualRect(list->model()->index(0, 0)).center());
        EXPECT_FALSE(dlg.Editor()->isVisibleTo(&dlg));
        return Click(dlg, "IDOK");
    });
    realView->OnRenameRows();
    // Renaming the standard changes both the standard record and its colour.
    EXPECT_EQ(doc->m_pStandard->m_strName, "Lot 7");
    EXPECT_EQ(doc->m_pStandardColor->m_strName, "Lot 7");
    EXPECT_EQ(doc->m_listSamples[1]->m_strName, "second");
    EXPECT_EQ(realView->ResultCellText(0, 1), "Lot 7");
    EXPECT_EQ(realView->ResultCellText(2, 1), "second");
    // Rows 2 and 3 are the same sample, so both show the name from the later line.
    EXPECT_EQ(realView->ResultCellText(3, 1), "second");
    EXPECT_TRUE(doc->IsDirty());
    // The view drops its pointer to the dialog once the dialog has closed.
    EXPECT_EQ(realView->m_pRenameDlg, nullptr);
}

TEST_F(RenameTest, OnlyCommittedTextCountsAndCancelChangesNothing)
{
    const QString before = doc->m_listSamples[0]->m_strName;
    selectRows({1});
    // Typed but never committed: the list still holds the old name.
    prompts.QueueModal([](QDialog& d) {
        auto& dlg = dynamic_cast<CChangeDataCaption&>(d);
        QTableWidget* list = dlg.List();
        // The editor is opened and filled but never committed by a second click, so OK sees the
        // old name.
        dlg.OnClickList(list->visualRect(list->model()->index(0, 1)).center());
        dlg.Editor()->setText(QStringLiteral("typed"));
        return Click(dlg, "IDOK");
    });
    realView->OnRenameRows();
    EXPECT_EQ(doc->m_listSamples[0]->m_strName, before);
    EXPECT_FALSE(doc->IsDirty());

    prompts.QueueModal([](QDialog& d) {
        typeName(dynamic_cast<CChangeDataCaption&>(d), 0, QStringLiteral("x"));
        return Click(d, "IDCANCEL");
    });
    realView->OnRenameRows();
    EXPECT_EQ(doc->m_listSamples[0]->m_strName, before);
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(RenameTest, NoSelectionGivesAnEmptyDialog)
{
    selectRows({});
    prompts.QueueModal([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<CChangeDataCaption&>(d).List()->rowCount(), 0);
        return Click(d, "IDOK");
    });
    realView->OnRenameRows();
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(RenameTest, ContextMenuOnlyOverARow)
{
    // Sizes are set so that the bottom of the viewport lies below the four rows.
    realView->resize(800, 600);
    QTableView* list = realView->m_listResult;
    list->resize(600, 400);
    // A right-click below the rows opens no menu and returns false.
    EXPECT_FALSE(realView->OnRClickResultList(QPoint(5, list->viewport()->height() - 2)));
    // The menu over a row runs its own event loop, so a zero-delay timer closes the popup from
    // inside that loop.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    EXPECT_TRUE(realView->OnRClickResultList(list->visualRect(realView->ResultModel().index(0, 1)).center()));

    std::unique_ptr<QMenu> menu(realView->CreateResultContextMenu());
    // The menu holds a single rename action. Triggering it must open the rename dialog, as
    // recorded in prompts.calls.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), Res(32910));
    menu->actions()[0]->trigger();
    ASSERT_FALSE(prompts.calls.empty());
    EXPECT_EQ(prompts.calls.back().dialogClass, "CChangeDataCaption");
}

} // namespace
