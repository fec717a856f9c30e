/*
 * Tests for importing records from another database file into the open one. Fill builds a database
 * through CStdRecordStore, Import opens the target at dbPath and calls ImportDatabase with one
 * queued prompt answer, and Asked reports whether the name-clash question was shown. The tests
 * check the resulting names and copied column values for each answer (Yes overwrites, No renames
 * with a suffix, Cancel aborts). They also check that a failure partway through leaves the target
 * unchanged, that large sources arrive in order, and that self-import and unusable sources behave
 * as expected.
 */
#include "StdRecordStore.h"
#include "stddb_fixture.h"

#include <QRegularExpression>

using namespace stddbtest;

namespace {

// Marker for a NULL name: Fill stores it as an empty name and then turns every empty name into SQL
// NULL.
const QString kNull = QStringLiteral("<null>");

// One row of the table-driven clash test: asked is whether the clash question must appear, and
// result is the expected return of ImportDatabase.
struct ImportCase {
    const char* what;
    QStringList target;    // names in the open database, in order
    QStringList source;    // names in the source; kNull for a NULL name
    int answer;            // answer to the clash question (when asked)
    bool asked;
    bool result;
    QStringList expected;  // names afterwards; "~" after a name = the rename suffix
};

class ImportTest : public StdDbFixture
{
protected:
    // Each name is passed with its first index in the list as the float argument, so a repeated
    // name gets the same value as its first occurrence.
    void Fill(const QString& path, const QStringList& names)
    {
        CStdRecordStore s;
        s.m_strDatabasePath = path;
        s.OpenDatabase();
        for (const QString& n : names) {
            auto c = MakeSpectral(n == kNull ? QString() : n, 2, float(names.indexOf(n)));
            ASSERT_TRUE(s.AddRecord(c.get()));
        }
        // Runs only after all records are added, so every row stored with an empty name becomes
        // NULL.
        if (names.contains(kNull))
            Sql(path, {QStringLiteral("UPDATE database1 SET name = NULL WHERE name = ''")});
    }
    // The import of a source into the open database, with one answer queued.
    bool Import(const QString& source, int answer)
    {
        // A fresh store is opened on dbPath for each import, so a test may reassign dbPath.
        // Clearing prompts first means calls hold only this import's prompts, and the single
        // queued answer is used only if a question is asked.
        CStdRecordStore s;
        s.m_strDatabasePath = dbPath;
        s.OpenDatabase();
        prompts.calls.clear();
        prompts.answers.clear();
        prompts.QueueAnswer(answer);
        return s.ImportDatabase(source);
    }
    bool Asked() const
    {
        // Matches by prefix, so the question counts as asked whatever text follows the fixed
        // opening.
        for (const auto& c : prompts.calls)
            if (c.text.startsWith(QStringLiteral("导入数据库与当前数据库标样名称冲突！")))
                return true;
        return false;
    }
};

TEST_F(ImportTest, ClashesAreSettledOnceAsTheUserAnswers)
{
    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    // Worked case "overwrite": the target holds a, keep, a and the source holds a, n. Yes removes
    // both target "a" rows and appends a and n, giving keep, a, n. In "rename", No keeps the
    // target "a" and appends every source row with one shared suffix, while the NULL name stays
    // NULL.
    const ImportCase cases[] = {
        {"empty source", ab, {}, IDYES, false, true, ab},
        {"empty target", {}, ab, IDYES, false, true, ab},
        {"no common name", {QStringLiteral("c")}, ab, IDYES, false, true, {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}},
        {"case and blanks differ", {QStringLiteral("A"), QStringLiteral("b ")}, {QStringLiteral("a"), QStringLiteral(" b")},
         IDYES, false, true, {QStringLiteral("A"), QStringLiteral("b "), QStringLiteral("a"), QStringLiteral(" b")}},
        {"null names never clash", {kNull, QStringLiteral("x")}, {kNull, QStringLiteral("y")}, IDYES, false, true,
         {kNull, QStringLiteral("x"), kNull, QStringLiteral("y")}},
        {"overwrite", {QStringLiteral("a"), QStringLiteral("keep"), QStringLiteral("a")},
         {QStringLiteral("a"), QStringLiteral("n")}, IDYES, true, true,
         {QStringLiteral("keep"), QStringLiteral("a"), QStringLiteral("n")}},
        {"a clashing name twice in the source", {QStringLiteral("a")},
         {QStringLiteral("a"), QStringLiteral("a")}, IDYES, true, true, {QStringLiteral("a"), QStringLiteral("a")}},
        {"rename: one suffix for every row", {QStringLiteral("a")}, {QStringLiteral("a"), QStringLiteral("n"), kNull},
         IDNO, true, true, {QStringLiteral("a"), QStringLiteral("a~"), QStringLiteral("n~"), kNull}},
        {"cancel", {QStringLiteral("a")}, {QStringLiteral("a"), QStringLiteral("n")}, IDCANCEL, true, false,
         {QStringLiteral("a")}},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets new target and source files, so no rows carry over between cases.
        dbPath = NewDatabase(QStringLiteral("target.mdb"));
        const QString source = NewDatabase(QStringLiteral("source.mdb"));
        Fill(dbPath, c.target);
        Fill(source, c.source);
        // Row count before the import, compared afterwards when the import is expected to fail.
        const auto before = Rows(dbPath, QStringLiteral("SELECT ID FROM database1")).RecordCount();
        EXPECT_EQ(Import(source, c.answer), c.result);
        EXPECT_EQ(Asked(), c.asked);
        const QStringList names = Names(dbPath);
        ASSERT_EQ(names.size(), c.expected.size()) << names.join(QLatin1Char('|')).toStdString();
        QString suffix;
        for (int i = 0; i < names.size(); ++i) {
            QString want = c.expected[i];
            // A trailing "~" means the name must start with the prefix and end in a parenthesised
            // 12-digit suffix. The first suffix seen is kept, and every later one must equal it.
            if (want.endsWith(QLatin1Char('~'))) {
                want.chop(1);
                ASSERT_TRUE(names[i].startsWith(want)) << names[i].toStdString();
                const QString s = names[i].mid(want.size());
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(\\d{12}\\)$")).match(s).hasMatch()) << s.toStdString();
                if (suffix.isEmpty())
                    suffix = s;
                EXPECT_EQ(s, suffix);
            } else {
                EXPECT_EQ(names[i], want);
            }
        }
        if (!c.result) {
            EXPECT_EQ(Rows(dbPath, QStringLiteral("SELECT ID FROM database1")).RecordCount(), before);
        }
    }
}

TEST_F(ImportTest, ValuesArriveAsStoredWithNewNumbers)
{
    const QString source = NewDatabase(QStringLiteral("source.mdb"));
    Fill(source, {QStringLiteral("s1"), QStringLiteral("s2")});
    // Moves s1 to ID 101 and gives it a NULL remark and non-default values, including a quoted
    // non-ASCII column, so the check below covers NULLs and unusual column names.
    Sql(source, {QStringLiteral("UPDATE database1 SET ID = ID + 100, remark = NULL, HazeValueA = 1.5, "
                                "TesttingStandard = 'ASTM', \"光源角度\" = 'A/2°' WHERE name = 's1'")});
    Fill(dbPath, {QStringLiteral("t")});
    ASSERT_TRUE(Import(source, IDYES));
    const QString cols = QStringLiteral("remark, Testmode, REF_XYZ_LAB, X_L, Standard_state, HazeValueA, "
                                        "TesttingStandard, \"光源角度\", \"400nm\", \"780nm1\", isHazeData, "
                                        "GJCalcArray, BCDCalcArray");
    CDbRecordset src = Rows(source, QStringLiteral("SELECT %1 FROM database1 ORDER BY ID").arg(cols));
    // ID > 1 skips the target's own row t, leaving only the two imported rows.
    CDbRecordset dst = Rows(dbPath, QStringLiteral("SELECT %1, ID FROM database1 WHERE ID > 1 ORDER BY ID").arg(cols));
    ASSERT_EQ(dst.RecordCount(), 2);
    for (; !src.IsEOF(); src.MoveNext(), dst.MoveNext()) {
        for (int c = 0; c < src.Columns().size(); ++c) {
            EXPECT_EQ(dst.Value(c).isNull(), src.Value(c).isNull()) << src.Columns()[c].toStdString();
            EXPECT_EQ(dst.Value(c), src.Value(c)) << src.Columns()[c].toStdString();
        }
    }
    dst.MoveFirst();
    // Imported rows take new IDs in source ID order: s2 (ID 2) becomes 2 and s1 (ID 101) becomes
    // 3.
    EXPECT_EQ(dst.Value(QStringLiteral("ID")).toInt(), 2);  // s2 (source ID 2) before s1 (101)
}

TEST_F(ImportTest, AnErrorMidCopyChangesNoRow)
{
    const QString source = NewDatabase(QStringLiteral("source.mdb"));
    Fill(source, {QStringLiteral("a"), QStringLiteral("new"), QStringLiteral("boom"), QStringLiteral("late")});
    Fill(dbPath, {QStringLiteral("a"), QStringLiteral("other")});
    // The trigger aborts the insert of "boom", the third of four source rows. Because Yes
    // overwrites "a" first, the test also shows that this deletion is undone.
    Sql(dbPath, {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON database1 WHEN NEW.name = 'boom' "
                                "BEGIN SELECT RAISE(ABORT, 'disk says no'); END")});
    const QStringList before = Names(dbPath);
    EXPECT_FALSE(Import(source, IDYES));  // overwrite: "a" deleted, then the copy fails
    EXPECT_EQ(Names(dbPath), before);
    // Two prompts: the clash question, then an error carrying the trigger's message.
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_TRUE(prompts.calls[1].text.contains(QLatin1String("disk says no")));
}

