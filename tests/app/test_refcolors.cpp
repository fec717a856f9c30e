// The reference colours and their database.

#include "test_doc_fixture.h"

#include "Color.h"
#include "ReferenceColors.h"
#include "SourceColor.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

using namespace doctest;

namespace {

// One row to insert into the test database; any field left empty is written as SQL NULL.
struct Row
{
    std::optional<double> L, a, b;
    // The insert statement binds this into the remark column, so the name column stays NULL in
    // every row made here.
    std::optional<QString> name;
};

// Makes an SQLite file with table database1 holding the rows.
void makeDatabase(const QString& file, const std::vector<Row>& rows)
{
    // A fixed connection name; the database handle lives in the inner block so that it is gone
    // before removeDatabase drops the connection.
    const QString connection = QStringLiteral("test-refcolors-writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << qPrintable(db.lastError().text());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE database1 (ID INTEGER PRIMARY KEY "
                                          "AUTOINCREMENT, remark TEXT, name TEXT, X_L REAL, "
                                          "Y_a REAL, Z_b REAL)")));
        // All inserts go in one transaction, which is committed only after every row has executed.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO database1 (remark, X_L, Y_a, Z_b) VALUES (?, ?, ?, ?)"));
        for (const Row& r : rows) {
            const auto value = [](const std::optional<double>& v) {
                // An invalid QVariant carrying the Double type binds as NULL instead of as a
                // number.
                return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
            };
            q.addBindValue(r.name ? QVariant(*r.name) : QVariant(QMetaType(QMetaType::QString)));
            q.addBindValue(value(r.L));
            q.addBindValue(value(r.a));
            q.addBindValue(value(r.b));
            ASSERT_TRUE(q.exec()) << qPrintable(q.lastError().text());
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Row i holds L = 20 + i, a = 1 + i, b = -1 - i and name 色i; for i = 65 that is L 85 and b -66,
// the values checked below.
std::vector<Row> numberedRows(int n)
{
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({20.0 + i, 1.0 + i, -1.0 - i, QStringLiteral("色%1").arg(i)});
    return rows;
}

class RefColorsTest : public DocFixture
{
protected:
    // The reference database is closed before the fixture's own teardown, so the next test opens a
    // fresh file.
    void TearDown() override
    {
        CloseReferenceDatabase();
        DocFixture::TearDown();
    }
    void openRows(const std::vector<Row>& rows)
    {
        // Where the program looks for it.
        ASSERT_TRUE(QDir().mkpath(ResourcesFolder()));
        // makeDatabase's ASSERTs only return from makeDatabase, so this wrapper is what stops
        // openRows when one fails.
        ASSERT_NO_FATAL_FAILURE(makeDatabase(ReferenceDatabasePath(), rows));
        QString error;
        ASSERT_TRUE(OpenReferenceDatabase(&error)) << qPrintable(error);
    }
};

// Seventy rows are offered but the document keeps 66 entries, so rows 0 to 65 are loaded and the
// last four are dropped.
TEST_F(RefColorsTest, SeventyRowsFillTheSixtySixEntries)
{
    openRows(numberedRows(70));
    doc.LoadReferenceColors();
    EXPECT_EQ(doc.RefColorCount(), 66);
    EXPECT_EQ(doc.m_arrRefColors[0].m_strName, u"色0");
    EXPECT_EQ(doc.m_arrRefColors[65].m_strName, u"色65");
    EXPECT_EQ(doc.m_arrRefColors[65].m_fL, 85.0f);
    EXPECT_EQ(doc.m_arrRefColors[65].m_fB, -66.0f);
    // The record context is expected to see the same loaded entries as the document.
    EXPECT_EQ(GetRecordContext().m_arrRefColors[65].m_strName, u"色65");
    // A load that succeeds shows no prompt.
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(RefColorsTest, TenRowsAndTheSearchSeesOnlyThem)
{
    std::vector<Row> rows;
    for (int i = 0; i < 10; ++i)   // all far from black
        rows.push_back({60.0 + i, 10.0, 10.0, QStringLiteral("亮%1").arg(i)});
    openRows(rows);
    doc.LoadReferenceColors();
    EXPECT_EQ(doc.RefColorCount(), 10);
    EXPECT_EQ(doc.m_arrRefColors[9].m_strName, u"亮9");
    // An entry past the loaded count stays empty, with its name blank and L at 0.
    EXPECT_TRUE(doc.m_arrRefColors[10].m_strName.isEmpty());
    EXPECT_EQ(doc.m_arrRefColors[10].m_fL, 0.0f);

    // A black sample: the empty entries at (0, 0, 0) must not win.
    Spectrum black(0.5f);
    // The nearest reference must be one of the ten loaded rows. Among them 亮0, with L 60, lies
    // closest to black, so it wins over the empty entries at the origin.
    doc.SetColorStandard(black.v, black.v, TestModeSci, 0);
    EXPECT_LT(doc.m_pStandardColor->m_nNearestRef, 10);
    EXPECT_EQ(doc.m_pStandardColor->m_strNearestName, u"亮0");
}

TEST_F(RefColorsTest, NullFieldsKeepTheEntryOrGiveAnEmptyName)
{
    // The first row has no a and the second has no name.
    openRows({{30.0, std::nullopt, 5.0, QStringLiteral("无a")},
              {40.0, 2.0, 3.0, std::nullopt}});
    doc.LoadReferenceColors();
    EXPECT_EQ(doc.RefColorCount(), 2);
    EXPECT_EQ(doc.m_arrRefColors[0].m_fL, 30.0f);
    // A NULL a is read as 0 and the row is still kept.
    EXPECT_EQ(doc.m_arrRefColors[0].m_fA, 0.0f);
    EXPECT_EQ(doc.m_arrRefColors[0].m_fB, 5.0f);
    EXPECT_TRUE(doc.m_arrRefColors[1].m_strName.isEmpty());
    EXPECT_EQ(doc.m_arrRefColors[1].m_fL, 40.0f);
}

TEST_F(RefColorsTest, AFailedQueryChangesNothing)
{
    openRows(numberedRows(3));
    doc.LoadReferenceColors();
    // With the database closed the next load fails. It shows one message and leaves the three
    // entries already loaded as they were.
    CloseReferenceDatabase();
    doc.LoadReferenceColors();
    EXPECT_EQ(prompts.MessageTexts(), std::vector<QString>{QStringLiteral("记录打开错误")});
    EXPECT_EQ(doc.RefColorCount(), 3);
    EXPECT_EQ(doc.m_arrRefColors[2].m_strName, u"色2");
}

TEST_F(RefColorsTest, AMissingOrForeignFileStopsStartUp)
{
    // No resources/DatabaseII.mdb in the program folder.
    EXPECT_FALSE(OpenReferenceDatabaseAtStartup());
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_TRUE(prompts.MessageTexts()[0].startsWith(QStringLiteral("数据库连接错误\n")));
    // A failed start-up open does not create the file.
    EXPECT_FALSE(QFileInfo::exists(ReferenceDatabasePath()));   // not created by the attempt

    // Not an SQLite file, and an SQLite file without the table.
    ASSERT_TRUE(WriteAll(ReferenceDatabasePath(),
                         QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(64, 0)));
    QString error;
    EXPECT_FALSE(OpenReferenceDatabase(&error));
    EXPECT_TRUE(error.contains(u"Access")) << qPrintable(error);
    ASSERT_TRUE(QFile::remove(ReferenceDatabasePath()));
    {
        const QString connection = QStringLiteral("test-refcolors-empty");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(ReferenceDatabasePath());
            ASSERT_TRUE(db.open());
            // This is a valid SQLite file, but it has no database1 table.
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE other (x INTEGER)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    EXPECT_FALSE(OpenReferenceDatabase(&error));
    // A failed open leaves no reference connection open.
    EXPECT_FALSE(IsReferenceDatabaseOpen());
}

TEST_F(RefColorsTest, TheShippedDatabaseHoldsSixtySixNamedColours)
{
    ASSERT_TRUE(QDir().mkpath(ResourcesFolder()));
    // This copies the database built with the program.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/DatabaseII.mdb"), ReferenceDatabasePath()));
    QString error;
    ASSERT_TRUE(OpenReferenceDatabase(&error)) << qPrintable(error);
    // The extra slot checks that reading stops at kRefColorCount even when there is room for more.
    RefColorEntry entries[kRefColorCount + 1];
    ASSERT_EQ(ReadReferenceColors(entries, kRefColorCount + 1), kRefColorCount);
    for (const RefColorEntry& e : entries) {
        if (&e == &entries[kRefColorCount])
            break;
        EXPECT_FALSE(e.m_strName.isEmpty());
        EXPECT_GE(e.m_fL, 0.0f);
        EXPECT_LE(e.m_fL, 100.0f);
    }
    // Opened read-only: nothing can be written through the connection.
    const QStringList names = QSqlDatabase::connectionNames();
    bool refused = false;
    // Only the program's reference connections are tried. refused keeps the result of the last
    // one, and if none matches it stays false and the test fails.
    for (const QString& n : names) {
        if (!n.startsWith(u"orvela-reference"))
            continue;
        QSqlQuery q(QSqlDatabase::database(n, false));
        refused = !q.exec(QStringLiteral("DELETE FROM database1"));
    }
    EXPECT_TRUE(refused);
}

} // namespace
