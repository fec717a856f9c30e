// The program's readers of outside files, fed damaged bytes: archive files
// (.lus) and the append that builds on one, print-settings files, setup.ini
// and the reference database. Each case ends in the reader's documented
// result (parsed, false, CArchiveException, defaults), never in a crash, a
// hang or an allocation beyond what the bytes allow; a reader that applies
// only a complete read leaves everything as it was.

#include "../archive_helpers.h"
#include "../mutations.h"

#include "test_doc_fixture.h"

#include "Archive.h"
#include "LusArchive.h"
#include "Norm.h"
#include "ProfileFile.h"
#include "ReferenceColors.h"
#include "Settings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace doctest;

namespace {

class RobustnessFiles : public DocFixture
{
protected:
    void TearDown() override
    {
        CloseReferenceDatabase();
        DocFixture::TearDown();
    }

    // Archive files as Save and Save As write them: one group, and a file
    // appended to (two groups, Lab and haze records among them).
    std::vector<QByteArray> validArchives()
    {
        MakeColorDocument(2);
        prompts.QueuePath(path(QStringLiteral("one.lus")));
        EXPECT_TRUE(doc.SaveAs(false));
        const QByteArray one = ReadAll(path(QStringLiteral("one.lus")));
        doc.SetHazeStandard(1.5f, 90.0f, 1700000500);
        doc.AddHazeSample(2.0f, 88.0f, 1700000600);
        EXPECT_TRUE(WriteAll(path(QStringLiteral("two.lus")), one));
        prompts.QueuePath(path(QStringLiteral("two.lus")));
        prompts.QueueAnswer(IDYES);   // append
        EXPECT_TRUE(doc.SaveAs(false));
        return {one, ReadAll(path(QStringLiteral("two.lus")))};
    }

    // Lays a file of these bytes where the program looks for its reference
    // database and opens it; false when refused.
    bool openDatabase(const QByteArray& bytes, QString* error = nullptr)
    {
        EXPECT_TRUE(WriteAll(ReferenceDatabasePath(), bytes));
        return OpenReferenceDatabase(error);
    }

    QByteArray makeDatabase(const QStringList& statements)
    {
        const QString file = path(QStringLiteral("made.db"));
        QFile::remove(file);
        const QString connection = QStringLiteral("robustness-writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA synchronous = OFF"));   // no disk syncs: seconds less
            q.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
            for (const QString& s : statements)
                EXPECT_TRUE(q.exec(s)) << qPrintable(s) << ": " << qPrintable(q.lastError().text());
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ReadAll(file);
    }
};

const QString kCreate = QStringLiteral("CREATE TABLE database1 (ID INTEGER PRIMARY KEY, remark TEXT, "
                                       "X_L REAL, Y_a REAL, Z_b REAL)");

} // namespace

TEST_F(RobustnessFiles, DamagedArchivesParseOrThrowAndTheAppendAgrees)
{
    const std::vector<QByteArray> valid = validArchives();
    ASSERT_EQ(valid.size(), 2u);
    const auto cases = mutations::Cases(valid, 2500, 0x1B5u, {}, 3);
    mutations::AllocationWatch watch;
    int parsed = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        const QByteArray& bytes = cases[c];
        watch.Reset();
        LusArchive::Contents contents;
        bool ok = false;
        bool threw = false;
        try {
            ok = LusArchive::Parse(bytes, &contents);
        } catch (const CArchiveException&) {
            threw = true;
        }
        EXPECT_LE(watch.Largest(), size_t(4 * bytes.size() + 65536));
        if (!ok) {
            EXPECT_FALSE(contents.norm);
            EXPECT_TRUE(contents.standards.empty() && contents.samples.empty());
        } else {
            ++parsed;
            size_t announced = 0;
            for (const auto& s : contents.standards)
                announced += size_t(s->m_nSampleCount);
            EXPECT_EQ(announced, contents.samples.size());
        }

        // The append reads the same bytes from a file; it agrees with Parse
        // and fills its base only when it builds on the file.
        if (c % 4)
            continue;
        ASSERT_TRUE(WriteAll(path(QStringLiteral("base.lus")), bytes));
        LusArchive::AppendBase base;
        base.nStandards = -7;
        const LusArchive::ReadStatus status = LusArchive::ReadAppendBase(path(QStringLiteral("base.lus")), &base);
        if (ok) {
            EXPECT_EQ(status, LusArchive::ReadStatus::Ok);
            EXPECT_EQ(base.nStandards, int32_t(contents.standards.size()));
            EXPECT_EQ(base.rest, bytes.mid(8));
        } else {
            EXPECT_EQ(status, threw && bytes.size() >= 4 ? LusArchive::ReadStatus::Damaged
                                                         : LusArchive::ReadStatus::WrongVersion);
            EXPECT_EQ(base.nStandards, -7);
            EXPECT_TRUE(base.rest.isEmpty());
        }
    }
    EXPECT_GT(parsed, 0);
}

