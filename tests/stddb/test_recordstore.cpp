/*
 * Tests CStdRecordStore against a fresh database file that the fixture provides at dbPath. SetUp
 * opens the shared store, and tests write records through AddRecord, FindByName, ReplaceByName and
 * the update calls. They then check the raw rows with the SQL helpers Rows, Names and Sql, and
 * check the same data read back through the paging calls that fill m_listRows. The fixture's
 * prompts object records every message the store shows, so an empty prompts.calls means no error
 * was reported. The last test covers the file written by SaveInitParameters and read by
 * LoadInitParameters.
 */
#include "StdRecordStore.h"
#include "stddb_fixture.h"

#include "Archive.h"
#include "ParamTable.h"
#include "ResultFormat.h"
#include "StdDbStrings.h"

#include <QFile>
#include <cmath>

using namespace stddbtest;

namespace {

// Each test gets its own store, opened on the fixture's database before the test body runs.
class RecordStoreTest : public StdDbFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it creates dbPath and the prompt recorder used below.
        StdDbFixture::SetUp();
        // The path has to be set before OpenDatabase; with an empty path, OpenDatabase keeps
        // whatever connection was already open, as the last lines of the file-open test show.
        store.m_strDatabasePath = dbPath;
        store.OpenDatabase();
        // A fatal assertion here stops the test before its body, so no test runs on a store that
        // failed to open.
        ASSERT_TRUE(store.Connection() && store.Connection()->IsOpen());
    }
    // A failed ASSERT inside this void helper returns only from the helper; the calling test keeps
    // running with the failure recorded.
    void Add(const QString& name, int testMode = 0)
    {
        auto c = MakeSpectral(name, testMode);
        ASSERT_TRUE(store.AddRecord(c.get()));
    }
    CStdRecordStore store;
};

// The table must have 111 columns, and the SQLite integrity check must answer with the single row
// "ok".
TEST_F(RecordStoreTest, NewDatabaseHasTheTableOfAHundredAndElevenColumns)
{
    CDbRecordset rs = Rows(dbPath, QStringLiteral("PRAGMA table_info(database1)"));
    EXPECT_EQ(rs.RecordCount(), 111);
    CDbRecordset check = Rows(dbPath, QStringLiteral("PRAGMA integrity_check"));
    EXPECT_EQ(check.Value(0).toString(), QStringLiteral("ok"));
}

