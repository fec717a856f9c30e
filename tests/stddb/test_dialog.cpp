/*
 * Drives CStdDatabaseOperateDlg directly, calling its handlers and clicking its buttons found by
 * object name, against a real copy of the template database. Replies to prompts, file choosers and
 * nested dialogs are queued before each call. FakeView stands in for the main window's result
 * list: it supplies the selected sample rows, hands out their records and counts the rebuild,
 * refresh and standard-from-library calls the dialog makes back. Each test checks the dialog's
 * list and labels, the names stored in the file (read over a separate connection), the messages
 * shown and lines of the audit log.
 */
#include "StdDatabaseOperateDlg.h"
#include "extras_fixture.h"
#include "../fifo_without_writer.h"

#include "AnsiCodec.h"
#include "AuditLog.h"
#include "ChangeDataName.h"
#include "CommandIds.h"
#include "KestrelDoc.h"
#include "MainFrm.h"
#include "ModifyRemarksAndName.h"
#include "MyListCtrl.h"
#include "NewStdDatabaseDlg.h"
#include "StdDbCommands.h"
#include "StdDbStrings.h"
#include "StdDbViewAccess.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace stddbtest;

namespace {

// A result list of records the test made; the standard's row is row 0.
struct FakeView : IStdDbViewAccess
{
    QStringList captions{QStringLiteral("L*"), QStringLiteral("400nm")};
    std::vector<std::unique_ptr<CColor>> rows;  // the sample records shown
    // When set, this points at one of the rows' records, and that row is handed out as itself
    // instead of being copied.
    CColor* standard = nullptr;
    // The row indexes the dialog is given. They may lie past the end of rows, which GetRowColor
    // answers with flag 0 and null.
    std::vector<unsigned> selected;
    // Counts of how often the dialog called each view hook, checked after it takes a standard.
    int rebuilds = 0, refreshes = 0, fromLibrary = 0;

    QStringList ResultColumnCaptions() const override { return captions; }
    // An empty selection is reported as a failure to collect, which is how the dialog learns that
    // nothing is selected.
    bool CollectSelectedRows() override { return !selected.empty(); }
    std::vector<unsigned> SelectedRows() const override { return selected; }
    CColor* GetRowColor(int row, int& flag) override
    {
        // The flag is 1 only for a row in range. For example, with five rows, row 9 gives flag 0
        // and a null record.
        flag = row >= 0 && row < int(rows.size()) ? 1 : 0;
        if (!flag)
            return nullptr;
        if (rows[size_t(row)].get() == standard)
            return standard;
        // A fresh copy, as the view makes for a sample's row.
        const CColor& r = *rows[size_t(row)];
        // The copy is made with new and the view keeps no pointer to it, so it belongs to whoever
        // called. Only the standard's row is shared.
        auto* c = new CColor(r, 0, 4, nullptr);
        return c;
    }
    void SetStdFromLibrary() override { ++fromLibrary; }
    void RebuildResultList() override { ++rebuilds; }
    void RefreshDisplays() override { ++refreshes; }
};

class DialogTest : public ExtrasFixture
{
protected:
    // ExtrasFixture::SetUp registers whatever this returns, so overriding it makes the dialogs
    // talk to the fake view instead of the plain captions list.
    IStdDbViewAccess& ViewAccess() override { return view; }
    // Appends one MakeSpectral record per name, all with the same test mode. A test mode of 2
    // gives a record that the dialog lists in two rows.
    void Store(const QStringList& names, int testMode = 0)
    {
        CStdRecordStore s;
        s.m_strDatabasePath = dbPath;
        s.OpenDatabase();
        for (const QString& n : names) {
            auto c = MakeSpectral(n, testMode);
            ASSERT_TRUE(s.AddRecord(c.get()));
        }
    }
    static QString Cell(const CStdDatabaseOperateDlg& d, int row, int col)
    {
        // A cell without an item reads as an empty string, so a check on a short list fails its
        // comparison instead of dereferencing null.
        return d.m_list->item(row, col) ? d.m_list->item(row, col)->text() : QString();
    }
    static QPushButton* Button(QDialog& d, int id)
    {
        // Buttons are found by the object name "button" followed by the id, so id 1006 looks for
        // "button1006". The result is null when there is no such child.
        return d.findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
    }

    FakeView view;
};

TEST_F(DialogTest, WithoutARememberedDatabase)
{
    // No database is remembered in this test, so the dialog opens with nothing to show.
    CStdDatabaseOperateDlg dlg;
    dlg.m_bAddMode = 1;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_labelPath->text(), QStringLiteral("请新建或打开一个数据库文件。"));
    EXPECT_TRUE(dlg.m_labelPath->styleSheet().contains(QLatin1String("200, 0, 0")));
    EXPECT_EQ(dlg.m_labelPage->text(), QStringLiteral("1/1"));
    EXPECT_EQ(dlg.m_list->rowCount(), 0);
    EXPECT_EQ(dlg.m_list->columnCount(), 6);
    EXPECT_TRUE(dlg.m_buttonAdd->isEnabled());
    EXPECT_FALSE(Button(dlg, 1178)->isVisibleTo(&dlg));

