// What refusing an outside file costs: a settings file beyond the size limit
// (16 MiB of line breaks: loaded, read by key twice and written to, each
// refused without reading it; parsed, such a file took about a hundred times
// its size in memory and a second for each ten million lines), and reference
// databases whose table would run the file's own SQL (a view without end, a
// column computed on read as 40 MB of text), opened and refused for their
// schema.
//
// The tests check what proves the refusal without a clock: the bytes the
// process read (tests/platform/test_robustness_profilefile.cpp) and the
// reason the refusal gives (tests/app/test_robustness_files.cpp).
//
// Budgets: the settings file ≤ 3 s of processor time, a database ≤ 5 s.
// Measured (RelWithDebInfo, 8 cores, processor time, median of 5): idle,
// 0.05 ms for the settings file, 0.12 to 0.14 ms for a database; with two
// busy loops per core 0.07 ms and 0.20 to 0.23 ms.

#include "BenchApplication.h"
#include "ProfileFile.h"
#include "ReferenceColors.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Files {
    Files()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        BenchApplication();
        qputenv("ORVELA_HOME", home.path().toLocal8Bit());
        QDir().mkpath(home.filePath(QStringLiteral("resources")));
        settings = home.filePath(QStringLiteral("setup.ini"));
        QFile f(settings);
        if (!f.open(QIODevice::WriteOnly)
            || f.write("[setup]\r\ntest_mode=2\r\n" + QByteArray(16 << 20, '\n')) <= ProfileFile::kMaxFileSize)
            error = "the settings file could not be written";
    }
    // A database of these statements, where the program looks for its
    // reference database.
    bool MakeDatabase(const QStringList& statements)
    {
        const QString path = ReferenceDatabasePath();
        QFile::remove(path);
        const QString connection = QStringLiteral("bench-writer");
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            ok = db.open();
            QSqlQuery q(db);
            for (const QString& s : statements)
                ok = ok && q.exec(s);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok;
    }

    QTemporaryDir home;
    QString settings;
    const char* error = nullptr;
};

Files& Shared()
{
    static Files* f = new Files;
    return *f;
}

void BM_SettingsFileBeyondTheLimit(benchmark::State& state)
{
    Files& f = Shared();
    if (f.error) {
        state.SkipWithError(f.error);
        return;
    }
    for (auto _ : state) {
        ProfileFile g;
        bool refused = !g.Load(f.settings);
        refused = refused && GetPrivateProfileString(QStringLiteral("setup"), QStringLiteral("test_mode"),
                                                     QStringLiteral("def"), f.settings) == QStringLiteral("def");
        refused = refused && GetPrivateProfileInt(QStringLiteral("setup"), QStringLiteral("test_mode"), 5, f.settings) == 5;
        refused = refused && !WritePrivateProfileString(QStringLiteral("setup"), QStringLiteral("test_mode"),
                                                        QStringLiteral("3"), f.settings);
        if (!refused) {
            state.SkipWithError("the file was not refused");
            return;
        }
    }
}
BENCHMARK(BM_SettingsFileBeyondTheLimit)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

void RefuseDatabase(benchmark::State& state, const QStringList& statements)
{
    Files& f = Shared();
    if (!f.MakeDatabase(statements)) {
        state.SkipWithError("the database could not be made");
        return;
    }
    for (auto _ : state) {
        QString error;
        const bool opened = OpenReferenceDatabase(&error);
        CloseReferenceDatabase();
        if (opened) {
            state.SkipWithError("the database was not refused");
            return;
        }
    }
}

void BM_ReferenceDatabaseWithAViewWithoutEnd(benchmark::State& state)
{
    RefuseDatabase(state, {QStringLiteral("CREATE VIEW database1 AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL "
                                          "SELECT x + 1 FROM r) SELECT x AS X_L, x AS Y_a, x AS Z_b, 'n' AS remark "
                                          "FROM r WHERE x < 0")});
}
BENCHMARK(BM_ReferenceDatabaseWithAViewWithoutEnd)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReferenceDatabaseWithAComputedColumn(benchmark::State& state)
{
    RefuseDatabase(state, {QStringLiteral("CREATE TABLE database1 (X_L, Y_a, Z_b, remark AS (hex(zeroblob(20000000))))"),
                           QStringLiteral("INSERT INTO database1 VALUES (1, 2, 3)")});
}
BENCHMARK(BM_ReferenceDatabaseWithAComputedColumn)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()
    ->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
