/*
 * Tests the colour-card lookups against an SQLite table "PANTONE C 15" reached through the global
 * g_pColorCardConnection. FindColourCardName returns the name of the card nearest to an L*, a*, b*
 * triple: the first of a tie wins, and a card counts only if it is closer than 5000.
 * LookupColourCards asks for an .xls file through the prompt service, looks up a card name for
 * each used row, and writes the name to column G. It then saves an .xlsx beside the file and
 * reports through prompts. ColourCardTest creates a fresh database for each UseCards call and
 * points the global at it.
 */
#include "../app/test_doc_fixture.h"
#include "../workbook/workbook_support.h"

#include "AppPaths.h"
#include "ColourCards.h"
#include "Database.h"
#include "Prompt.h"
#include "StringTable.h"
#include "Workbook.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wbtest;

namespace {

// The values are QVariants so that a row can carry SQL NULL or text where a number belongs.
struct Card
{
    QVariant L, a, b;
    const char* name;
};

class ColourCardTest : public doctest::DocFixture
{
protected:
    void TearDown() override
    {
        // The global points at m_cards, so it is cleared before m_cards is closed and destroyed.
        g_pColorCardConnection = nullptr;
        m_cards.Close();
        DocFixture::TearDown();
    }

    QString Path(const QString& name) const { return path(name); }

    // An SQLite database with the table "PANTONE C 15" of these cards, in
    // this order, as the colour-card connection.
    void UseCards(const std::vector<Card>& cards)
    {
        // The counter gives each call its own file, so an earlier table never adds rows to a later
        // one.
        const QString path = Path(QStringLiteral("cards-%1.db").arg(++m_databases));
        {
            // A separate named connection creates the table. The inner scope ends db and q before
            // removeDatabase runs, because Qt needs no handles to a connection left alive when it
            // is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make-cards"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral(
                "CREATE TABLE [PANTONE C 15] (ID INTEGER PRIMARY KEY, L REAL, a REAL, b REAL, 色卡名称 TEXT)")));
            for (const Card& c : cards) {
                ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO [PANTONE C 15] (L, a, b, 色卡名称) VALUES (?, ?, ?, ?)")));
                // Binding a QVariant puts NULL or text straight into the REAL columns, since
                // SQLite does not force column types.
                q.addBindValue(c.L);
                q.addBindValue(c.a);
                q.addBindValue(c.b);
                q.addBindValue(QString::fromUtf8(c.name));
                ASSERT_TRUE(q.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("make-cards"));
        QString error;
        // The lookups use this open connection, not the connection that created the file.
        ASSERT_TRUE(m_cards.Open(path, &error)) << error.toStdString();
        g_pColorCardConnection = &m_cards;
    }

    CDbConnection m_cards;
    int m_databases = 0;
};

// A null QVariant of type double, bound as SQL NULL.
const QVariant kNull = QVariant(QMetaType(QMetaType::Double));

} // namespace