    // Four commands are tried without a database. The first gives the same text as the path label,
    // and the other three share one message.
    Button(dlg, 1181)->click();
    Button(dlg, 1182)->click();
    Button(dlg, 1180)->click();
    Button(dlg, 1176)->click();
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("请新建或打开一个数据库文件。"),
                                       QStringLiteral("请先打开或新建一个标准数据库！"),
                                       QStringLiteral("请先打开或新建一个标准数据库！"),
                                       QStringLiteral("请先打开或新建一个标准数据库！")}));
    dlg.close();  // the close button remembers the (empty) database
    QFile f(CStdRecordStore::InitParameterFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray::fromHex("FFFEFF00FFFEFF00"));
}

TEST_F(DialogTest, EnterAndEscEndWithoutRemembering)
{
    Remember(dbPath);
    // Both keys go to the keyword edit, and each closes the dialog. The path is changed first, so
    // the check on the remembered file shows that these ways of closing did not save it.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        CStdDatabaseOperateDlg dlg;
        dlg.OnInitDialog();
        dlg.m_strDatabasePath = QStringLiteral("/elsewhere.mdb");
        dlg.show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dlg.m_editKeyword, &press);
        EXPECT_FALSE(dlg.isVisible());
        CStdRecordStore r;
        ASSERT_TRUE(r.LoadInitParameters());
        EXPECT_EQ(r.m_strDatabasePath, dbPath);
    }
    // A remembered file that has gone: no database, the red text.
    QFile::remove(dbPath);
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.HasConnection());
    EXPECT_TRUE(dlg.m_strDatabasePath.isEmpty());
    // A remembered file that has gone is handled without showing any prompt.
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(DialogTest, SearchPagingAndTheRememberedRow)
{
    QStringList names;
    // These 25 records plus "both" make 26 records, more than one page, which gives "1/2".
    for (int i = 0; i < 25; ++i)
        names << QStringLiteral("n%1").arg(i);
    Store(names);
    // Test mode 2 makes this the record that is listed as an SCI row and an SCE row.
    Store({QStringLiteral("both")}, 2);
    Remember(dbPath);
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_labelPath->text(), dbPath);
    EXPECT_EQ(dlg.m_labelPage->text(), QStringLiteral("1/2"));
    EXPECT_EQ(dlg.m_list->rowCount(), 20);
    EXPECT_EQ(Cell(dlg, 0, 0), QStringLiteral("n0"));
    EXPECT_EQ(Cell(dlg, 0, 2), QStringLiteral("D65/10°"));
    EXPECT_EQ(Cell(dlg, 0, 5), QStringLiteral("14.00"));

    // Clicking row 3 remembers it as the row the commands act on.
    dlg.OnClickList(3);
    EXPECT_EQ(dlg.m_nContextItem, 3);
    // Button 1006 moves to the next page, which refills the list.
    Button(dlg, 1006)->click();
    EXPECT_EQ(dlg.m_labelPage->text(), QStringLiteral("2/2"));
    EXPECT_EQ(dlg.m_list->rowCount(), 7);  // 5 records, the last in two rows
    EXPECT_EQ(Cell(dlg, 5, 2), QStringLiteral("SCI"));
    EXPECT_EQ(Cell(dlg, 6, 2), QStringLiteral("SCE"));
    EXPECT_EQ(dlg.m_list->RecordOf(5), dlg.m_list->RecordOf(6));
    // A refill forgets the remembered row: the command asks for a row.
    EXPECT_EQ(dlg.m_nContextItem, -1);
    // With no remembered row after the refill, this command answers with the message asking for a
    // selection.
    Button(dlg, 1182)->click();
    EXPECT_EQ(Messages().last(), QStringLiteral("请先选中数据！"));

    dlg.m_editKeyword->setText(QStringLiteral("n2"));
    Button(dlg, 1003)->click();
    EXPECT_EQ(dlg.m_list->rowCount(), 6);  // n2, n20..n24
    EXPECT_EQ(dlg.m_labelPage->text(), QStringLiteral("1/1"));
    dlg.m_editKeyword->clear();  // back to every record
    EXPECT_EQ(dlg.m_list->rowCount(), 20);
    EXPECT_FALSE(dlg.m_bSearch);
    Button(dlg, 1003)->click();  // empty keyword: no reload, search off
    EXPECT_FALSE(dlg.m_bSearch);
}