TEST_F(RecordStoreTest, RecordsOfEveryKindRoundTrip)
{
    // Spectral with haze and offsets, test mode 2.
    auto spectral = MakeSpectral(QStringLiteral("spec"), 2);
    spectral->m_bHaze = 1;
    spectral->m_strTestStandard = QStringLiteral("ISO");
    spectral->m_fHaze[0] = 1.25f; spectral->m_fHaze[1] = 2.5f; spectral->m_fHaze[2] = 12.34f;
    spectral->m_fTotalTrans[0] = 91.5f; spectral->m_fTotalTrans[1] = 92.5f; spectral->m_fTotalTrans[2] = 93.5f;
    spectral->m_fClarity = 98.75f;
    spectral->m_bLabOffset = 1;
    spectral->m_fOffsetL = 0.5f; spectral->m_fOffsetA = -0.25f; spectral->m_fOffsetB = 12.34f;
    spectral->m_fRefSci[0] = 12.34f;
    // The NaN is written as JSON null in GJCalcArray and comes back as 0 when read.
    spectral->m_fRefSci[1] = std::nanf("");
    // The mixed Chinese and Latin remark checks that text survives the round trip unchanged.
    spectral->m_strRemark = QStringLiteral("备注 remark");
    // Entered L*a*b* and XYZ, and a haze-only record, test modes 1 and 0.
    CColor lab(50.0f, 10.0f, -20.0f, 1, 0, 4, nullptr, 0);
    lab.m_strName = QStringLiteral("lab");
    CColor xyz(40.0f, 42.0f, 45.0f, 2, 0, 4, nullptr, 0);
    xyz.m_strName = QStringLiteral("xyz");
    auto haze = MakeSpectral(QStringLiteral("haze"), 1);
    // Setting DataTypeHaze yields REF_XYZ_LAB 3 and X_L left NULL.
    haze->m_dataType = DataTypeHaze;
    // The insertion order fixes the IDs, and the ORDER BY ID below relies on it.
    for (CColor* c : {spectral.get(), &lab, &xyz, haze.get()})
        ASSERT_TRUE(store.AddRecord(c));
    EXPECT_TRUE(prompts.calls.empty());

    CDbRecordset rs = Rows(dbPath, QStringLiteral("SELECT * FROM database1 ORDER BY ID"));
    ASSERT_EQ(rs.RecordCount(), 4);
    // spectral
    EXPECT_EQ(rs.Value(QStringLiteral("REF_XYZ_LAB")).toInt(), 0);
    for (const char* col : {"X_L", "Y_a", "Z_b"})
        EXPECT_TRUE(rs.Value(QString::fromLatin1(col)).isNull()) << col;
    // With m_bHaze set, isHazeData holds -1, while the entered L*a*b* record below holds 0.
    EXPECT_EQ(rs.Value(QStringLiteral("isHazeData")).toInt(), -1);
    EXPECT_EQ(rs.Value(QStringLiteral("HAZE_FLAG")).toInt(), 1);
    EXPECT_EQ(rs.Value(QStringLiteral("Testmode")).toInt(), 2);
    EXPECT_EQ(rs.Value(QStringLiteral("光源角度")).toString(), QStringLiteral("D65/10°"));
    // Each float is widened to double and printed in full, so 12.34f appears as
    // 12.340000152587891.
    const QString gj = rs.Value(QStringLiteral("GJCalcArray")).toString();
    EXPECT_TRUE(gj.startsWith(QStringLiteral("[12.340000152587891, null, 90.199996948242188, ")))
        << gj.toStdString();
    EXPECT_TRUE(gj.endsWith(QStringLiteral(", 94.199996948242188]"))) << gj.toStdString();
    // 42 separators mean the array holds 43 elements.
    EXPECT_EQ(gj.count(QStringLiteral(", ")), 42);
    // The column holds the float's exact double value, so the comparison uses double(12.34f) and
    // not the literal 12.34.
    EXPECT_EQ(rs.Value(QStringLiteral("HazeValueD65")).toDouble(), double(12.34f));
    rs.MoveNext();
    // lab: X_L.. hold the SCI L*, a*, b* as computed; no haze columns
    EXPECT_EQ(rs.Value(QStringLiteral("REF_XYZ_LAB")).toInt(), 1);
    // X_L holds the SCI L* the constructor computed, so it is compared exactly against that member
    // and not against 50.
    EXPECT_EQ(rs.Value(QStringLiteral("X_L")).toDouble(), double(lab.m_resSci.m_fL));
    EXPECT_EQ(rs.Value(QStringLiteral("Z_b")).toDouble(), double(lab.m_resSci.m_fB));
    EXPECT_EQ(rs.Value(QStringLiteral("isHazeData")).toInt(), 0);
    // A record without haze leaves every haze and transmittance column NULL, but Clarity is still
    // written.
    for (const char* col : {"TesttingStandard", "HazeValueA", "HazeValueC", "HazeValueD65", "TotalTA", "TotalTC",
                            "TotalTD65"})
        EXPECT_TRUE(rs.Value(QString::fromLatin1(col)).isNull()) << col;
    EXPECT_FALSE(rs.Value(QStringLiteral("Clarity")).isNull());
    rs.MoveNext();
    EXPECT_EQ(rs.Value(QStringLiteral("REF_XYZ_LAB")).toInt(), 2);
    EXPECT_EQ(rs.Value(QStringLiteral("Y_a")).toDouble(), double(xyz.m_resSci.m_fY));
    rs.MoveNext();
    EXPECT_EQ(rs.Value(QStringLiteral("REF_XYZ_LAB")).toInt(), 3);
    EXPECT_TRUE(rs.Value(QStringLiteral("X_L")).isNull());

    // Read back through a page: the same values, and the same colour.
    ASSERT_TRUE(store.LoadFirstPage());
    ASSERT_EQ(store.m_listRows.size(), 4);
    const CColor* back = store.m_listRows[0];
    EXPECT_EQ(back->m_strName, QStringLiteral("spec"));
    EXPECT_EQ(back->m_strRemark, spectral->m_strRemark);
    EXPECT_EQ(back->m_nTestMode, 2);
    EXPECT_EQ(back->m_bLabOffset, 1);
    EXPECT_EQ(back->m_fOffsetB, 12.34f);
    EXPECT_EQ(back->m_strTestStandard, QStringLiteral("ISO"));
    EXPECT_EQ(back->m_fHaze[2], 12.34f);
    EXPECT_EQ(back->m_fTotalTrans[1], 92.5f);
    EXPECT_EQ(back->m_fClarity, 98.75f);
    EXPECT_EQ(back->m_fRefSci[0], 12.34f);
    EXPECT_EQ(back->m_fRefSci[1], 0.0f);  // null reads as 0
    for (int k = 0; k < kSpectrumPoints; ++k) {
        EXPECT_EQ(back->m_fSci[k], spectral->m_fSci[k]);
        EXPECT_EQ(back->m_fSce[k], spectral->m_fSce[k]);
        EXPECT_EQ(back->m_fRefSce[k], spectral->m_fRefSce[k]);
    }
    EXPECT_EQ(back->m_resSci.m_fL, spectral->m_resSci.m_fL);
    EXPECT_EQ(back->m_resSce.m_fB, spectral->m_resSce.m_fB);
    // m_nDbID is filled from the row's ID, which starts at 1.
    EXPECT_GT(back->m_nDbID, 0);
    const CColor* labBack = store.m_listRows[1];
    EXPECT_EQ(labBack->m_dataType, 1);
    EXPECT_EQ(labBack->m_nTestMode, 0);
    // FLOAT_EQ allows a few units in the last place, so the entered 50 and -20 need not come back
    // bit for bit.
    EXPECT_FLOAT_EQ(labBack->m_resSci.m_fL, 50.0f);
    EXPECT_FLOAT_EQ(labBack->m_resSci.m_fB, -20.0f);
    EXPECT_EQ(store.m_listRows[2]->m_resSci.m_fY, xyz.m_resSci.m_fY);
    EXPECT_EQ(store.m_listRows[3]->m_dataType, 3);
    // The haze-only row reads back with m_bHaze 0.
    EXPECT_EQ(store.m_listRows[3]->m_bHaze, 0);
}

