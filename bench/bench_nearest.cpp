// The similar-colour search over 10,000 and 100,000 stored records of one
// test mode.
#include "BenchApplication.h"
#include "AppPaths.h"
#include "Color.h"
#include "ColorDisplay.h"
#include "Database.h"
#include "StdRecordStore.h"
#include "stddb_bench_data.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QApplication& app()
{
    // An offscreen platform is set only when none is chosen, so a platform given in the
    // environment stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return BenchApplication();
}

QString database(int n)
{
    app();
    // Static, so the folder and both databases live until the program exits.
    static QTemporaryDir dir;
    return MakeBenchDatabase(dir.filePath(QStringLiteral("nearest%1.mdb").arg(n)), n, 1);
}

void BM_SearchNearest(benchmark::State& state)
{
    const QString path = database(int(state.range(0)));
    CColorDisplay dlg;
    dlg.m_strDatabasePath = path;
    dlg.OpenDatabase();
    // The sought colour (L* 60, a* 5, b* 10) stays fixed, so each of the five iterations does the
    // same search.
    dlg.m_fSelLabSci[0] = 60;
    dlg.m_fSelLabSci[1] = 5;
    dlg.m_fSelLabSci[2] = 10;
    for (auto _ : state) {
        dlg.SearchNearest(0);
        // Keeps the search's result in use so the call is not optimised away.
        benchmark::DoNotOptimize(dlg.m_nFoundCount);
    }
}
BENCHMARK(BM_SearchNearest)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