TEST_F(DialogTest, AddingTheSelectedMeasurements)
{
    // Two records share the name "second", so answering Yes at a clash has to remove both of them.
    Store({QStringLiteral("second"), QStringLiteral("second")});
    Remember(dbPath);
    auto doc = std::make_unique<CKestrelDoc>();
    for (const char* n : {"first", "second", "third"})
        view.rows.push_back(MakeSpectral(QString::fromLatin1(n), 0, 20.0f));
    view.selected = {0, 1, 2};

    // Cancel at the clash: the first is stored, the list is not reloaded.
    {
        CStdDatabaseOperateDlg dlg;
        dlg.m_bAddMode = 1;
        dlg.OnInitDialog();
        // Cancel is queued for the clash question on "second". "first" has already been added, and
        // "third" is not reached.
        prompts.QueueAnswer(IDCANCEL);
        dlg.OnAddSelected();
        EXPECT_EQ(Names(dbPath), (QStringList{QStringLiteral("second"), QStringLiteral("second"),
                                              QStringLiteral("first")}));
        EXPECT_TRUE(dlg.m_buttonAdd->isEnabled());
        // The list still shows only the two stored rows, because an add that is cancelled does not
        // reload it.
        EXPECT_EQ(dlg.m_list->rowCount(), 2);
        EXPECT_TRUE(Messages().last().startsWith(QStringLiteral("此条数据与数据库中标样名称冲突！\r\nYES")));
    }
    // Yes: every row of the name goes, in the same change as the new row.
    Sql(dbPath, {QStringLiteral("DELETE FROM database1 WHERE name = 'first'")});
    {
        CStdDatabaseOperateDlg dlg;
        dlg.m_bAddMode = 1;
        dlg.OnInitDialog();
        prompts.calls.clear();
        prompts.QueueAnswer(IDYES);
        dlg.OnAddSelected();
        EXPECT_EQ(Names(dbPath), (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                              QStringLiteral("third")}));
        // Only "second" clashes, so exactly one question is asked.
        EXPECT_EQ(prompts.calls.size(), 1u);
        // After a successful add, the add button is disabled.
        EXPECT_FALSE(dlg.m_buttonAdd->isEnabled());
        EXPECT_EQ(dlg.m_list->rowCount(), 3);
    }
    // No: a new name from dialog 230 (preset with the old one).
    {
        CStdDatabaseOperateDlg dlg;
        dlg.m_bAddMode = 1;
        dlg.OnInitDialog();
        // Only the view's "second" row is selected, and it clashes with the one stored in the
        // round before.
        view.selected = {1};
        prompts.calls.clear();
        prompts.QueueAnswer(IDNO);
        QString preset;
        // The nested rename dialog is run by this handler: it reads the preset name, types a new
        // one and confirms, and the dialog's own result is returned as the modal answer.
        prompts.QueueModal([&](QDialog& d) {
            auto& c = dynamic_cast<CChangeDataName&>(d);
            preset = c.NameEdit()->text();
            c.NameEdit()->setText(QStringLiteral("renamed"));
            c.OnOK();
            return d.result();
        });
        dlg.OnAddSelected();
        EXPECT_EQ(preset, QStringLiteral("second"));
        EXPECT_EQ(Names(dbPath).last(), QStringLiteral("renamed"));
        // The view's record keeps its old name, because the rename was made on the copy that
        // GetRowColor handed out.
        EXPECT_EQ(view.rows[1]->m_strName, QStringLiteral("second"));
    }
    // A store that fails says "添加失败" and goes on with the next entry.
    Sql(dbPath, {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON database1 WHEN NEW.name = 'bad' "
                                "BEGIN SELECT RAISE(ABORT, 'no'); END")});
    view.rows.push_back(MakeSpectral(QStringLiteral("bad"), 0));
    view.rows.push_back(MakeSpectral(QStringLiteral("good"), 0));
    // Rows 3 and 4 are "bad" and "good". Row 9 lies past the five rows, so the fake answers it
    // with flag 0 and null.
    view.selected = {3, 4, 9};
    {
        CStdDatabaseOperateDlg dlg;
        dlg.m_bAddMode = 1;
        dlg.OnInitDialog();
        prompts.calls.clear();
        dlg.OnAddSelected();
        // The trigger's abort text 'no' reaches the user formatted by DbErrorMessage as an Other
        // failure, followed by the add-failed message. The list ends with the same message the add
        // command gives when nothing is selected.
        EXPECT_EQ(Messages(), (QStringList{DbErrorMessage(QStringLiteral("no"), DbFailure::Other),
                                           QStringLiteral("添加失败"), QStringLiteral("请选中要保存至标准库的数据!")}));
        EXPECT_EQ(Names(dbPath).last(), QStringLiteral("good"));
    }
}

TEST_F(DialogTest, TakingAStoredRecordAsTheStandard)
{
    // One test-mode-2 record, so the list shows its SCI and SCE rows.
    Store({QStringLiteral("std one")}, 2);
    Remember(dbPath);
    auto doc = std::make_unique<CKestrelDoc>();
    // These document settings are what the checks below expect in the standard colour's illuminant
    // (0) and observer (1).
    doc->m_nGyType[0] = 0;
    doc->m_nDegreeMode[0] = 1;
    CStdDatabaseOperateDlg dlg;
    dlg.m_pDoc = doc.get();
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.m_list->rowCount(), 2);
    EXPECT_EQ(Cell(dlg, 0, 3), QStringLiteral("A/2°"));
    dlg.OnClickList(1);  // the SCE row: the whole record
    Button(dlg, 1182)->click();
    ASSERT_NE(doc->m_pStandard, nullptr);
    ASSERT_NE(doc->m_pStandardColor, nullptr);
    EXPECT_EQ(doc->m_pStandard->m_strName, QStringLiteral("std one"));
    EXPECT_EQ(doc->m_pStandard->m_nTestMode, 2);
    EXPECT_EQ(doc->m_pStandardColor->m_nIlluminant, 0);
    EXPECT_EQ(doc->m_pStandardColor->m_nObserver, 1);
    EXPECT_EQ(doc->m_pCurrentColor, doc->m_pStandardColor);
    // The standard colour is a separate object from the record held by the list row.
    EXPECT_NE(static_cast<CSourceColor*>(doc->m_pStandardColor), dlg.m_list->RecordOf(1));
    // Taking the standard calls each of the three view hooks exactly once.
    EXPECT_EQ(view.fromLibrary, 1);
    EXPECT_EQ(view.rebuilds, 1);
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_EQ(dlg.m_nContextItem, -1);
    EXPECT_TRUE(AuditLog().contains(QStringLiteral("将选中数据作为标样进行测量： 通过安全检查！")));
}