// Every name and keyword is passed as a bound value, so quotes, SQL fragments and LIKE wildcards
// in names are stored and matched as plain text.
TEST_F(RecordStoreTest, NamesAreValuesNeverSql)
{
    // The list mixes quotes, the LIKE wildcards % and _, CJK text, and leading U+FEFF and U+FFFE
    // characters.
    const QStringList names{QStringLiteral("x' OR 'a'='a"), QStringLiteral("it's \"quoted\""),
                            QStringLiteral("100%"), QStringLiteral("a_b"), QStringLiteral("誠"),
                            QStringLiteral("plain"), QStringLiteral("axb"),
                            // a leading U+FEFF or U+FFFE is part of the name, not a byte-order mark
                            QStringLiteral("\uFEFF标样"), QStringLiteral("\uFFFE红")};
    for (const QString& n : names)
        Add(n);
    for (const QString& n : names) {
        int found = 0;
        // The surrounding spaces are trimmed before the lookup; found is set to 1 for each stored
        // name.
        store.FindByName(found, QStringLiteral("  ") + n + QStringLiteral(" "));
        EXPECT_EQ(found, 1) << n.toStdString();
    }
    int found = 1;
    // found starts at 1, so the 0 shows that the call itself wrote the result.
    store.FindByName(found, QStringLiteral("\tplain"));  // only blanks are trimmed
    EXPECT_EQ(found, 0);
    store.FindByName(found, QStringLiteral("PLAIN"));  // exact
    EXPECT_EQ(found, 0);

    // Sets the search state on the store, loads the first page, and returns the names on that page
    // in ID order.
    const auto searchNames = [&](const QString& column, const QString& keyword) {
        store.m_bSearch = true;
        store.m_strSearchColumn = column;
        store.m_strKeyword = keyword;
        store.LoadFirstPage();
        QStringList got;
        for (const CColor* c : std::as_const(store.m_listRows))
            got << c->m_strName;
        return got;
    };
    // The quote inside the keyword matches only the name that contains it; it does not widen the
    // query.
    EXPECT_EQ(searchNames(QStringLiteral("name"), QStringLiteral("x' OR")), QStringList{names[0]});
    EXPECT_EQ(searchNames(QStringLiteral("name"), QStringLiteral("誠")), QStringList{names[4]});
    EXPECT_EQ(searchNames(QStringLiteral("name"), QStringLiteral("标样")), QStringList{names[7]});
    EXPECT_EQ(searchNames(QStringLiteral("name"), QStringLiteral("\uFFFE")), QStringList{names[8]});
    // The wildcards keep their meaning: "_" is any one character.
    EXPECT_EQ(searchNames(QStringLiteral("name"), QStringLiteral("a_b")), (QStringList{names[3], names[6]}));
    EXPECT_EQ(searchNames(QStringLiteral("name"), QStringLiteral("%")).size(), names.size());
    // A column that is not one of the two searches the names.
    EXPECT_EQ(searchNames(QStringLiteral("name) OR (1=1"), QStringLiteral("誠")), QStringList{names[4]});
    EXPECT_TRUE(prompts.calls.empty());

    ASSERT_TRUE(store.DeleteByName(names[0]));
    QStringList rest = names.mid(1);
    EXPECT_EQ(Names(dbPath), rest);
    // Deleting matches names exactly, so "%" removes nothing, yet the call still returns true.
    ASSERT_TRUE(store.DeleteByName(QStringLiteral("%")));
    EXPECT_EQ(Names(dbPath), rest);
    // IDs follow insertion order from 1, so ID 1 + 1 is the first row left after names[0]'s row
    // was deleted. The SQL-like remark is stored as plain text.
    ASSERT_EQ(store.UpdateNameRemark(1 + 1, QStringLiteral("new ' name"), QStringLiteral("r'); DROP TABLE x;--")),
              CStdRecordStore::RowUpdate::Done);
    EXPECT_EQ(Names(dbPath).first(), QStringLiteral("new ' name"));
    // A number no row has (a row deleted meanwhile) changes nothing and says
    // so; a store without a connection fails.
    EXPECT_EQ(store.UpdateNameRemark(999, QStringLiteral("x"), QString()), CStdRecordStore::RowUpdate::Gone);
    EXPECT_EQ(store.UpdateLabOffsets(999, 1, 1, 2, 3), CStdRecordStore::RowUpdate::Gone);
    // The failed updates left the table untouched.
    EXPECT_EQ(Names(dbPath).first(), QStringLiteral("new ' name"));
}