TEST_F(ImportTest, ManyRowsArriveInOrderAcrossChunksOrNotAtAll)
{
    // 1,300 rows with gaps in their numbers: several chunks of reading.
    const QString source = NewDatabase(QStringLiteral("source.mdb"));
    // Generates IDs 3, 6, …, 4200 for i = 1..1400, then deletes the 186 rows whose ID is a
    // multiple of 7 above 300, leaving 1214 rows. The row with ID 1500 (r500) survives and gets a
    // NULL name.
    Sql(source, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1400) "
                                "INSERT INTO database1 (ID, name, Testmode, REF_XYZ_LAB, [400nm]) "
                                "SELECT i * 3, 'r' || i, 0, 0, i FROM n"),
                 QStringLiteral("DELETE FROM database1 WHERE ID % 7 = 0 AND ID > 300"),
                 QStringLiteral("UPDATE database1 SET name = NULL WHERE ID = 1500")});
    // The target's r2 clashes with source row r2 (ID 6), so the clash question is asked.
    Fill(dbPath, {QStringLiteral("r2"), QStringLiteral("kept")});
    const CDbRecordset src = Rows(source, QStringLiteral("SELECT name, [400nm] FROM database1 ORDER BY ID"));
    ASSERT_GT(src.RecordCount(), 1200);
    // Rename: every imported name gets the one suffix, NULL stays NULL.
    ASSERT_TRUE(Import(source, IDNO));
    EXPECT_TRUE(Asked());
    // ID > 2 skips the two rows the target already held.
    CDbRecordset dst = Rows(dbPath, QStringLiteral("SELECT name, [400nm] FROM database1 WHERE ID > 2 ORDER BY ID"));
    ASSERT_EQ(dst.RecordCount(), src.RecordCount());
    QString suffix;
    for (int i = 0; i < src.RecordCount(); ++i) {
        const QVariantList& a = src.RowAt(i);
        const QVariantList& b = dst.RowAt(i);
        EXPECT_EQ(b[1], a[1]) << i;
        if (a[0].isNull()) {
            EXPECT_TRUE(b[0].isNull()) << i;
            continue;
        }
        // The part of the imported name that follows the source name, i.e. the suffix.
        const QString tail = b[0].toString().mid(a[0].toString().size());
        EXPECT_TRUE(b[0].toString().startsWith(a[0].toString())) << i;
        if (suffix.isEmpty())
            suffix = tail;
        EXPECT_EQ(tail, suffix) << i;
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(\\d{12}\\)$")).match(suffix).hasMatch());

    // A refusal in a late chunk leaves the open database as it was.
    const QStringList before = Names(dbPath);
    // r1390 has ID 4170, near the end of the source, so the refusal comes after many rows have
    // already been copied.
    Sql(dbPath, {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON database1 WHEN NEW.name = 'r1390' "
                                "BEGIN SELECT RAISE(ABORT, 'late refusal'); END")});
    EXPECT_FALSE(Import(source, IDYES));
    EXPECT_EQ(Names(dbPath), before);
    EXPECT_TRUE(prompts.calls.back().text.contains(QLatin1String("late refusal")));
}