TEST_F(ColourCardTest, NearestCardByDistanceFirstOfATieBelow5000)
{
    // Rows are inserted in this order, so TIE-A comes before TIE-B.
    UseCards({{55.0, 3.0, -1.5, "TIE-A"},   // distance 2 from (53, 3, -1.5)
              {51.0, 3.0, -1.5, "TIE-B"},   // distance 2 as well
              {kNull, 3.0, -1.5, "NULL L"}, // not a card
              {53.0, QStringLiteral("x"), -1.5, "NO NUMBER"},
              {5000.0, 0.0, 0.0, "AT 5000"},
              {-4999.5, 0.0, 0.0, "JUST BELOW"},
              {20.0, 20.0, 20.0, "红色"}});
    ScriptedPrompts prompts;
    ScopedPromptService scope(&prompts);
    const struct {
        float L, a, b;
        const char* name;
    } cases[] = {
        {53, 3, -1.5f, "TIE-A"},
        {21, 20, 20, "红色"},
        {0, 0, 0, "红色"},
        {9000, 0, 0, "AT 5000"},     // 4000 away
        {10000, 0, 0, ""},           // exactly 5000: not below the start
        {-10000, 0, 0, ""},          // 5000.5 from the nearest
        {-9999, 0, 0, "JUST BELOW"}, // 4999.5
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindColourCardName(c.L, c.a, c.b), QString::fromUtf8(c.name)) << c.L;
    // Rows that are not cards and searches with no match raise no message.
    EXPECT_TRUE(prompts.calls.empty());

    // Replaces the connection with one to an empty table.
    UseCards({});
    EXPECT_EQ(FindColourCardName(53, 3, -1.5f), QString()) << "an empty table";
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(ColourCardTest, LookupNamesRowsAndSavesXlsxBesideTheXls)
{
    const QString xls = Path(QStringLiteral("cards.xls"));
    MakeFixture(QStringLiteral("cards-xls"), xls);
    const QByteArray before = ReadBytes(xls);
    // Row r holds L* = 50 + r, a* = r % 7 (as text), b* = -r / 2; row 5 has
    // no name, row 6 "x12" for L*.
    UseCards({{76.0, 5.0, -13.0, "ROW26"},
              {53.0, 3.0, -1.5, "ROW3"},
              {0.0, 6.0, -3.0, "ROW6"},
              {60.0, 3.0, -5.0, "ROW10"},
              {64.0, 0.0, -7.0, "ROW14"}});
    ScriptedPrompts prompts;
    // The queued path answers the open-file prompt.
    prompts.paths.push_back(xls);
    ScopedPromptService scope(&prompts);
    LookupColourCards();

    // One open-file prompt, then one closing message, and no message for any row.
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::OpenFile);
    EXPECT_EQ(prompts.calls[0].filter, QStringLiteral("All Files(*.xls)|*.xls||"));
    EXPECT_EQ(prompts.calls[1].text, QStringLiteral("查找完成"));
    EXPECT_EQ(prompts.calls[1].caption, QStringLiteral("提示"));
    EXPECT_EQ(ReadBytes(xls), before) << "the .xls stays as it was";

    const Dumped d = DumpWithOpenpyxl(Path(QStringLiteral("cards.xlsx")));
    EXPECT_EQ(d.names, (QStringList{QStringLiteral("Sheet1"), QStringLiteral("Other")}));
    const QString s = QStringLiteral("Sheet1");
    auto g = [&](int row) { return d.Cell(s, QStringLiteral("G%1").arg(row))[1].toString(); };
    EXPECT_EQ(g(1), QStringLiteral("old1"));
    EXPECT_EQ(g(2), QStringLiteral("old2"));
    // Row 3 holds (53, 3, -1.5), an exact match for ROW3.
    EXPECT_EQ(g(3), QStringLiteral("ROW3"));
    EXPECT_EQ(g(5), QStringLiteral("old5")) << "no name in A: skipped";
    EXPECT_EQ(g(6), QStringLiteral("ROW6")) << "\"x12\" reads as 0";
    EXPECT_EQ(g(10), QStringLiteral("ROW10"));
    EXPECT_EQ(g(14), QStringLiteral("ROW14"));
    EXPECT_EQ(g(26), QStringLiteral("ROW26"));
    // In this fixture the lookups cover rows 3 to 26, less row 5: 23 in all. Rows 1, 2, 27 and 30
    // keep their old text.
    EXPECT_EQ(g(27), QStringLiteral("old27"));
    EXPECT_EQ(g(30), QStringLiteral("old30"));
    // The written name cell gets the text format "@".
    EXPECT_EQ(d.Cell(s, QStringLiteral("G3"))[2].toString(), QStringLiteral("@"));
    EXPECT_EQ(d.Cell(s, QStringLiteral("B3"))[1].toDouble(), 53.0) << "other cells keep their values";
    EXPECT_EQ(d.Cell(QStringLiteral("Other"), QStringLiteral("A1"))[1].toString(), QStringLiteral("untouched"));
}