// Pages hold 20 rows ordered by ID, so 41 rows give pages of 20, 20 and 1.
TEST_F(RecordStoreTest, PagesOfTwentyOrderedById)
{
    for (int i = 0; i < 41; ++i)
        Add(QStringLiteral("r%1").arg(i));
    ASSERT_TRUE(store.LoadFirstPage());
    // 41 / 20 rounded up gives 3 pages.
    EXPECT_EQ(store.m_nPageCount, 3);
    EXPECT_EQ(store.m_listRows.size(), 20);
    EXPECT_EQ(store.m_listRows[0]->m_strName, QStringLiteral("r0"));
    EXPECT_FALSE(store.LoadPreviousPage());  // on page 1: nothing read
    EXPECT_EQ(store.m_listRows[0]->m_strName, QStringLiteral("r0"));
    ASSERT_TRUE(store.LoadLastPage());
    EXPECT_EQ(store.m_nCurPage, 3);
    ASSERT_EQ(store.m_listRows.size(), 1);
    EXPECT_EQ(store.m_listRows[0]->m_strName, QStringLiteral("r40"));
    // Already on the last page, both calls return false and leave the single-row list in place.
    EXPECT_FALSE(store.LoadNextPage());
    EXPECT_FALSE(store.LoadLastPage());
    EXPECT_EQ(store.m_listRows.size(), 1);

    // Shrink the table to one page: ">>" lands on the last page, "<<" too.
    Sql(dbPath, {QStringLiteral("DELETE FROM database1 WHERE ID > 15")});
    // The next-page call recounts the pages, finds only one, and clamps to page 1, so it reads and
    // returns true.
    ASSERT_TRUE(store.LoadNextPage());
    EXPECT_EQ(store.m_nCurPage, 1);
    EXPECT_EQ(store.m_nPageCount, 1);
    EXPECT_EQ(store.m_listRows.size(), 15);
    // A current page beyond the count is clamped the same way by the previous-page call.
    store.m_nCurPage = 3;
    ASSERT_TRUE(store.LoadPreviousPage());
    EXPECT_EQ(store.m_nCurPage, 1);

    // A search without hits empties the list and keeps the page numbers.
    store.m_bSearch = true;
    store.m_strSearchColumn = QStringLiteral("remark");
    store.m_strKeyword = QStringLiteral("nothing");
    // A search with no hits returns false and clears m_listRows, but m_nPageCount stays at the
    // count from the last successful read.
    EXPECT_FALSE(store.LoadFirstPage());
    EXPECT_TRUE(store.m_listRows.isEmpty());
    EXPECT_EQ(store.m_nPageCount, 1);
}