TEST_F(DialogTest, RenamingAndDeleting)
{
    Store({QStringLiteral("a"), QStringLiteral("b")});
    Store({QStringLiteral("pair")}, 2);
    Remember(dbPath);
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    // "a" and "b" take one row each, and "pair" takes two.
    ASSERT_EQ(dlg.m_list->rowCount(), 4);

    dlg.OnEditNameRemark();  // no row remembered
    ASSERT_EQ(prompts.calls.size(), 1u);
    // With no row remembered, the edit command only shows a prompt with the caption " ".
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral(" "));

    // A name that another record has is refused inside dialog 167; then a
    // free one is stored, in both rows of the record.
    prompts.calls.clear();
    // Right-clicking row 3, the second row of "pair", remembers it for the edit command.
    dlg.OnRClickList(3, QPoint());
    prompts.QueueModal([&](QDialog& d) {
        auto& m = dynamic_cast<CModify_remarks_and_name&>(d);
        EXPECT_EQ(m.NameEdit()->text(), QStringLiteral("pair"));
        // " a " is refused as a clash with "a", and a result of 0 means the dialog stays open for
        // another try.
        m.NameEdit()->setText(QStringLiteral(" a "));
        m.OnConfirm();
        EXPECT_EQ(d.result(), 0);
        // The apostrophe checks that a name with a quote reaches the file unchanged.
        m.NameEdit()->setText(QStringLiteral("it's new"));
        m.RemarkEdit()->setPlainText(QStringLiteral("line 1\nline 2"));
        m.OnConfirm();
        return d.result();
    });
    dlg.OnEditNameRemark();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("名称冲突!")});
    // The new name and remark show on both rows of the record, rows 2 and 3.
    EXPECT_EQ(Cell(dlg, 2, 0), QStringLiteral("it's new"));
    EXPECT_EQ(Cell(dlg, 3, 1), QStringLiteral("line 1\nline 2"));
    EXPECT_EQ(Names(dbPath).last(), QStringLiteral("it's new"));
    EXPECT_EQ(dlg.m_nContextItem, -1);

    // Only the remark changed: no lookup, stored.
    dlg.OnClickList(0);
    prompts.calls.clear();
    prompts.QueueModal([](QDialog& d) {
        auto& m = dynamic_cast<CModify_remarks_and_name&>(d);
        m.RemarkEdit()->setPlainText(QStringLiteral("r"));
        m.OnConfirm();
        return d.result();
    });
    dlg.OnEditNameRemark();
    // No name lookup happens here, so no clash message can appear.
    EXPECT_TRUE(prompts.MessageTexts().empty());
    EXPECT_EQ(Cell(dlg, 0, 1), QStringLiteral("r"));

    // Deleting the two rows of one record removes it once.
    dlg.m_list->selectRow(2);
    dlg.m_list->selectionModel()->select(dlg.m_list->model()->index(3, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // OK answers the delete confirmation.
    prompts.QueueAnswer(IDOK);
    dlg.OnDeleteRecords();
    EXPECT_EQ(dlg.m_list->rowCount(), 2);
    EXPECT_EQ(Names(dbPath), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(dlg.m_labelPage->text(), QStringLiteral("1/1"));

    // A delete the database refuses keeps the rows.
    Sql(dbPath, {QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON database1 BEGIN SELECT RAISE(ABORT, 'kept'); END")});
    dlg.m_list->selectRow(0);
    prompts.calls.clear();
    prompts.QueueAnswer(IDOK);
    dlg.OnDeleteRecords();
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("你确定删除吗？"),
                                       QStringLiteral("标准数据库操作失败。\n详细信息：kept")}));
    EXPECT_EQ(dlg.m_list->rowCount(), 2);
    // Cancel at the question: nothing.
    prompts.QueueAnswer(IDCANCEL);
    dlg.OnDeleteRecords();
    EXPECT_EQ(dlg.m_list->rowCount(), 2);
}

TEST_F(DialogTest, ARowThatLeftTheFileIsNotShownAsRenamed)
{
    Store({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    Remember(dbPath);
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.m_list->rowCount(), 3);
    // Another program deletes "b" after the page was read.
    Sql(dbPath, {QStringLiteral("DELETE FROM database1 WHERE name = 'b'")});
    // Row 1 still shows "b" in the dialog, although the file no longer has it.
    dlg.OnRClickList(1, QPoint());
    prompts.QueueModal([](QDialog& d) {
        auto& m = dynamic_cast<CModify_remarks_and_name&>(d);
        m.NameEdit()->setText(QStringLiteral("renamed"));
        m.OnConfirm();
        return d.result();
    });
    dlg.OnEditNameRemark();
    EXPECT_EQ(Messages(), QStringList{LoadResString(IDS_ROW_GONE)});
    // The message is shown with the exclamation icon.
    EXPECT_EQ(prompts.calls.back().type & MB_ICONMASK, MB_ICONEXCLAMATION);
    // The list shows the file: two rows, no new name anywhere.
    ASSERT_EQ(dlg.m_list->rowCount(), 2);
    EXPECT_EQ(Cell(dlg, 0, 0), QStringLiteral("a"));
    EXPECT_EQ(Cell(dlg, 1, 0), QStringLiteral("c"));
    EXPECT_EQ(Names(dbPath), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(dlg.m_nContextItem, -1);
}

TEST_F(DialogTest, PathsIntoTheResourcesFolderAreRefusedHoweverWritten)
{
    // The reference colours and the template, as the program ships them.
    const QString reference = home.filePath(QStringLiteral("resources/DatabaseII.mdb"));
    ASSERT_TRUE(QFile::copy(dbPath, reference));
    // An extra row makes the reference file differ from the template. Both files are read as bytes
    // before the attempts and compared afterwards.
    Sql(reference, {QStringLiteral("INSERT INTO database1 (name) VALUES ('Munsell 5R 4/14')")});
    const QString templ = home.filePath(QStringLiteral("resources/stddatabase.mdb"));
    const QByteArray referenceBytes = testsupport::ReadAll(reference);
    const QByteArray templateBytes = testsupport::ReadAll(templ);
    // A link to the reference file, a link to the whole resources folder, and a link to a file in
    // resources that does not exist yet.
    ASSERT_TRUE(QFile::link(reference, home.filePath(QStringLiteral("link.mdb"))));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("resources")), home.filePath(QStringLiteral("reslink"))));
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("resources/fresh.mdb")),
                            home.filePath(QStringLiteral("dangling.mdb"))));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("data/sub")));
    const QString cwd = QDir::currentPath();
    // The working folder becomes data/, so the relative paths in the list resolve into the
    // resources folder.
    ASSERT_TRUE(QDir::setCurrent(home.filePath(QStringLiteral("data"))));

    Store({QStringLiteral("mine")});
    Remember(dbPath);
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    const QStringList paths{
        QStringLiteral("../resources/DatabaseII.mdb"),                         // typed, relative
        QStringLiteral("sub/../../resources/stddatabase.mdb"),                 // "..", the template
        home.filePath(QStringLiteral("data/../resources/DatabaseII.mdb")),    // "..", absolute
        home.filePath(QStringLiteral("link.mdb")),                             // a link to the file
        home.filePath(QStringLiteral("reslink/DatabaseII.mdb")),               // a linked folder
        home.filePath(QStringLiteral("dangling.mdb")),                         // a link to a new file there
    };
    for (const QString& p : paths) {
        // New: refused in the dialog, which stays open; cancelled then.
        prompts.calls.clear();
        int result = -1;
        // The handler types the path and presses OK, then records the dialog's result, where 0
        // means it stayed open. It returns IDCANCEL, so the new command ends there.
        prompts.QueueModal([&](QDialog& d) {
            auto& n = dynamic_cast<CNewStdDatabaseDlg&>(d);
            n.PathEdit()->setText(p);
            n.OnOK();
            result = d.result();
            return IDCANCEL;
        });
        dlg.OnNewDatabase();
        EXPECT_EQ(result, 0) << p.toStdString();
        EXPECT_EQ(Messages(), QStringList{LoadResString(IDS_OTHER_FOLDER)}) << p.toStdString();
        // Open, import and save a copy: refused likewise.
        for (int command = 0; command < 3; ++command) {
            if (command == 2 && QFileInfo::exists(p))
                continue;   // an existing file is never a copy's target
            prompts.calls.clear();
            // Each command asks a file chooser once, and this queued path is its answer.
            prompts.QueuePath(p);
            if (command == 0)
                dlg.OnOpenDatabase();
            else if (command == 1)
                dlg.OnImportDatabase();
            else
                dlg.OnSaveDatabaseAs();
            EXPECT_EQ(Messages(), QStringList{LoadResString(IDS_OTHER_FOLDER)}) << p.toStdString() << command;
        }
    }
    // The working folder is set back before the checks, so later tests start where this one did.
    QDir::setCurrent(cwd);
    EXPECT_EQ(testsupport::ReadAll(reference), referenceBytes);
    EXPECT_EQ(testsupport::ReadAll(templ), templateBytes);
    // The dangling link's target was never created, not even by the new or save-as commands.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("resources/fresh.mdb"))));
    // Each refusal left the dialog on its original database, with its one record.
    EXPECT_EQ(dlg.m_strDatabasePath, dbPath);
    EXPECT_EQ(Names(dbPath), QStringList{QStringLiteral("mine")});
}

