/*
 * Tests CDbConnection and its companions (CDbRecordset, CDbTransaction, CDbStatement, CDbCursor)
 * against SQLite files made in a temporary folder. makeDatabase writes each file through a
 * separate Qt connection that is closed and removed before the layer under test opens it. The
 * tests cover which files open, bound values and NULL, text round trips, transactions, connection
 * names, table checks, read-only mode, identical error texts from every way of running SQL, and
 * Close letting the file go while statements and cursors still live.
 */
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Makes an SQLite file with the given statements (outside the layer, which
// never creates files).
void makeDatabase(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        // An ASSERT in this helper returns from the helper only, not from the calling test.
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        db.close();
    }
    // After the inner block, so the QSqlDatabase handle is gone; Qt warns and keeps the connection
    // while a handle to it still exists.
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The QFile destructor closes the file on return, so the bytes are on disk before the caller
    // opens it.
    f.write(bytes);
}

// How many descriptors of this process are open on the file at path (or on
// its journal).
int openDescriptors(const QString& path)
{
    namespace fs = std::filesystem;
    // Made canonical because the /proc/self/fd links point at resolved paths, and a temporary
    // folder reached through a symlink would otherwise never match.
    const std::string file = fs::weakly_canonical(fs::path(QFile::encodeName(path).toStdString())).string();
    int n = 0;
    std::error_code ec;
    // On failure the iterator is the end one, so without /proc the count is 0.
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        // A prefix test, so the journal beside t.mdb counts along with the file itself.
        if (!ec && target.rfind(file, 0) == 0)
            ++n;
    }
    return n;
}

class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test gets its own folder and a fresh t.mdb with table database1 (ID, name, v).
        path = dir.filePath(QStringLiteral("t.mdb"));
        makeDatabase(path, {QStringLiteral("CREATE TABLE database1 (ID INTEGER PRIMARY KEY, name TEXT, v REAL)")});
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(DatabaseTest, OpensOnlyExistingSqliteFiles)
{
    CDbConnection c;
    QString error;
    const QString missing = dir.filePath(QStringLiteral("missing.mdb"));
    EXPECT_FALSE(c.Open(missing, &error));
    // A failed Open must not leave a new file behind.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(c.IsOpen());

    // Every file here ends in .mdb, so Open has to tell them apart by content; both signatures at
    // offset 4 must give an error naming Access.
    QByteArray access(64, '\0');
    access.replace(4, 15, "Standard Jet DB");
    const QString mdb = dir.filePath(QStringLiteral("access.mdb"));
    writeFile(mdb, access);
    EXPECT_FALSE(c.Open(mdb, &error));
    EXPECT_TRUE(error.contains(QLatin1String("Access"))) << error.toStdString();
    access.replace(4, 15, "Standard ACE DB");
    writeFile(mdb, access);
    EXPECT_FALSE(c.Open(mdb, &error));
    EXPECT_TRUE(error.contains(QLatin1String("Access")));

    const QString text = dir.filePath(QStringLiteral("text.mdb"));
    writeFile(text, "hello, not a database at all, just some text");
    EXPECT_FALSE(c.Open(text, &error));
    EXPECT_TRUE(error.contains(QLatin1String("not an SQLite")));

    // An SQLite header over garbage: refused at open, not at first use.
    QByteArray fake("SQLite format 3\0", 16);
    // 16 header bytes plus 4080 give a 4096-byte file that Open itself must reject.
    fake += QByteArray(4080, '\x5a');
    const QString broken = dir.filePath(QStringLiteral("broken.mdb"));
    writeFile(broken, fake);
    EXPECT_FALSE(c.Open(broken, &error));
    EXPECT_FALSE(c.IsOpen());

    EXPECT_TRUE(c.Open(path, &error)) << error.toStdString();
    EXPECT_TRUE(c.IsOpen());
}