// PageRows gives one row for test mode 0, one marked row with geometry 1 for mode 1, and two rows
// of the same record, with geometry 0 and 1, for mode 2. There are five rows in all, so the record
// in mode 7 gets no row.
TEST_F(RecordStoreTest, PageRowsFollowTheTestModeAndCaptions)
{
    Add(QStringLiteral("sci"), 0);
    Add(QStringLiteral("sce"), 1);
    Add(QStringLiteral("both"), 2);
    Add(QStringLiteral("odd"), 7);
    CColor lab(50.0f, 10.0f, -20.0f, 1, 0, 4, nullptr, 0);
    lab.m_strName = QStringLiteral("lab");
    ASSERT_TRUE(store.AddRecord(&lab));
    // Forcing Testmode 2 on the entered record shows that its test mode is ignored.
    Sql(dbPath, {QStringLiteral("UPDATE database1 SET Testmode = 2 WHERE name = 'lab'")});
    ASSERT_TRUE(store.LoadFirstPage());
    const auto rows = store.PageRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].record->m_strName, QStringLiteral("sci"));
    EXPECT_FALSE(rows[0].marked);
    EXPECT_TRUE(rows[1].marked);
    EXPECT_EQ(rows[1].geometry, 1);
    EXPECT_EQ(rows[2].record, rows[3].record);
    EXPECT_EQ(rows[2].geometry, 0);
    EXPECT_EQ(rows[3].geometry, 1);
    EXPECT_EQ(rows[4].record->m_strName, QStringLiteral("lab"));  // entered values: one plain row
    EXPECT_FALSE(rows[4].marked);

    // The captions are a padded " L* ", two wavelengths within range, two outside it, and an
    // unknown caption; every caption that does not match gives an empty cell.
    const QStringList captions{QStringLiteral(" L* "), QStringLiteral("405nm"), QStringLiteral("780nm"),
                               QStringLiteral("350nm"), QStringLiteral("790nm"), QStringLiteral("what")};
    // Four leading cells come before one cell per caption, giving ten cells.
    const QStringList plain = store.RowCells(rows[0], captions);
    // name, remark, light, standard, L*, 405nm (slot 4), 780nm, three empty
    ASSERT_EQ(plain.size(), 4 + captions.size());
    EXPECT_EQ(plain[2], QStringLiteral("D65/10°"));
    EXPECT_EQ(plain[5], QStringLiteral("14.00"));
    EXPECT_EQ(plain[6], QStringLiteral("52.00"));
    EXPECT_EQ(plain[7], QString());
    EXPECT_EQ(plain[8], QString());
    EXPECT_EQ(plain[9], QString());
    QString sci[kResultParamCount], sce[kResultParamCount];
    // The expected L* text is formatted by the same routine, and sci[0] is the L* slot.
    FormatResultValues(*rows[0].record, sci, sce, ResultFormatOptions(true, nullptr));
    EXPECT_EQ(plain[4], sci[0]);

    // A marked SCE row: "SCE", light, standard, then values from column 5.
    const QStringList marked = store.RowCells(rows[3], captions);
    // Again ten cells: the extra "SCE" cell is balanced by one caption fewer.
    ASSERT_EQ(marked.size(), 5 + captions.size() - 1);
    EXPECT_EQ(marked[2], QStringLiteral("SCE"));
    EXPECT_EQ(marked[3], QStringLiteral("D65/10°"));
    EXPECT_EQ(marked[5], QStringLiteral("12.00"));  // 405nm of SCE: 10 + 4 / 2
}