TEST_F(DialogTest, ATypedRelativePathIsRememberedAbsolute)
{
    const QString cwd = QDir::currentPath();
    // Working from home, " typed.mdb " is taken without its spaces and resolved against this
    // folder.
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    prompts.QueueModal([](QDialog& d) {
        auto& n = dynamic_cast<CNewStdDatabaseDlg&>(d);
        n.PathEdit()->setText(QStringLiteral(" typed.mdb "));
        n.OnOK();
        // A nonzero result, meaning the dialog accepted the path, is passed on as IDOK.
        return d.result() ? IDOK : IDCANCEL;
    });
    dlg.OnNewDatabase();
    // The working folder is restored before the checks, so the stored path has to be absolute to
    // match.
    QDir::setCurrent(cwd);
    EXPECT_EQ(dlg.m_strDatabasePath, home.filePath(QStringLiteral("typed.mdb")));
    dlg.OnClose();
    CStdRecordStore remembered;
    ASSERT_TRUE(remembered.LoadInitParameters());
    EXPECT_EQ(remembered.m_strDatabasePath, home.filePath(QStringLiteral("typed.mdb")));
    // From another folder it is the same database.
    remembered.OpenDatabase();
    EXPECT_TRUE(remembered.Connection()->IsOpen());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DialogTest, AWalDatabaseStaysWalAndItsCopyIsWhole)
{
    Store({QStringLiteral("a")});
    // The file is switched to WAL before any dialog opens it.
    Sql(dbPath, {QStringLiteral("PRAGMA journal_mode=WAL")});
    Remember(dbPath);
    // Opens read-only and returns the journal mode in lower case, so "WAL" and "wal" compare
    // equal.
    auto journal = [](const QString& path) {
        CDbConnection c;
        QVariant mode;
        QString error;
        EXPECT_TRUE(c.Open(path, &error, CDbConnection::ReadOnly)) << error.toStdString();
        EXPECT_TRUE(c.QueryValue(QStringLiteral("PRAGMA journal_mode"), {}, mode, &error));
        return mode.toString().toLower();
    };
    {
        CStdDatabaseOperateDlg dlg;
        dlg.OnInitDialog();
        // A change while the dialog holds the file: in its -wal file.
        auto c = MakeSpectral(QStringLiteral("b"), 0);
        // The record is added through the dialog's own open connection, which is still open when
        // the copy is made.
        ASSERT_TRUE(dlg.AddRecord(c.get()));
        EXPECT_EQ(journal(dbPath), QStringLiteral("wal"));
        const QString copy = home.filePath(QStringLiteral("copy.mdb"));
        prompts.QueuePath(copy);
        dlg.OnSaveDatabaseAs();
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("保存成功")});
        // The copy alone (no -wal beside it) holds both records.
        EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")));
        EXPECT_EQ(Names(copy), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        dlg.OnClose();
    }
    // After the dialog closes, the file is still in WAL mode and holds both records.
    EXPECT_EQ(journal(dbPath), QStringLiteral("wal"));
    EXPECT_EQ(Names(dbPath), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A database the program makes has its journal beside it.
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    prompts.QueueModal([this](QDialog& d) {
        auto& n = dynamic_cast<CNewStdDatabaseDlg&>(d);
        n.PathEdit()->setText(home.filePath(QStringLiteral("made.mdb")));
        n.OnOK();
        return d.result() ? IDOK : IDCANCEL;
    });
    dlg.OnNewDatabase();
    // A database made from the template reports the "delete" journal mode.
    EXPECT_EQ(journal(home.filePath(QStringLiteral("made.mdb"))), QStringLiteral("delete"));
}

