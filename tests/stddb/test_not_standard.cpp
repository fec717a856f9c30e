// A database whose table database1 lacks columns of the standard layout is
// refused as no standard database, by name of what it lacks, wherever the
// user opens it.

#include "extras_fixture.h"

#include "StdDbStrings.h"

namespace stddbtest {
namespace {

class NotStandardTest : public ExtrasFixture
{
protected:
    void Store(const QString& path, const QString& name)
    {
        CStdRecordStore s;
        s.m_strDatabasePath = path;
        s.OpenDatabase();
        auto c = MakeSpectral(name, 0);
        ASSERT_TRUE(s.AddRecord(c.get()));
    }
};

TEST_F(NotStandardTest, ATableWithoutTheStandardColumnsIsRefusedByName)
{
    Store(dbPath, QStringLiteral("kept"));
    struct Case {
        const char* file;
        QStringList sql;
        QStringList named;   // columns the message names
    };
    const Case cases[] = {
        {"noclarity.mdb", {QStringLiteral("ALTER TABLE database1 DROP COLUMN Clarity")}, {QStringLiteral("Clarity")}},
        {"renamed.mdb",
         {QStringLiteral("ALTER TABLE database1 RENAME COLUMN [780nm1] TO [780nm2]"),
          QStringLiteral("ALTER TABLE database1 RENAME COLUMN GJCalcArray TO GJ")},
         {QStringLiteral("780nm1"), QStringLiteral("GJCalcArray")}},
        {"other.mdb",
         {QStringLiteral("DROP TABLE database1"),
          QStringLiteral("CREATE TABLE database1 (ID INTEGER PRIMARY KEY, name TEXT, remark TEXT)")},
         {QStringLiteral("Testmode"), QStringLiteral("REF_XYZ_LAB"), QStringLiteral("X_L")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = NewDatabase(QString::fromLatin1(c.file));
        Sql(path, c.sql);
        const auto checkMessage = [&] {
            // First, before what a page read without the connection says.
            const QStringList texts = Messages();
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_TRUE(texts[0].startsWith(LoadResString(IDS_DB_NOT_STANDARD) + u'\n')) << texts[0].toStdString();
            for (const QString& column : c.named)
                EXPECT_TRUE(texts[0].contains(column)) << texts[0].toStdString();
        };

        // 打开 in the standard-database dialog: the open database and its
        // page stay.
        Remember(dbPath);
        {
            CStdDatabaseOperateDlg dlg;
            dlg.OnInitDialog();
            ASSERT_EQ(dlg.m_list->rowCount(), 1);
            prompts.calls.clear();
            prompts.QueuePath(path);
            dlg.OnOpenDatabase();
            checkMessage();
            EXPECT_EQ(Messages().size(), 1);
            EXPECT_EQ(dlg.m_strDatabasePath, dbPath);
            EXPECT_EQ(dlg.m_list->rowCount(), 1);
            EXPECT_TRUE(dlg.Connection() && dlg.Connection()->IsOpen());
        }
        // The same file remembered from an earlier run: no connection.
        Remember(path);
        prompts.calls.clear();
        {
            CStdDatabaseOperateDlg dlg;
            dlg.OnInitDialog();
            checkMessage();
            EXPECT_FALSE(dlg.Connection() && dlg.Connection()->IsOpen());
            EXPECT_EQ(dlg.m_list->rowCount(), 0);
        }
    }

    // Names are compared without regard to case: such a table is standard.
    const QString upper = NewDatabase(QStringLiteral("upper.mdb"));
    Sql(upper, {QStringLiteral("ALTER TABLE database1 RENAME COLUMN Clarity TO CLARITY")});
    Store(upper, QStringLiteral("u"));
    Remember(upper);
    prompts.calls.clear();
    CStdDatabaseOperateDlg dlg;
    dlg.OnInitDialog();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(dlg.m_list->rowCount(), 1);
}

} // namespace
} // namespace stddbtest
