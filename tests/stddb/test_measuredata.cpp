/*
 * Exercises CMeasureDataTable against a fresh database that SetUp fills with three MeasureData
 * rows and installs as g_pAccountConnection, the global the table works through. The tests check
 * three things: names are written as given, Testmode is read by ID with and without keeping the
 * row open, and each failure answers false or 0 and shows one exclamation message. Names() reads
 * DataName back in ID order so a whole table can be compared in one step.
 */
#include "MeasureDataTable.h"
#include "stddb_fixture.h"

using namespace stddbtest;

namespace {

class MeasureDataTest : public StdDbFixture
{
protected:
    void SetUp() override
    {
        StdDbFixture::SetUp();
        path = NewDatabase(QStringLiteral("account.db"));
        QString error;
        ASSERT_TRUE(account.Open(path, &error)) << error.toStdString();
        // Row 2 holds a NULL Testmode, so reading it must give 0; no row has ID 99 or 42, which
        // the tests use as misses.
        for (const char* s : {"CREATE TABLE MeasureData (ID INTEGER PRIMARY KEY, DataName TEXT, Testmode INTEGER)",
                              "INSERT INTO MeasureData VALUES (1, 'one', 2)",
                              "INSERT INTO MeasureData VALUES (2, 'two', NULL)",
                              "INSERT INTO MeasureData VALUES (3, 'three', 1)"})
            ASSERT_TRUE(account.Execute(QString::fromLatin1(s), {}, &error)) << error.toStdString();
        // The global is saved before it is replaced, so TearDown puts it back even after a test
        // points it elsewhere.
        saved = g_pAccountConnection;
        g_pAccountConnection = &account;
    }
    void TearDown() override
    {
        g_pAccountConnection = saved;
        StdDbFixture::TearDown();
    }
    QStringList Names()
    {
        CDbRecordset rs;
        QString error;
        EXPECT_TRUE(account.Query(QStringLiteral("SELECT DataName FROM MeasureData ORDER BY ID"), {}, rs, &error));
        QStringList names;
        for (; !rs.IsEOF(); rs.MoveNext())
            names << rs.Value(0).toString();
        return names;
    }

    QString path;
    CDbConnection account;
    CDbConnection* saved = nullptr;
};

TEST_F(MeasureDataTest, NamesAreStoredAsTheyStand)
{
    CMeasureDataTable t;
    EXPECT_TRUE(t.SetDataName(2, QStringLiteral("it's")));
    // A name that would rewrite other rows as SQL text changes its own row only.
    EXPECT_TRUE(t.SetDataName(3, QStringLiteral("x' WHERE 1=1; --")));
    // An update that matches no row still reports success and leaves the three names unchanged.
    EXPECT_TRUE(t.SetDataName(99, QStringLiteral("nobody")));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("one"), QStringLiteral("it's"), QStringLiteral("x' WHERE 1=1; --")}));
    EXPECT_TRUE(prompts.calls.empty());

    EXPECT_TRUE(t.DeleteAll());
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_TRUE(t.DeleteAll());  // an empty table
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(MeasureDataTest, TestmodeByIdAndTheOpenQuery)
{
    CMeasureDataTable t;
    EXPECT_EQ(t.GetTestmode(1, false), 2);
    // With false no recordset is kept; with true the found row stays open in m_pRecordset, whose
    // DataName is read below.
    EXPECT_EQ(t.m_pRecordset, nullptr);
    EXPECT_EQ(t.GetTestmode(3, true), 1);
    ASSERT_NE(t.m_pRecordset, nullptr);
    EXPECT_EQ(t.m_pRecordset->Value(QStringLiteral("DataName")).toString(), QStringLiteral("three"));
    EXPECT_EQ(t.GetTestmode(42, true), 0);  // no such row
    // A miss with true leaves m_pRecordset null rather than keeping the row opened before.
    EXPECT_EQ(t.m_pRecordset, nullptr);
    EXPECT_EQ(t.GetTestmode(2, false), 0);  // NULL
    EXPECT_EQ(t.ReservedQuery(1, 2), 0);
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(MeasureDataTest, FailuresAreShownAndAnswerFalse)
{
    // Each failing call must add exactly one prompt, so the expected count rises by one per call.
    const auto expectMessage = [this](size_t count) {
        ASSERT_EQ(prompts.calls.size(), count);
        const auto& c = prompts.calls.back();
        EXPECT_FALSE(c.text.isEmpty());
        EXPECT_EQ(c.caption, LoadResString(AFX_IDS_APP_TITLE));
        EXPECT_EQ(c.type & MB_ICONMASK, MB_ICONEXCLAMATION);
    };
    // The program's own connection: never opened.
    g_pAccountConnection = saved;
    CMeasureDataTable t;
    EXPECT_FALSE(t.SetDataName(1, QStringLiteral("a")));
    expectMessage(1);
    EXPECT_FALSE(t.DeleteAll());
    expectMessage(2);
    EXPECT_EQ(t.GetTestmode(1, true), 0);
    expectMessage(3);
    EXPECT_EQ(t.m_pRecordset, nullptr);

    // A database without the table.
    g_pAccountConnection = &account;
    QString error;
    // Dropping the table gives a second failure path: the connection is open but every statement
    // on MeasureData fails.
    ASSERT_TRUE(account.Execute(QStringLiteral("DROP TABLE MeasureData"), {}, &error));
    EXPECT_FALSE(t.SetDataName(1, QStringLiteral("a")));
    expectMessage(4);
    EXPECT_EQ(t.GetTestmode(1, false), 0);
    expectMessage(5);
    EXPECT_EQ(t.m_pRecordset, nullptr);
}

} // namespace