TEST_F(DialogTest, ALockedDatabaseSaysSoInTheChosenLanguage)
{
    Store({QStringLiteral("a")});
    Remember(dbPath);
    auto doc = std::make_unique<CKestrelDoc>();
    view.rows.push_back(MakeSpectral(QStringLiteral("new"), 0, 20.0f));
    view.selected = {0};
    // A short busy timeout keeps each wait on the held lock brief. The wait count is read first so
    // that new waits can be counted.
    CDbConnection::SetBusyTimeout(30);
    const int waits = CDbConnection::BusyWaitCount();
    CDbConnection holder;
    QString error;
    // A second connection whose exclusive transaction stands for another program holding the file.
    ASSERT_TRUE(holder.Open(dbPath, &error));
    {
        // Opening while another program holds the file.
        ASSERT_TRUE(holder.Execute(QStringLiteral("BEGIN EXCLUSIVE"), {}, &error));
        CStdDatabaseOperateDlg dlg;
        dlg.OnInitDialog();
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_TRUE(Messages()[0].startsWith(LoadResString(IDS_DB_BUSY) + u'\n')) << Messages()[0].toStdString();
        EXPECT_TRUE(Messages()[0].contains(QStringLiteral("database is locked")));
        // Rolling back ends the exclusive transaction and frees the file for the next block.
        holder.Rollback();
    }
    {
        // Adding while it is held: the name cannot be looked up, so nothing
        // is stored, also once the lock has gone.
        CStdDatabaseOperateDlg dlg;
        dlg.m_bAddMode = 1;
        dlg.OnInitDialog();
        prompts.calls.clear();
        // The lock is taken after the dialog has opened and before the add, so the failure happens
        // during the name lookup.
        ASSERT_TRUE(holder.Execute(QStringLiteral("BEGIN EXCLUSIVE"), {}, &error));
        dlg.OnAddSelected();
        holder.Rollback();
        ASSERT_GE(Messages().size(), 2);
        EXPECT_TRUE(Messages()[0].startsWith(LoadResString(IDS_DB_BUSY)));
        EXPECT_EQ(Messages()[1], LoadResString(IDS_ADD_FAILED));
    }
    // The timeout is set back to 5000 so the checks below, and later opens, wait normally.
    CDbConnection::SetBusyTimeout(5000);
    EXPECT_EQ(Names(dbPath), QStringList{QStringLiteral("a")});
    EXPECT_GE(CDbConnection::BusyWaitCount(), waits + 2) << "each wait showed the busy cursor";
    // No busy cursor is left behind after the waits.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A file that is no standard database, and a damaged one.
    const QString other = home.filePath(QStringLiteral("other.mdb"));
    // A copy of the template without its database1 table stands for a database that is not a
    // standard one.
    Sql(NewDatabase(QStringLiteral("other.mdb")), {QStringLiteral("DROP TABLE database1")});
    QByteArray damaged = testsupport::ReadAll(dbPath);
    // Bytes 100 to 4099 are overwritten and the start of the file is kept, giving a file that the
    // program reports as damaged.
    damaged.replace(100, 4000, QByteArray(4000, '\xA5'));
    const QString broken = home.filePath(QStringLiteral("broken.mdb"));
    ASSERT_TRUE(testsupport::WriteAll(broken, damaged));
    const struct { QString path; unsigned id; } cases[] = {{other, IDS_DB_NOT_STANDARD},
                                                          {AccessFile(), IDS_DB_NOT_STANDARD},
                                                          {broken, IDS_DB_DAMAGED}};
    for (const auto& c : cases) {
        // Each case is remembered and then opened by a fresh dialog. The first message must begin
        // with that case's string.
        Remember(c.path);
        prompts.calls.clear();
        CStdDatabaseOperateDlg dlg;
        dlg.OnInitDialog();
        ASSERT_FALSE(Messages().isEmpty()) << c.path.toStdString();
        EXPECT_TRUE(Messages()[0].startsWith(LoadResString(c.id))) << Messages()[0].toStdString();
    }
}

