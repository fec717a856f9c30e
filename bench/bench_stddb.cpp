// The standard database with many records: page moves and a search on a
// table of 10,000 (and 100,000) records, and importing 10,000 and 100,000
// records with the peak memory of the import.
#include "AppPaths.h"
#include "BenchMemory.h"
#include "Color.h"
#include "Database.h"
#include "Prompt.h"
#include "StdRecordStore.h"
#include "stddb_bench_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_stddb";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A copy of the template with n records (cached per n).
QString database(int n)
{
    app();
    return MakeBenchDatabase(folder().filePath(QStringLiteral("db%1.mdb").arg(n)), n, 3);
}

void BM_PageMoves(benchmark::State& state)
{
    const QString path = database(int(state.range(0)));
    CStdRecordStore s;
    s.m_strDatabasePath = path;
    s.OpenDatabase();
    s.LoadFirstPage();
    const int last = s.m_nPageCount;
    int i = 0;
    for (auto _ : state) {
        // first, next, last, previous in turn
        switch (i++ % 4) {
        case 0: s.LoadFirstPage(); break;
        case 1: s.LoadNextPage(); break;
        case 2: s.LoadLastPage(); break;
        default: s.LoadPreviousPage(); break;
        }
    }
    state.counters["pages"] = last;
}
BENCHMARK(BM_PageMoves)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State& state)
{
    const QString path = database(int(state.range(0)));
    CStdRecordStore s;
    s.m_strDatabasePath = path;
    s.OpenDatabase();
    s.m_bSearch = true;
    s.m_strSearchColumn = QStringLiteral("remark");
    s.m_strKeyword = QStringLiteral("batch 42");
    for (auto _ : state)
        s.LoadFirstPage();
}
BENCHMARK(BM_Search)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Imports n records into a fresh copy of the template; the counters give
// the peak resident memory during the import above the resident memory
// before it (MB).
void BM_Import(benchmark::State& state)
{
    const QString source = database(int(state.range(0)));
    ScriptedPrompts prompts;
    ScopedPromptService scoped(&prompts);
    double peakAbove = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = folder().filePath(QStringLiteral("target.mdb"));
        QFile::remove(target);
        QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb"), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        CStdRecordStore s;
        s.m_strDatabasePath = target;
        s.OpenDatabase();
        const bool peak = ResetResidentPeak();
        const long baseline = ResidentKb("VmRSS:");
        state.ResumeTiming();
        if (!s.ImportDatabase(source))
            state.SkipWithError("import failed");
        state.PauseTiming();
        if (peak)
            peakAbove = std::max(peakAbove, double(ResidentKb("VmHWM:") - baseline) / 1024.0);
        state.ResumeTiming();
    }
    state.counters["peak_MB_above_baseline"] = peakAbove;
}
BENCHMARK(BM_Import)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