TEST_F(ImportTest, SelfImportAndUnusableSources)
{
    Fill(dbPath, {QStringLiteral("a"), QStringLiteral("b")});
    // Importing the file into itself with No: every name clashes, so two renamed copies are
    // appended after a and b.
    ASSERT_TRUE(Import(dbPath, IDNO));
    const QStringList renamed = Names(dbPath);
    ASSERT_EQ(renamed.size(), 4);
    EXPECT_TRUE(renamed[2].startsWith(QStringLiteral("a(")));
    // Every name clashes: the copies replace the rows they were read from,
    // through a link to the file as well.
    const CDbRecordset values = Rows(dbPath, QStringLiteral("SELECT name, [400nm] FROM database1 ORDER BY ID"));
    // With Yes, each clashing row is replaced by its own copy. This is done once through the same
    // path and once through a symbolic link, and the names and values must match the snapshot.
    ASSERT_TRUE(Import(dbPath, IDYES));
    const QString linked = home.filePath(QStringLiteral("same.mdb"));
    ASSERT_TRUE(QFile::link(dbPath, linked));
    ASSERT_TRUE(Import(linked, IDYES));
    const CDbRecordset after = Rows(dbPath, QStringLiteral("SELECT name, [400nm] FROM database1 ORDER BY ID"));
    ASSERT_EQ(after.RecordCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.RowAt(i), values.RowAt(i)) << i;

    const QStringList before = Names(dbPath);
    // No table database1, a missing column, an Access file, no file.
    const QString noTable = home.filePath(QStringLiteral("empty.mdb"));
    const QString fewer = NewDatabase(QStringLiteral("fewer.mdb"));
    Fill(fewer, {QStringLiteral("f")});
    Sql(fewer, {QStringLiteral("ALTER TABLE database1 DROP COLUMN Clarity")});
    const QString access = AccessFile("Standard ACE DB");
    {
        CDbConnection c;
        QString error;
        QFile::copy(TemplatePath(), noTable);
        // Gives the owner read and write permission on the copied template before it is opened and
        // its table is dropped.
        QFile::setPermissions(noTable, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(c.Open(noTable, &error));
        ASSERT_TRUE(c.Execute(QStringLiteral("DROP TABLE database1"), {}, &error));
    }
    // Every unusable source must make Import return false, show exactly one non-empty prompt and
    // leave the target's names as they were. Import clears prompts each time, so each source is
    // checked alone.
    for (const QString& src : {noTable, fewer, access, home.filePath(QStringLiteral("absent.mdb"))}) {
        SCOPED_TRACE(src.toStdString());
        EXPECT_FALSE(Import(src, IDYES));
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_FALSE(prompts.calls[0].text.isEmpty());
        EXPECT_EQ(Names(dbPath), before);
    }
}

} // namespace