TEST_F(RobustnessFiles, AnAppendToADamagedArchiveChangesNothing)
{
    const std::vector<QByteArray> valid = validArchives();
    const auto cases = mutations::Cases(valid, 60, 0xA99u, {}, 97);
    const QString target = path(QStringLiteral("target.lus"));
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(WriteAll(target, cases[c]));
        bool parses = false;
        try {
            parses = LusArchive::Parse(cases[c], nullptr);
        } catch (const CArchiveException&) {
        }
        doc.SetDirty();
        prompts.QueuePath(target);
        prompts.QueueAnswer(IDYES);
        EXPECT_EQ(doc.SaveAs(false), parses);
        if (!parses) {
            EXPECT_EQ(ReadAll(target), cases[c]);
            EXPECT_TRUE(doc.IsDirty());
            continue;
        }
        // The old bytes stay in front of the new group, and the whole parses.
        const QByteArray written = ReadAll(target);
        EXPECT_EQ(written.mid(8, cases[c].size() - 8), cases[c].mid(8));
        LusArchive::Contents after;
        EXPECT_TRUE(LusArchive::Parse(written, &after));
    }
}

TEST_F(RobustnessFiles, ADamagedPrintSettingsFileChangesNothing)
{
    const QString file = PrintSettingsPath(0);
    const ReportTexts texts{QStringLiteral("检测报告"), QStringLiteral("样品"), QStringLiteral("Firma"),
                            QStringLiteral("QA"), QString(300, u't')};
    CNorm norm;
    norm.m_nFormula = 6;
    norm.m_fTolDEcmc = 0.8f;
    norm.m_strFailDEab = QStringLiteral("NG");
    ASSERT_TRUE(WritePrintSettingsFile(file, texts, norm));
    const QByteArray whole = ReadAll(file);
    const auto cases = mutations::Cases({whole}, 2000, 0xDEFu);

    const ReportTexts before{QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("c"),
                             QStringLiteral("d"), QStringLiteral("p")};
    CNorm normBefore;
    normBefore.m_fTolL = 7.0f;
    mutations::AllocationWatch watch;
    int read = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(WriteAll(file, cases[c]));
        ReportTexts got = before;
        CNorm gotNorm(normBefore);
        watch.Reset();
        const bool ok = ReadPrintSettingsFile(file, &got, &gotNorm);
        EXPECT_LE(watch.Largest(), size_t(4 * cases[c].size() + 65536));
        if (ok) {
            ++read;
            continue;
        }
        EXPECT_EQ(got.m_strReportTitle, before.m_strReportTitle);
        EXPECT_EQ(got.m_strSampleName, before.m_strSampleName);
        EXPECT_EQ(got.m_strCompany, before.m_strCompany);
        EXPECT_EQ(got.m_strDepartment, before.m_strDepartment);
        EXPECT_EQ(got.m_strTester, before.m_strTester);
        EXPECT_EQ(StoreToBytes(gotNorm), StoreToBytes(normBefore));
    }
    EXPECT_GT(read, 0);
}

TEST_F(RobustnessFiles, ADamagedSetupIniLoadsAndSavesItsOwnValues)
{
    doc.m_fCmcL = 1.5f;
    doc.m_nTestMode = 2;
    doc.m_nHazeStandard = 1;
    doc.SaveSetup();
    QByteArray valid = ReadAll(SetupIniPath());
    valid += "[setup]\r\nm_nGyType=4\r\nDegree_mode=1\r\ndatastyle2=3\r\n";   // a second [setup] is ignored
    valid.replace("[DEcmc]", "; by hand\r\n[DEcmc]");
    const std::vector<QByteArray> tokens = {"\r", "\n", "=", "[", "]", "[setup]", "test_mode=", "-",
                                            "99999999999999999999", "1e39", "\xFF\xFE", QByteArray(1, '\0')};
    const auto cases = mutations::Cases({valid}, 400, 0x5E7u, tokens, 3);
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(WriteAll(SetupIniPath(), cases[c]));
        doc.LoadSetup();
        const int testMode = doc.m_nTestMode, standard = doc.m_nHazeStandard, caliber = doc.m_nHazeCaliber;
        const int gy = doc.m_nGyType[0];
        // What SaveSetup writes reads back, and the keys it does not write
        // keep their values.
        doc.SaveSetup();
        doc.LoadSetup();
        EXPECT_EQ(doc.m_nTestMode, testMode);
        EXPECT_EQ(doc.m_nHazeStandard, standard);
        EXPECT_EQ(doc.m_nHazeCaliber, caliber);
        EXPECT_EQ(doc.m_nGyType[0], gy);
    }
}