TEST_F(ColourCardTest, WithoutCardsEveryUsedRowGetsAnEmptyName)
{
    const QString xls = Path(QStringLiteral("cards.xls"));
    MakeFixture(QStringLiteral("cards-xls"), xls);

    // An empty table: no message but the last.
    UseCards({});
    ScriptedPrompts prompts;
    prompts.paths.push_back(xls);
    {
        ScopedPromptService scope(&prompts);
        LookupColourCards();
    }
    ASSERT_EQ(prompts.calls.size(), 2u);
    Dumped d = DumpWithOpenpyxl(Path(QStringLiteral("cards.xlsx")));
    // With no cards found, the old text in G3 is replaced by an empty cell.
    EXPECT_TRUE(d.Cell(QStringLiteral("Sheet1"), QStringLiteral("G3")).isEmpty());
    EXPECT_EQ(d.Cell(QStringLiteral("Sheet1"), QStringLiteral("G5"))[1].toString(), QStringLiteral("old5"));

    // No connection: "error: ..." for each of the 23 used rows, then how
    // many lookups failed, not "查找完成".
    g_pColorCardConnection = nullptr;
    ScriptedPrompts noConnection;
    noConnection.paths.push_back(xls);
    {
        ScopedPromptService scope(&noConnection);
        LookupColourCards();
    }
    // One open-file prompt, one error per used row, and one closing count.
    ASSERT_EQ(noConnection.calls.size(), 1u + 23u + 1u);
    for (size_t i = 1; i <= 23; ++i) {
        EXPECT_TRUE(noConnection.calls[i].text.startsWith(QStringLiteral("error: "))) << i;
        EXPECT_EQ(noConnection.calls[i].caption, LoadResString(AFX_IDS_APP_TITLE));
    }
    EXPECT_EQ(noConnection.calls.back().text, QStringLiteral("查找完成，其中 23 次查找失败（共 23 次）。"));
    EXPECT_EQ(noConnection.calls.back().caption, QStringLiteral("提示"));
    EXPECT_EQ(noConnection.calls.back().type & MB_ICONMASK, MB_ICONEXCLAMATION);
    d = DumpWithOpenpyxl(Path(QStringLiteral("cards.xlsx")));
    // A failed lookup also leaves an empty cell in G and still saves the .xlsx.
    EXPECT_TRUE(d.Cell(QStringLiteral("Sheet1"), QStringLiteral("G4")).isEmpty());
}

TEST_F(ColourCardTest, CancelOrABadWorkbookWritesNothing)
{
    UseCards({{50.0, 0.0, 0.0, "C"}});
    ScriptedPrompts cancel;
    {
        ScopedPromptService scope(&cancel);
        LookupColourCards();
    }
    // No path is queued, so the open-file prompt is the only call and no lookup follows.
    EXPECT_EQ(cancel.calls.size(), 1u);

    const QString text = Path(QStringLiteral("notes.xls"));
    ASSERT_TRUE(WriteBytes(text, "L,a,b\r\n"));
    // A workbook without "sheet1" (loaded by its content, whatever its name).
    const QString noSheet = Path(QStringLiteral("nosheet.xls"));
    {
        Workbook wb;
        wb.Add(QStringLiteral("Data"), 0)->SetText(3, 1, QStringLiteral("name"));
        ASSERT_TRUE(wb.Save(Path(QStringLiteral("nosheet.xlsx"))));
        // The file is renamed to .xls so the test shows the workbook is loaded by its content, not
        // its extension.
        ASSERT_TRUE(QFile::rename(Path(QStringLiteral("nosheet.xlsx")), noSheet));
    }
    for (const QString& file : {text, Path(QStringLiteral("absent.xls")), noSheet}) {
        ScriptedPrompts prompts;
        prompts.paths.push_back(file);
        ScopedPromptService scope(&prompts);
        LookupColourCards();
        ASSERT_EQ(prompts.calls.size(), 2u) << file.toStdString();
        EXPECT_EQ(prompts.calls[1].caption, LoadResString(AFX_IDS_APP_TITLE));
        // Each failure gives one error message, under the application title, that names the file.
        EXPECT_TRUE(prompts.calls[1].text.contains(QFileInfo(file).fileName())) << prompts.calls[1].text.toStdString();
    }
    // A failed open writes no .xlsx.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("notes.xlsx"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("absent.xlsx"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("nosheet.xlsx"))));
}