// The reference spectra are stored as JSON arrays. Each number read fills the slot at its index,
// and anything missing, non-numeric or unparsable leaves 0.
TEST_F(RecordStoreTest, ReferenceArraysAndClarityAsStored)
{
    Add(QStringLiteral("a"));
    Add(QStringLiteral("b"));
    Add(QStringLiteral("c"));
    // Row a has a short array and an empty one, row b has unparsable text and NULL, and row c has
    // a string element before a number, plus a stored Clarity.
    Sql(dbPath, {QStringLiteral("UPDATE database1 SET GJCalcArray = '[1,2]', BCDCalcArray = '[]' WHERE name = 'a'"),
                 QStringLiteral("UPDATE database1 SET GJCalcArray = 'not json', BCDCalcArray = NULL WHERE name = 'b'"),
                 QStringLiteral("UPDATE database1 SET GJCalcArray = '[\"x\", 3]', Clarity = 55 WHERE name = 'c'")});
    ASSERT_TRUE(store.LoadFirstPage());
    const CColor* a = store.m_listRows[0];
    EXPECT_EQ(a->m_fRefSci[0], 1.0f);
    EXPECT_EQ(a->m_fRefSci[1], 2.0f);
    for (int k = 2; k < kSpectrumPoints; ++k)
        EXPECT_EQ(a->m_fRefSci[k], 0.0f);
    // BCDCalcArray feeds m_fRefSce, just as GJCalcArray feeds m_fRefSci.
    EXPECT_EQ(a->m_fRefSce[0], 0.0f);  // "[]": as constructed
    // With "not json", every slot of row b stays 0.
    EXPECT_EQ(store.m_listRows[1]->m_fRefSci[0], 0.0f);
    EXPECT_EQ(store.m_listRows[2]->m_fRefSci[0], 0.0f);
    // The string at index 0 leaves 0 there, but the 3 at index 1 is still read.
    EXPECT_EQ(store.m_listRows[2]->m_fRefSci[1], 3.0f);
    EXPECT_EQ(store.m_listRows[2]->m_fClarity, 55.0f);

    // A table without the column is no standard database, whatever the
    // instrument type: refused on opening, by the column's name; the page
    // read before stays.
    Sql(dbPath, {QStringLiteral("ALTER TABLE database1 DROP COLUMN Clarity")});
    GetRecordContext().m_nModelCode = 1285;
    store.OpenDatabase();
    // Reopening shows exactly one prompt: the not-standard text, followed by the name of the
    // missing column.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_TRUE(prompts.calls[0].text.startsWith(LoadResString(IDS_DB_NOT_STANDARD)));
    EXPECT_TRUE(prompts.calls[0].text.contains(QLatin1String("Clarity")));
    EXPECT_FALSE(store.LoadFirstPage());
    EXPECT_EQ(store.m_listRows.size(), 3);  // a failed read changes nothing
}