TEST_F(RobustnessFiles, DamagedReferenceDatabasesAreReadOrRefused)
{
    QStringList statements{kCreate};
    for (int i = 0; i < 70; ++i)
        statements << QStringLiteral("INSERT INTO database1 (remark, X_L, Y_a, Z_b) VALUES ('色%1', %2, %3, %4)")
                          .arg(i).arg(20 + i).arg(1 + i).arg(-1 - i);
    const QByteArray valid = makeDatabase(statements);
    ASSERT_GT(valid.size(), 4096);
    const auto cases = mutations::Cases({valid}, 500, 0xDB1u, {}, 61);

    mutations::AllocationWatch watch;
    int read = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        watch.Reset();
        if (openDatabase(cases[c])) {
            RefColorEntry entries[kRefColorCount];
            entries[3].m_strName = QStringLiteral("kept");
            entries[3].m_fL = 9.0f;
            const int n = ReadReferenceColors(entries, kRefColorCount);
            EXPECT_GE(n, -1);
            EXPECT_LE(n, kRefColorCount);
            if (n < 0) {
                EXPECT_EQ(entries[3].m_strName, QStringLiteral("kept"));
                EXPECT_EQ(entries[3].m_fL, 9.0f);
            } else {
                ++read;
            }
        }
        CloseReferenceDatabase();
        // SQLite's page cache is at most 2 MB.
        EXPECT_LE(watch.Largest(), size_t(4 << 20));
    }
    EXPECT_GT(read, 0);
}

// Tables of the wrong shape: read with what converts, or refused at once. A
// view or a computed column would run the file's own SQL at start-up (a query
// without end, a huge allocation): such a file is refused for what its schema
// says, before anything of it runs.
TEST_F(RobustnessFiles, ReferenceTablesOfEveryShape)
{
    const QString view = QStringLiteral(
        "CREATE VIEW database1 AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
        "SELECT x AS X_L, x AS Y_a, x AS Z_b, 'n' AS remark FROM r WHERE x < 0");
    struct Case
    {
        const char* what;
        QStringList statements;
        int rows;   // -1: refused
        const char* why = "";   // what the refusal says
    };
    const Case cases[] = {
        {"text, blob and huge numbers",
         {kCreate, "INSERT INTO database1 (remark, X_L, Y_a, Z_b) VALUES (X'FF00', 'abc', X'0102', 1e308), "
                   "(12, 9223372036854775807, -1e309, NULL), (NULL, NULL, NULL, NULL)"},
         3},
        {"columns without types", {"CREATE TABLE database1 (X_L, Y_a, Z_b, remark)",
                                   "INSERT INTO database1 VALUES ('1.5e2x', ' 7 ', 'NaN', zeroblob(100000))"},
         1},
        {"no rows", {kCreate}, 0},
        {"without rowid", {"CREATE TABLE database1 (remark TEXT PRIMARY KEY, X_L, Y_a, Z_b) WITHOUT ROWID",
                           "INSERT INTO database1 VALUES ('a', 1, 2, 3)"},
         1},
        {"upper-case table name", {"CREATE TABLE DATABASE1 (X_L, Y_a, Z_b, remark)",
                                   "INSERT INTO DATABASE1 VALUES (1, 2, 3, 'a')"},
         1},
        {"a column missing", {"CREATE TABLE database1 (X_L, Y_a, remark)"}, -1, "no such column"},
        {"a view without end", {view}, -1, "database1 is not a stored table"},
        {"a view over a table",
         {"CREATE TABLE t (X_L, Y_a, Z_b, remark)", "INSERT INTO t VALUES (1, 2, 3, 'a')",
          "CREATE VIEW database1 AS SELECT * FROM t"},
         -1, "database1 is not a stored table"},
        {"a column computed on read",
         {"CREATE TABLE database1 (X_L, Y_a, Z_b, remark AS (hex(zeroblob(20000000))))",
          "INSERT INTO database1 VALUES (1, 2, 3)"},
         -1, "database1 has a computed column (remark)"},
        {"an index of the name", {"CREATE TABLE t (X_L, Y_a, Z_b, remark)", "CREATE INDEX database1 ON t (X_L)"},
         -1, "database1 is not a stored table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = makeDatabase(c.statements);
        mutations::AllocationWatch watch;
        QString error;
        const bool opened = openDatabase(bytes, &error);
        EXPECT_EQ(opened, c.rows >= 0) << qPrintable(error);
        if (opened) {
            RefColorEntry entries[kRefColorCount];
            EXPECT_EQ(ReadReferenceColors(entries, kRefColorCount, &error), c.rows) << qPrintable(error);
        } else {
            // Refused for what the schema holds: nothing of the file's own
            // SQL ran (a view without end would not have returned).
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.why))) << qPrintable(error);
        }
        CloseReferenceDatabase();
        EXPECT_LE(watch.Largest(), size_t(8 << 20));
    }
}