TEST_F(DialogTest, DatabaseFiles)
{
    Store({QStringLiteral("old")});
    Remember(dbPath);
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    // Queues a handler for the new-database dialog that types the path and confirms.
    const auto nameOfNew = [&](const QString& path) {
        prompts.QueueModal([path](QDialog& d) {
            auto& n = dynamic_cast<CNewStdDatabaseDlg&>(d);
            n.PathEdit()->setText(path);
            n.OnOK();
            return d.result() ? IDOK : IDCANCEL;
        });
    };

    // New over an existing file: No changes nothing, Yes replaces it by the
    // template and opens it; the old database itself may be the target.
    nameOfNew(dbPath);
    // No at the overwrite question leaves the old file and its record as they were.
    prompts.QueueAnswer(IDNO);
    dlg.OnNewDatabase();
    EXPECT_EQ(Names(dbPath), QStringList{QStringLiteral("old")});
    nameOfNew(dbPath);
    // Yes copies the template over the open database itself and reopens it, so no records are
    // left.
    prompts.QueueAnswer(IDYES);
    dlg.OnNewDatabase();
    EXPECT_TRUE(Names(dbPath).isEmpty());
    EXPECT_TRUE(dlg.Connection()->IsOpen());
    EXPECT_EQ(dlg.m_list->rowCount(), 0);

    // A copy that cannot be made says why and changes nothing.
    const QString blocked = home.filePath(QStringLiteral("nofolder/x.mdb"));
    nameOfNew(blocked);
    prompts.calls.clear();
    dlg.OnNewDatabase();
    EXPECT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(dlg.m_strDatabasePath, dbPath);
    EXPECT_TRUE(dlg.Connection()->IsOpen());

    // So does a template that is no regular file, which is not opened.
    {
        const QString templ = home.filePath(QStringLiteral("resources/stddatabase.mdb"));
        // The template is moved aside and a FIFO is made under its name. A reader opening a FIFO
        // waits for a writer, so the test checks that the dialog never opened it.
        ASSERT_TRUE(QFile::rename(templ, templ + QStringLiteral(".kept")));
        const QString fresh = home.filePath(QStringLiteral("fresh.mdb"));
        {
            FifoWithoutWriter fifo(templ);
            ASSERT_TRUE(fifo.Made());
            nameOfNew(fresh);
            prompts.calls.clear();
            dlg.OnNewDatabase();
            EXPECT_FALSE(fifo.OpenedByReader());
        }
        EXPECT_EQ(prompts.MessageTexts().size(), 1u);
        EXPECT_FALSE(QFileInfo::exists(fresh));
        EXPECT_EQ(dlg.m_strDatabasePath, dbPath);
        EXPECT_TRUE(dlg.Connection()->IsOpen());
        // The FIFO is removed and the real template is put back for the checks that follow.
        ASSERT_TRUE(QFile::remove(templ));
        ASSERT_TRUE(QFile::rename(templ + QStringLiteral(".kept"), templ));
    }

    // Opening: an Access file, a missing file and the resources folder are
    // refused before anything changes.
    const QString access = AccessFile();
    // "kept" is stored through a separate store, and LoadFirstPage refreshes the list to its one
    // row.
    Store({QStringLiteral("kept")});
    dlg.LoadFirstPage();
    // An Access file, a missing file and the template in resources are each refused with one
    // message, and the path and the list stay unchanged.
    for (const QString& p : {access, home.filePath(QStringLiteral("missing.mdb")),
                             home.filePath(QStringLiteral("resources/stddatabase.mdb"))}) {
        prompts.calls.clear();
        prompts.QueuePath(p);
        dlg.OnOpenDatabase();
        EXPECT_EQ(prompts.MessageTexts().size(), 1u) << p.toStdString();
        EXPECT_EQ(dlg.m_strDatabasePath, dbPath);
        EXPECT_EQ(dlg.m_list->rowCount(), 1);
    }
    // The last refusal, for the resources folder, gives this message.
    EXPECT_EQ(prompts.MessageTexts().back(), QStringLiteral("请更换其他目录，重新操作。"));
    // A folder that holds both databases under other letter cases counts too.
    QDir(home.path()).mkpath(QStringLiteral("res2"));
    // A folder holding both known database names in any letter case counts as the resources
    // folder, so any file in it is caught.
    for (const char* n : {"DatabaseII.mdb", "StdDatabase.MDB"})
        QFile::copy(dbPath, home.filePath(QStringLiteral("res2/") + QString::fromLatin1(n)));
    EXPECT_TRUE(IsInResourcesFolder(home.filePath(QStringLiteral("res2/any.mdb"))));

    // Opening another database shows its first page.
    const QString other = NewDatabase(QStringLiteral("other.mdb"));
    prompts.QueuePath(other);
    dlg.OnOpenDatabase();
    EXPECT_EQ(dlg.m_strDatabasePath, other);
    EXPECT_EQ(dlg.m_strDatabaseFile, QStringLiteral("other.mdb"));
    EXPECT_EQ(dlg.m_list->rowCount(), 0);

    // Import reloads page 1, then says so.
    prompts.calls.clear();
    // Importing from dbPath copies its one record into "other", and the list reloads to one row.
    prompts.QueuePath(dbPath);
    dlg.OnImportDatabase();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("导入成功！")});
    EXPECT_EQ(dlg.m_list->rowCount(), 1);

    // Saving a copy: an existing file asks again, a fresh one is a whole copy.
    prompts.calls.clear();
    const QString copy = home.filePath(QStringLiteral("copy.mdb"));
    // The first answer names an existing file, so the chooser is asked again, and the second
    // answer is used.
    prompts.QueuePath(dbPath);
    prompts.QueuePath(copy);
    dlg.OnSaveDatabaseAs();
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("文件名已经存在！"), QStringLiteral("保存成功")}));
    EXPECT_EQ(Names(copy), QStringList{QStringLiteral("kept")});
    // A name without an extension is saved with ".mdb" added.
    prompts.QueuePath(home.filePath(QStringLiteral("bare")));  // the default extension
    dlg.OnSaveDatabaseAs();
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("bare.mdb"))));

    const QString log = AuditLog();
    for (const char* line : {"新建标准数据库： 通过安全检查！", "打开标准数据库： 通过安全检查！",
                             "导入其他标准库数据： 通过安全检查！", "保存标准数据库： 通过安全检查！"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}

TEST_F(DialogTest, MainWindowCommands)
{
    auto doc = std::make_unique<CKestrelDoc>();
    auto frame = std::make_unique<CMainFrame>();
    // OnCreate returns 0 when the frame is made.
    ASSERT_EQ(frame->OnCreate(), 0);
    frame->SetActiveDocument(doc.get());
    InstallStdDatabaseCommands(*frame);

    CStdDatabaseOperateDlg* running = nullptr;
    int addMode = -1;
    // While the dialog is modal, the frame holds it in m_pStdDbDlg. The handler records this
    // pointer and the mode, then cancels.
    prompts.QueueModal([&](QDialog& d) {
        running = frame->m_pStdDbDlg;
        addMode = dynamic_cast<CStdDatabaseOperateDlg&>(d).m_bAddMode;
        EXPECT_EQ(static_cast<QDialog*>(running), &d);
        return IDCANCEL;
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_STD_DATABASE));
    EXPECT_NE(running, nullptr);
    EXPECT_EQ(addMode, 0);
    // Once the dialog has ended, the frame's pointer is cleared.
    EXPECT_EQ(frame->m_pStdDbDlg, nullptr);

    // Add mode needs a selection.
    prompts.calls.clear();
    // view.selected is still empty, so the add command only shows a message and opens no dialog.
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_ADD_TO_STD_DATABASE));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("请选中要保存至标准库的数据!")});
    // With one row selected, the add command opens the dialog in add mode.
    view.selected = {0};
    prompts.QueueModal([&](QDialog& d) {
        addMode = dynamic_cast<CStdDatabaseOperateDlg&>(d).m_bAddMode;
        return IDCANCEL;
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_ADD_TO_STD_DATABASE));
    EXPECT_EQ(addMode, 1);

    const QString log = AuditLog();
    for (const char* line : {"打开标准库窗口： 通过安全检查！", "关闭标准库窗口： 通过安全检查！",
                             "执行添加到标准库操作： 通过安全检查！"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}

} // namespace
