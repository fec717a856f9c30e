// Workbooks of records: 1,000 records of test mode 2 in the spectral layout
// (2,000 rows of 47 cells) written and saved as .xlsx, and loaded back with
// every record read. Budget: 1 s for each.

#include "Cofficeexecl.h"
#include "Color.h"
#include "SourceColor.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 1000;

std::vector<std::unique_ptr<CColor>> records()
{
    std::vector<std::unique_ptr<CColor>> out;
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    for (int r = 0; r < kRecords; ++r) {
        for (int i = 0; i < kSpectrumPoints; ++i) {
            // Each point cycles through 60 steps, so records differ: for r = 1, i = 2, (7 + 2) %
            // 60 = 9 gives 29.125, and sce 27.625.
            sci[i] = 20.0f + float((r * 7 + i) % 60) + 0.125f;
            sce[i] = sci[i] - 1.5f;
        }
        auto c = std::make_unique<CColor>(sci, sce, 2, 0, 4, nullptr, 0);
        // Names are padded to four digits, so record 7 becomes 样品0007.
        c->m_strName = QStringLiteral("样品%1").arg(r, 4, 10, QChar(u'0'));
        out.push_back(std::move(c));
    }
    return out;
}

// Each record takes two rows below the header, starting at row 2: record 0 at row 2, record 999 at
// row 2000.
void writeAll(Cofficeexecl& x, const std::vector<std::unique_ptr<CColor>>& colours)
{
    x.NewWorkbook();
    x.WriteSpectralHeader();
    for (size_t i = 0; i < colours.size(); ++i)
        x.WriteSpectralRecord(colours[i].get(), 2 + 2 * int(i));
}

void BM_WriteAndSaveSpectral(benchmark::State& state)
{
    const auto colours = records();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.xlsx"));
    for (auto _ : state) {
        Cofficeexecl x(path);
        writeAll(x, colours);
        if (!x.SaveAndQuit())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_WriteAndSaveSpectral)->Unit(benchmark::kMillisecond);

void BM_LoadAndReadSpectral(benchmark::State& state)
{
    const auto colours = records();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.xlsx"));
    {
        // The workbook is written once before timing, so each iteration measures only the load and
        // the reads.
        Cofficeexecl x(path);
        writeAll(x, colours);
        x.SaveAndQuit();
    }
    for (auto _ : state) {
        Cofficeexecl x(path);
        if (!x.OpenWorkbookSheet2()) {
            state.SkipWithError("load failed");
            // Ends the timed loop once the benchmark is marked skipped.
            break;
        }
        float sum = 0;
        // Walks the same two-row stride the writer used until no record is found at a row.
        for (int n = 2; x.HasRecordAt(n); n += 2) {
            benchmark::DoNotOptimize(x.ReadRecordName(n));
            // The sum feeds DoNotOptimize, keeping the reads from being discarded.
            sum += x.ReadSpectra(n)[42] + float(x.ReadTestMode(n));
        }
        benchmark::DoNotOptimize(sum);
        x.QuitWithoutSaving();
    }
}
BENCHMARK(BM_LoadAndReadSpectral)->Unit(benchmark::kMillisecond);

} // namespace