TEST_F(DatabaseTest, SpecialCharactersInThePathNameThatFileOnly)
{
    // The names hold characters that have a meaning in a URI; the folder listing before and after
    // shows that only the named file was used.
    for (const QString& name : {QStringLiteral("x#y.mdb"), QStringLiteral("x?mode=rwc.mdb"),
                                QStringLiteral("数据 %41.mdb")}) {
        const QString p = dir.filePath(name);
        makeDatabase(p, {QStringLiteral("CREATE TABLE database1 (name TEXT)"),
                         QStringLiteral("INSERT INTO database1 VALUES ('here')")});
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        CDbConnection c;
        QString error;
        ASSERT_TRUE(c.Open(p, &error)) << name.toStdString() << ": " << error.toStdString();
        QVariant v;
        ASSERT_TRUE(c.QueryValue(QStringLiteral("SELECT name FROM database1"), {}, v, &error));
        EXPECT_EQ(v.toString(), QStringLiteral("here"));
        c.Close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before) << name.toStdString();
    }
}

TEST_F(DatabaseTest, BoundValuesStayValuesAndNullStaysDistinct)
{
    CDbConnection c;
    QString error;
    ASSERT_TRUE(c.Open(path, &error));
    const QString evil = QStringLiteral("x' OR 'a'='a");
    const QString insert = QStringLiteral("INSERT INTO database1 (name, v) VALUES (?, ?)");
    ASSERT_TRUE(c.Execute(insert, {evil, 1.5}, &error)) << error.toStdString();
    ASSERT_TRUE(c.Execute(insert, {QStringLiteral("other"), 0.0}, &error));
    ASSERT_TRUE(c.Execute(insert, {QString(), QVariant()}, &error));
    ASSERT_TRUE(c.Execute(insert, {QStringLiteral(""), QVariant()}, &error));

    int affected = -1;
    // The quoted text was stored as one value, so the DELETE matches exactly that row.
    ASSERT_TRUE(c.Execute(QStringLiteral("DELETE FROM database1 WHERE name = ?"), {evil}, &error, &affected));
    EXPECT_EQ(affected, 1);

    CDbRecordset rs;
    ASSERT_TRUE(c.Query(QStringLiteral("SELECT * FROM database1 ORDER BY ID"), {}, rs, &error));
    // Three rows remain after the delete: "other", the NULL row, then the empty-text row.
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(rs.IsBOF());
    // Column names are matched without regard to case.
    EXPECT_EQ(rs.Value(QStringLiteral("NAME")).toString(), QStringLiteral("other"));
    EXPECT_FALSE(rs.Value(QStringLiteral("v")).isNull());
    EXPECT_EQ(rs.Value(QStringLiteral("v")).toDouble(), 0.0);
    rs.MoveNext();
    // A null QString is stored as NULL, while the empty literal of the next row is stored as empty
    // text.
    EXPECT_TRUE(rs.Value(QStringLiteral("name")).isNull());
    EXPECT_TRUE(rs.Value(QStringLiteral("v")).isNull());
    rs.MoveNext();
    EXPECT_FALSE(rs.Value(QStringLiteral("name")).isNull());
    EXPECT_EQ(rs.Value(QStringLiteral("name")).toString(), QString());
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    bool ok = true;
    rs.Value(QStringLiteral("name"), &ok);
    // Past the last row, Value reports failure through ok, as it does for an unknown column.
    EXPECT_FALSE(ok);
    rs.MoveFirst();
    rs.Value(QStringLiteral("nosuchcolumn"), &ok);
    EXPECT_FALSE(ok);

    ASSERT_TRUE(c.Query(QStringLiteral("SELECT * FROM database1 WHERE name = ?"), {QStringLiteral("none")}, rs, &error));
    EXPECT_TRUE(rs.IsBOF());
    // An empty result is at both BOF and EOF.
    EXPECT_TRUE(rs.IsEOF());

    EXPECT_FALSE(c.Execute(QStringLiteral("SELECT nosuch FROM database1"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DatabaseTest, TextComesBackAsStoredEvenWithALeadingByteOrderMark)
{
    CDbConnection c;
    QString error;
    ASSERT_TRUE(c.Open(path, &error));
    // A byte order mark at the start, alone, reversed or in the middle must all come back
    // unchanged.
    const QStringList names = {QStringLiteral("\uFEFF标样"), QStringLiteral("\uFEFF"), QStringLiteral("\uFFFE红"),
                               QStringLiteral("a\uFEFFb")};
    for (const QString& name : names)
        ASSERT_TRUE(c.Execute(QStringLiteral("INSERT INTO database1 (name) VALUES (?)"), {name}, &error))
            << error.toStdString();
    CDbRecordset rs;
    ASSERT_TRUE(c.Query(QStringLiteral("SELECT name FROM database1 ORDER BY ID"), {}, rs, &error));
    for (const QString& name : names) {
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.Value(QStringLiteral("name")).toString(), name);
        rs.MoveNext();
    }
}

TEST_F(DatabaseTest, TransactionScopeRollsBackUnlessCommitted)
{
    CDbConnection c;
    QString error;
    ASSERT_TRUE(c.Open(path, &error));
    const QString insert = QStringLiteral("INSERT INTO database1 (name) VALUES (?)");
    {
        // Leaving the scope without Commit rolls "lost" back.
        CDbTransaction t(c);
        ASSERT_TRUE(t.Begin(&error));
        ASSERT_TRUE(c.Execute(insert, {QStringLiteral("lost")}, &error));
    }
    {
        CDbTransaction t(c);
        ASSERT_TRUE(t.Begin(&error));
        ASSERT_TRUE(c.Execute(insert, {QStringLiteral("kept")}, &error));
        ASSERT_TRUE(t.Commit(&error));
    }
    CDbRecordset rs;
    ASSERT_TRUE(c.Query(QStringLiteral("SELECT name FROM database1"), {}, rs, &error));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Value(0).toString(), QStringLiteral("kept"));

    QVariant mode;
    ASSERT_TRUE(c.QueryValue(QStringLiteral("PRAGMA journal_mode"), {}, mode, &error));
    // The delete journal mode, so no WAL files sit beside the database.
    EXPECT_EQ(mode.toString().toLower(), QStringLiteral("delete"));
}

TEST_F(DatabaseTest, EachOpenHasItsOwnConnection)
{
    CDbConnection a, b;
    QString error;
    ASSERT_TRUE(a.Open(path, &error));
    ASSERT_TRUE(b.Open(path, &error));
    // Each Open registers its own Qt connection name; reopening drops the old name from
    // QSqlDatabase.
    EXPECT_NE(a.ConnectionName(), b.ConnectionName());
    const QString first = a.ConnectionName();
    ASSERT_TRUE(a.Open(path, &error));  // reopening replaces the connection
    EXPECT_NE(a.ConnectionName(), first);
    EXPECT_FALSE(QSqlDatabase::contains(first));
    a.Close();
    EXPECT_FALSE(a.IsOpen());
    // After Close, statements fail rather than reopen the file.
    EXPECT_FALSE(a.Execute(QStringLiteral("SELECT 1"), {}, &error));
    EXPECT_TRUE(b.IsOpen());
}

TEST_F(DatabaseTest, OnlyStoredTablesWithoutComputedColumnsPass)
{
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    makeDatabase(other, {QStringLiteral("CREATE TABLE base (name TEXT)"),
                         QStringLiteral("CREATE VIEW database1 AS SELECT * FROM base"),
                         QStringLiteral("CREATE TABLE computed (a INTEGER, b INTEGER AS (a * 2))")});
    CDbConnection c;
    QString error;
    ASSERT_TRUE(c.Open(other, &error));
    // A view named database1 is refused, as are a table with a generated column and a missing
    // table; table names match without regard to case.
    EXPECT_FALSE(c.CheckStoredTable(QStringLiteral("database1"), &error));
    EXPECT_FALSE(c.CheckStoredTable(QStringLiteral("computed"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("computed column")));
    EXPECT_FALSE(c.CheckStoredTable(QStringLiteral("absent"), &error));
    EXPECT_TRUE(c.CheckStoredTable(QStringLiteral("BASE"), &error)) << error.toStdString();
}

TEST_F(DatabaseTest, ReadOnlyOpenWritesNothing)
{
    CDbConnection c;
    QString error;
    ASSERT_TRUE(c.Open(path, &error, CDbConnection::ReadOnly));
    // Writes fail on a connection opened ReadOnly.
    EXPECT_FALSE(c.Execute(QStringLiteral("INSERT INTO database1 (name) VALUES ('x')"), {}, &error));
}

// Every way of running SQL makes the same checks with the same texts, and
// refuses before anything is run.
TEST_F(DatabaseTest, EveryEntryPointRefusesTheSameWay)
{
    CDbConnection c;
    QString error;
    ASSERT_TRUE(c.Open(path, &error));
    using Run = std::function<bool(const QString&, const QVariantList&, QString*)>;
    // Six ways of running SQL behind one signature; ExecuteEach runs once with the case's values,
    // and OpenCursor drains its rows and reports the cursor's error.
    const std::vector<std::pair<const char*, Run>> entries = {
        {"Execute", [&](const QString& sql, const QVariantList& v, QString* e) { return c.Execute(sql, v, e); }},
        {"ExecuteEach",
         [&](const QString& sql, const QVariantList& v, QString* e) {
             return c.ExecuteEach(sql, 1, [&](int, QVariantList& row) { row = v; }, e);
         }},
        {"Query",
         [&](const QString& sql, const QVariantList& v, QString* e) {
             CDbRecordset rs;
             return c.Query(sql, v, rs, e);
         }},
        {"QueryValue",
         [&](const QString& sql, const QVariantList& v, QString* e) {
             QVariant value;
             return c.QueryValue(sql, v, value, e);
         }},
        {"CDbStatement",
         [&](const QString& sql, const QVariantList& v, QString* e) {
             CDbStatement s;
             return s.Prepare(c, sql, e) && s.Run(v, e);
         }},
        {"OpenCursor",
         [&](const QString& sql, const QVariantList& v, QString* e) {
             CDbCursor cursor;
             if (!c.OpenCursor(sql, v, cursor, e))
                 return false;
             while (cursor.Next()) {
             }
             *e = cursor.Error();
             return e->isEmpty();
         }},
    };
    const QString insertOne = QStringLiteral("INSERT INTO database1 (name) VALUES (?)");
    const QString insertTwo = QStringLiteral("INSERT INTO database1 (name, v) VALUES (?, ?)");
    // Each case pairs SQL and values with the exact error text expected; compared as std::string
    // so gtest prints both texts.
    const struct {
        const char* what;
        QString sql;
        QVariantList values;
        QString message;
    } cases[] = {
        {"two statements", insertOne + QStringLiteral("; ") + insertOne, {QStringLiteral("a")},
         QStringLiteral("Unable to execute multiple statements at a time")},
        {"a value missing", insertTwo, {QStringLiteral("a")}, QStringLiteral("Parameter count mismatch")},
        {"no value at all", insertTwo, {}, QStringLiteral("Parameter count mismatch")},
        {"a value too many", insertOne, {QStringLiteral("a"), 1}, QStringLiteral("Parameter count mismatch")},
        {"blank text", QStringLiteral("  "), {}, QStringLiteral("No query")},
    };
    for (const auto& [entry, run] : entries) {
        for (const auto& k : cases) {
            error.clear();
            EXPECT_FALSE(run(k.sql, k.values, &error)) << entry << ", " << k.what;
            EXPECT_EQ(error.toStdString(), k.message.toStdString()) << entry << ", " << k.what;
        }
    }
    QVariant rows;
    ASSERT_TRUE(c.QueryValue(QStringLiteral("SELECT count(*) FROM database1"), {}, rows, &error));
    // No row was added, though the first insert in the two-statements case is valid alone, so each
    // refusal happens before anything runs.
    EXPECT_EQ(rows.toInt(), 0);
}

// Close ends the statements and cursors still alive on the connection: the
// file is let go (no descriptor left, no lock held), and what is left of
// them answers an error, also on a connection opened again.
TEST_F(DatabaseTest, CloseLetsTheFileGoWhateverIsStillPrepared)
{
    const int timeout = CDbConnection::BusyTimeout();
    // A short busy timeout makes a lock left behind fail the later writes quickly; the old value
    // is put back at the end.
    CDbConnection::SetBusyTimeout(50);
    auto c = std::make_unique<CDbConnection>();
    QString error;
    ASSERT_TRUE(c->Open(path, &error));
    const QString insert = QStringLiteral("INSERT INTO database1 (name) VALUES (?)");
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(c->Execute(insert, {QString::fromLatin1(name)}, &error));

    CDbStatement statement;
    ASSERT_TRUE(statement.Prepare(*c, insert, &error)) << error.toStdString();
    ASSERT_TRUE(statement.Run({QStringLiteral("d")}, &error));
    CDbCursor cursor;
    ASSERT_TRUE(c->OpenCursor(QStringLiteral("SELECT name FROM database1 ORDER BY ID"), {}, cursor, &error));
    ASSERT_TRUE(cursor.Next());  // in the middle of its rows: the file is read-locked
    // The file is seen open before Close, so the zero after Close means something.
    ASSERT_GT(openDescriptors(path), 0);

    c->Close();
    EXPECT_FALSE(c->IsOpen());
    EXPECT_EQ(openDescriptors(path), 0);

    // The file is free to write through another connection.
    {
        // This write would fail on the busy timeout if Close had kept a lock.
        CDbConnection other;
        ASSERT_TRUE(other.Open(path, &error)) << error.toStdString();
        EXPECT_TRUE(other.Execute(insert, {QStringLiteral("e")}, &error)) << error.toStdString();
    }

    // What was left of the statement and the cursor answers an error, and
    // stays dead when the connection opens again.
    ASSERT_TRUE(c->Open(path, &error));
    EXPECT_FALSE(statement.Run({QStringLiteral("lost")}, &error));
    EXPECT_EQ(error.toStdString(), "the database is not open");
    EXPECT_FALSE(cursor.Next());
    EXPECT_EQ(cursor.Error().toStdString(), "the database is not open");
    EXPECT_FALSE(cursor.Value(0).isValid());
    QVariant names;
    ASSERT_TRUE(c->QueryValue(QStringLiteral("SELECT group_concat(name, '') FROM database1"), {}, names, &error));
    // a, b, c from Execute, d from the statement and e from the other connection; "lost" never
    // ran.
    EXPECT_EQ(names.toString().toStdString(), "abcde");

    // A statement and a cursor alive when their connection goes.
    ASSERT_TRUE(statement.Prepare(*c, insert, &error));
    ASSERT_TRUE(c->OpenCursor(QStringLiteral("SELECT name FROM database1"), {}, cursor, &error));
    ASSERT_TRUE(cursor.Next());
    // Destroys the connection while the statement and cursor it made still live.
    c.reset();
    EXPECT_EQ(openDescriptors(path), 0);
    EXPECT_FALSE(statement.Run({QStringLiteral("lost")}, &error));
    EXPECT_FALSE(cursor.Next());
    // Removing the file succeeds, and no descriptor remains afterwards.
    EXPECT_TRUE(QFile::remove(path));
    EXPECT_EQ(openDescriptors(path), 0);
    CDbConnection::SetBusyTimeout(timeout);
}

} // namespace
