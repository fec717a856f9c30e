// The similar-colour search over 10,000 stored records of one test mode.
#include "AppPaths.h"
#include "Color.h"
#include "ColorDisplay.h"
#include "Database.h"
#include "StdRecordStore.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_nearest";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// A copy of the template with n spectral records of test mode 0.
QString database(int n)
{
    app();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nearest%1.mdb").arg(n));
    if (QFile::exists(path))
        return path;
    QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb"), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    CStdRecordStore s;
    s.m_strDatabasePath = path;
    s.OpenDatabase();
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    QString error;
    s.Connection()->BeginTransaction(&error);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < kSpectrumPoints; ++k) {
            sci[k] = 5.0f + float((i * 7 + k * 3) % 90);
            sce[k] = sci[k] - 1.5f;
        }
        CColor c(sci, sce, 0, 0, 4, nullptr, 0);
        c.m_strName = QStringLiteral("record %1").arg(i);
        s.AddRecord(&c);
    }
    s.Connection()->Commit(&error);
    return path;
}

void BM_SearchNearest(benchmark::State& state)
{
    const QString path = database(int(state.range(0)));
    CColorDisplay dlg;
    dlg.m_strDatabasePath = path;
    dlg.OpenDatabase();
    dlg.m_fSelLabSci[0] = 60;
    dlg.m_fSelLabSci[1] = 5;
    dlg.m_fSelLabSci[2] = 10;
    for (auto _ : state) {
        dlg.SearchNearest(0);
        benchmark::DoNotOptimize(dlg.m_nFoundCount);
    }
}
BENCHMARK(BM_SearchNearest)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
