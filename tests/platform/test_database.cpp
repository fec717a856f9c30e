#include "Database.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes an SQLite file with the given statements (outside the layer, which
// never creates files).
void makeDatabase(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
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
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(c.IsOpen());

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
    ASSERT_TRUE(c.Execute(QStringLiteral("DELETE FROM database1 WHERE name = ?"), {evil}, &error, &affected));
    EXPECT_EQ(affected, 1);

    CDbRecordset rs;
    ASSERT_TRUE(c.Query(QStringLiteral("SELECT * FROM database1 ORDER BY ID"), {}, rs, &error));
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.Value(QStringLiteral("NAME")).toString(), QStringLiteral("other"));
    EXPECT_FALSE(rs.Value(QStringLiteral("v")).isNull());
    EXPECT_EQ(rs.Value(QStringLiteral("v")).toDouble(), 0.0);
    rs.MoveNext();
    EXPECT_TRUE(rs.Value(QStringLiteral("name")).isNull());
    EXPECT_TRUE(rs.Value(QStringLiteral("v")).isNull());
    rs.MoveNext();
    EXPECT_FALSE(rs.Value(QStringLiteral("name")).isNull());
    EXPECT_EQ(rs.Value(QStringLiteral("name")).toString(), QString());
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    bool ok = true;
    rs.Value(QStringLiteral("name"), &ok);
    EXPECT_FALSE(ok);
    rs.MoveFirst();
    rs.Value(QStringLiteral("nosuchcolumn"), &ok);
    EXPECT_FALSE(ok);

    ASSERT_TRUE(c.Query(QStringLiteral("SELECT * FROM database1 WHERE name = ?"), {QStringLiteral("none")}, rs, &error));
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEOF());

    EXPECT_FALSE(c.Execute(QStringLiteral("SELECT nosuch FROM database1"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DatabaseTest, TextComesBackAsStoredEvenWithALeadingByteOrderMark)
{
    CDbConnection c;
    QString error;
    ASSERT_TRUE(c.Open(path, &error));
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
    EXPECT_EQ(mode.toString().toLower(), QStringLiteral("delete"));
}

TEST_F(DatabaseTest, EachOpenHasItsOwnConnection)
{
    CDbConnection a, b;
    QString error;
    ASSERT_TRUE(a.Open(path, &error));
    ASSERT_TRUE(b.Open(path, &error));
    EXPECT_NE(a.ConnectionName(), b.ConnectionName());
    const QString first = a.ConnectionName();
    ASSERT_TRUE(a.Open(path, &error));  // reopening replaces the connection
    EXPECT_NE(a.ConnectionName(), first);
    EXPECT_FALSE(QSqlDatabase::contains(first));
    a.Close();
    EXPECT_FALSE(a.IsOpen());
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
    EXPECT_FALSE(c.Execute(QStringLiteral("INSERT INTO database1 (name) VALUES ('x')"), {}, &error));
}

} // namespace
