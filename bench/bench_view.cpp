// The result list with a full instrument memory in the document: one
// standard and 20,099 samples (20,100 records, as 100 standards with 200
// samples each), geometries SCI, SCE and both in turn, three illuminant/
// observer sets, 30 columns.
// Budgets: a rebuild under 100 ms; the texts of one screen (40 rows x 30
// columns) under 16 ms from an empty cache; under 200 MB for the records,
// their rows and the view.

#include "BenchApplication.h"
#include "KestrelDoc.h"
#include "KestrelView.h"
#include "Norm.h"
#include "RecordContext.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kRecords = 20100;
constexpr int kScreenRows = 40;
constexpr int kScreenColumns = 30;

double residentMegabytes()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %lf kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb / 1024.0;
}

struct FrameNames : IFrameServices
{
};

struct World
{
    QTemporaryDir folder;
    FrameNames frame;
    std::unique_ptr<CKestrelDoc> doc;
    std::unique_ptr<CKestrelView> view;
    double megabytes = 0;

    World()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        BenchApplication();
        const double before = residentMegabytes();

        // The program folder, as the program reads it.
        qputenv("ORVELA_HOME", folder.path().toLocal8Bit());
        LoadStringTables(QCoreApplication::applicationDirPath() + QStringLiteral("/resources/strings"), 0);
        const char* columns[] = {"L*", "a*", "b*", "c*", "h", "DL*", "Da*", "Db*", "Dc*", "DH*", "DE*ab",
                                 "P/F DE*ab", "DE*00", "P/F DE*00", "DEcmc", "X", "Y", "Z", "x", "y",
                                 "WI(CIE)", "YI(ASTM E313-10)", "Milm", "CP", "Haze", "Total Tran"};
        QByteArray ini = "[strsetbel]\r\nncount=" + QByteArray::number(kScreenColumns - 4) + "\r\n";
        for (int i = 0; i < kScreenColumns - 4; ++i)
            ini += QByteArray::number(i) + "=" + columns[i] + "\r\n";
        QFile f(folder.path() + QStringLiteral("/setup.ini"));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
        f.close();

        doc = std::make_unique<CKestrelDoc>();
        doc->SetFrameServices(&frame);
        doc->OnNewDocument();
        doc->m_nDataStyle[0] = doc->m_nDataStyle[1] = 1;
        doc->m_nGyType[0] = IllD65;
        doc->m_nGyType[1] = IllA;
        doc->m_nGyType[2] = IllF11;
        doc->m_nDegreeMode[1] = Observer2;
        float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
        const auto spectrum = [&](double shift) {
            for (int i = 0; i < kSpectrumPoints; ++i) {
                const double w = 360 + 10 * i;
                sci[i] = float(10 + 68 / (1 + std::exp(-(w - 560 - shift) / 28)));
                sce[i] = sci[i] * 0.97f;
            }
        };
        spectrum(0);
        doc->SetColorStandard(sci, sce, TestModeBoth, 1700000000);
        for (int k = 1; k < kRecords; ++k) {
            spectrum(double(k % 97) * 0.3);
            CSourceColor rec(k % 3, sci, sce, sci, sce, 1700000000 + k,
                             QStringLiteral("Sample%1").arg(k));
            doc->AddSampleCopy(rec);
        }
        view = std::make_unique<CKestrelView>(doc.get(), nullptr, ViewTimings{3600000, 3600000});
        view->resize(1600, 1000);
        view->CreatePanels();
        view->RebuildResultList();
        // One screen's texts made once, as the list shows them.
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenColumns; ++c)
                view->ResultCellText(view->ResultRowCount() / 2 + r, c);
        megabytes = residentMegabytes() - before;
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_RebuildResultList(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state)
        w.view->RebuildResultList();
    state.counters["rows"] = w.view->ResultRowCount();
    state.counters["records"] = double(w.doc->m_listSamples.size() + 1);
    state.counters["MB"] = w.megabytes;
}
BENCHMARK(BM_RebuildResultList)->Unit(benchmark::kMillisecond);

// A rebuild as the user sees it: the list laid out again and its last
// screen painted.
void BM_RebuildAndPaint(benchmark::State& state)
{
    World& w = world();
    QTableView* list = w.view->m_listResult;
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        w.view->RebuildResultList();
        QCoreApplication::processEvents();
        list->viewport()->render(&image);
    }
}
BENCHMARK(BM_RebuildAndPaint)->Unit(benchmark::kMillisecond);

// The texts of 40 rows x 30 columns in the middle of the list, from an empty
// cache (every record of the screen computed and formatted).
void BM_ScreenTexts(benchmark::State& state)
{
    World& w = world();
    const int first = w.view->ResultRowCount() / 2;
    for (auto _ : state) {
        w.view->ResultModel().InvalidateTexts();
        for (int r = first; r < first + kScreenRows; ++r)
            for (int c = 0; c < kScreenColumns; ++c)
                benchmark::DoNotOptimize(w.view->ResultCellText(r, c));
    }
}
BENCHMARK(BM_ScreenTexts)->Unit(benchmark::kMillisecond);

// The screen in the middle of the list painted by the list, from an empty
// cache (cold) or with every text in the cache.
void paintScreen(benchmark::State& state, bool cold)
{
    World& w = world();
    QTableView* list = w.view->m_listResult;
    list->scrollTo(list->model()->index(w.view->ResultRowCount() / 2, 0), QAbstractItemView::PositionAtTop);
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        if (cold)
            w.view->ResultModel().InvalidateTexts();
        list->viewport()->render(&image);
    }
    state.counters["visible_rows"] = list->rowAt(list->viewport()->height() - 1) - list->rowAt(0) + 1;
}
void BM_PaintScreen(benchmark::State& state) { paintScreen(state, true); }
void BM_PaintScreenWarm(benchmark::State& state) { paintScreen(state, false); }
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScreenWarm)->Unit(benchmark::kMillisecond);

// Update in place after a tolerance change, and the refresh that follows
// (summary list, chart panels and trend, column widths).
void BM_UpdateResultRows(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state)
        w.view->UpdateResultRows();
}
BENCHMARK(BM_UpdateResultRows)->Unit(benchmark::kMillisecond);

void BM_RefreshDisplays(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state)
        w.view->RefreshDisplays();
}
BENCHMARK(BM_RefreshDisplays)->Unit(benchmark::kMillisecond);

} // namespace