TEST_F(RecordStoreTest, AFailedStoreAnswersFalseOnceAndKeepsTheTable)
{
    Add(QStringLiteral("keep"));
    // The trigger aborts any insert of the name 'boom', so the store's insert fails with this
    // message.
    Sql(dbPath, {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON database1 WHEN NEW.name = 'boom' "
                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")});
    auto boom = MakeSpectral(QStringLiteral("boom"), 0);
    EXPECT_FALSE(store.AddRecord(boom.get()));
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_TRUE(prompts.calls[0].text.contains(QLatin1String("refused by the test")));
    // The error prompt uses this fixed caption.
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("提示"));

    // Replacing the rows of a name is one change: the failed store keeps them.
    Sql(dbPath, {QStringLiteral("UPDATE database1 SET name = 'boom'")});
    // The name is trimmed; deleting the old row and inserting the new record form one change, so
    // the failed insert also undoes the delete.
    EXPECT_FALSE(store.ReplaceByName(QStringLiteral(" boom "), boom.get()));
    EXPECT_EQ(Names(dbPath), QStringList{QStringLiteral("boom")});
    auto fine = MakeSpectral(QStringLiteral("fine"), 0);
    // 'fine' passes the trigger, so the old row is deleted and the new one is stored.
    EXPECT_TRUE(store.ReplaceByName(QStringLiteral("boom"), fine.get()));
    EXPECT_EQ(Names(dbPath), QStringList{QStringLiteral("fine")});

    // Without a connection: false, nothing shown.
    CStdRecordStore none;
    prompts.calls.clear();
    EXPECT_FALSE(none.AddRecord(fine.get()));
    // found starts at 7, so the unchanged value shows the call did not write it.
    int found = 7;
    none.FindByName(found, QStringLiteral("fine"));
    EXPECT_EQ(found, 7);
    EXPECT_FALSE(none.LoadFirstPage());
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(RecordStoreTest, AFileThatDoesNotOpenLeavesAConnectionThatFails)
{
    CStdRecordStore s;
    // AccessFile() names a file the store cannot open; OpenDatabase prompts once but still keeps a
    // connection object that is not open.
    s.m_strDatabasePath = AccessFile();
    s.OpenDatabase();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_TRUE(prompts.calls[0].text.contains(QLatin1String("Access")));
    EXPECT_TRUE(s.HasConnection());
    // The lookup fails: it says so and answers neither found nor free.
    int found = 5;
    // On a failed query, FindByName returns false, leaves found as it was, and shows a second
    // prompt.
    EXPECT_FALSE(s.FindByName(found, QStringLiteral("x")));
    EXPECT_EQ(found, 5);
    EXPECT_EQ(prompts.calls.size(), 2u);

    // An empty path keeps the connection that was open.
    store.m_strDatabasePath.clear();
    store.OpenDatabase();
    EXPECT_TRUE(store.Connection()->IsOpen());
}

// --- remembered database ------------------------------------------------------

TEST_F(RecordStoreTest, RememberedDatabaseFile)
{
    CStdRecordStore s;
    // A fresh store saves its empty path and file name.
    ASSERT_TRUE(s.SaveInitParameters());
    QFile f(CStdRecordStore::InitParameterFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray::fromHex("FFFEFF00FFFEFF00"));
    f.close();

    // The prefix is 4 characters, so the path is 255 characters long.
    s.m_strDatabasePath = QStringLiteral("/数据/") + QString(251, QLatin1Char('p'));  // 255 characters
    s.m_strDatabaseFile = QStringLiteral("誠.mdb");
    ASSERT_TRUE(s.SaveInitParameters());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_EQ(bytes.left(6), QByteArray::fromHex("FFFEFFFFFF00"));  // tag, FF, 16-bit 255
    // A separate store reads the file back, so nothing carries over from s in memory.
    CStdRecordStore r;
    ASSERT_TRUE(r.LoadInitParameters());
    EXPECT_EQ(r.m_strDatabasePath, s.m_strDatabasePath);
    EXPECT_EQ(r.m_strDatabaseFile, s.m_strDatabaseFile);

    // The 8-bit form is text in the ANSI code page.
    QByteArray narrow;
    const QByteArray gbk = QByteArray::fromHex("D5D0");  // 招
    // A length byte of 2, the two text bytes, then a zero length gives the path "招" and an empty
    // file name.
    narrow += char(gbk.size()) + gbk + char(0);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(narrow);
    f.close();
    ASSERT_TRUE(r.LoadInitParameters());
    EXPECT_EQ(r.m_strDatabasePath, QStringLiteral("招"));
    EXPECT_EQ(r.m_strDatabaseFile, QString());

    // A damaged file is unreadable: the members stay.
    for (const QByteArray& damaged : {QByteArray::fromHex("FFFEFF05410042"), QByteArray::fromHex("FFFEFF00"),
                                      QByteArray()}) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
        f.close();
        EXPECT_FALSE(r.LoadInitParameters()) << damaged.toHex().toStdString();
        EXPECT_EQ(r.m_strDatabasePath, QStringLiteral("招"));
    }
    QFile::remove(CStdRecordStore::InitParameterFile());
    // With no file at all, loading returns false.
    EXPECT_FALSE(r.LoadInitParameters());
    // With the data folder gone, the file cannot be created and saving returns false.
    QDir(home.filePath(QStringLiteral("data"))).removeRecursively();
    EXPECT_FALSE(r.SaveInitParameters());
}

} // namespace
