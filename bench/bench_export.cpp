// Save As with 20,100 records: the result-list CSV of 20,100 rows and 30
// columns (a plain table model standing for the result list), and the .cpx
// and QTX files of a standard with 20,100 samples, each written to a file;
// and the open of that .cpx file with the peak of its resident memory; the
// open of a file of the smallest records.
// Budget: 2 s for the CSV; the .cpx save and open each within 3 times the
// CSV's time of the same run (counter x_csv), the open's peak within 4 times
// the file's size (counter peak_x_file; about 8 for the smallest records).

#include "BenchMemory.h"
#include "CpxReader.h"
#include "CpxWriter.h"
#include "CsvWriter.h"
#include "KestrelDoc.h"
#include "QtxWriter.h"
#include "SafeFile.h"
#include "SourceColor.h"

#include <QStandardItemModel>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 20100;
constexpr int kColumns = 30;

std::unique_ptr<QStandardItemModel> resultList()
{
    auto list = std::make_unique<QStandardItemModel>(kRecords, kColumns);
    QStringList captions{QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("光源"),
                         QStringLiteral("测试标准")};
    for (int c = 4; c < kColumns; ++c)
        captions << QStringLiteral("Param %1").arg(c);
    list->setHorizontalHeaderLabels(captions);
    for (int r = 0; r < kRecords; ++r) {
        list->setItem(r, 0, new QStandardItem(QString::number(r + 1)));
        list->setItem(r, 1, new QStandardItem(QStringLiteral("样品%1").arg(r, 5, 10, QChar(u'0'))));
        list->setItem(r, 2, new QStandardItem(QStringLiteral("D65/10°")));
        list->setItem(r, 3, new QStandardItem(QStringLiteral("ASTM")));
        for (int c = 4; c < kColumns; ++c)
            list->setItem(r, c, new QStandardItem(QString::number(double(r % 997) / 7.0 + c, 'f', 2)));
    }
    return list;
}

std::vector<CSourceColor> records()
{
    std::vector<CSourceColor> out(kRecords);
    for (int r = 0; r < kRecords; ++r) {
        out[r].m_strName = QStringLiteral("样品%1").arg(r);
        out[r].m_nTime = 1700000000 + r;
        for (int i = 0; i < kSpectrumPoints; ++i) {
            out[r].m_fSci[i] = 40.0f + 0.37f * float(i) + 0.001f * float(r);
            out[r].m_fSce[i] = out[r].m_fSci[i] - 1.3f;
            out[r].m_fRefSci[i] = 91.7f;
            out[r].m_fRefSce[i] = 1.3f;
        }
    }
    return out;
}

// Seconds of one timed step; the CSV's, once measured, is the measure of
// the others.
double g_csvSeconds = 0;

template <typename Step>
double seconds(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void timesCsv(benchmark::State& state, double total)
{
    if (g_csvSeconds > 0 && state.iterations() > 0)
        state.counters["x_csv"] = total / double(state.iterations()) / g_csvSeconds;
}

void BM_ResultListCsv(benchmark::State& state)
{
    const auto list = resultList();
    QTemporaryDir dir;
    double total = 0;
    for (auto _ : state)
        total += seconds([&] {
            const bool ok = WriteFileReplacing(dir.filePath(QStringLiteral("list.csv")), ResultListCsvText(*list));
            benchmark::DoNotOptimize(ok);
        });
    g_csvSeconds = total / double(state.iterations());
}
BENCHMARK(BM_ResultListCsv)->Unit(benchmark::kMillisecond);

template <typename Text>
void writeSamples(benchmark::State& state, const char* name, Text text)
{
    std::vector<CSourceColor> recs = records();
    QList<CSourceColor*> samples;
    for (CSourceColor& r : recs)
        samples.append(&r);
    QTemporaryDir dir;
    double total = 0;
    for (auto _ : state)
        total += seconds([&] {
            const bool ok = WriteFileReplacing(dir.filePath(QLatin1String(name)), text(recs.front(), samples));
            benchmark::DoNotOptimize(ok);
        });
    timesCsv(state, total);
}

// As Save As writes it: from the document, a piece at a time.
void BM_ColorCpx(benchmark::State& state)
{
    std::vector<CSourceColor> recs = records();
    CKestrelDoc doc;
    doc.m_pStandard = new CSourceColor(recs.front());
    for (const CSourceColor& r : recs)
        doc.m_listSamples.append(new CSourceColor(r));
    recs.clear();
    recs.shrink_to_fit();
    QTemporaryDir dir;
    double total = 0;
    for (auto _ : state)
        total += seconds([&] {
            const bool ok = ExportColorCpx(doc, dir.filePath(QStringLiteral("x.cpx")));
            benchmark::DoNotOptimize(ok);
        });
    timesCsv(state, total);
}
BENCHMARK(BM_ColorCpx)->Unit(benchmark::kMillisecond);

void BM_Qtx(benchmark::State& state)
{
    writeSamples(state, "x.qtx", [](const CSourceColor& s, const QList<CSourceColor*>& list) {
        return QtxText(s, list);
    });
}
BENCHMARK(BM_Qtx)->Unit(benchmark::kMillisecond);

// The open of the .cpx file of a standard with 20,100 samples: the records
// as the record list gets them, and the peak resident memory of the read
// above the resident memory before it.
void BM_ColorCpxOpen(benchmark::State& state)
{
    std::vector<CSourceColor> recs = records();
    QList<CSourceColor*> samples;
    for (CSourceColor& r : recs)
        samples.append(&r);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.cpx"));
    if (!WriteFileReplacing(path, ColorCpxText(recs.front(), samples, 4))) {
        state.SkipWithError("the file could not be written");
        return;
    }
    recs.clear();
    recs.shrink_to_fit();
    const double fileMb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    double total = 0, peakMb = 0;
    for (auto _ : state) {
        CpxReader::Contents contents;
        // Free memory goes back first, so that the peak shows what the
        // read takes.
        malloc_trim(0);
        const bool peak = ResetResidentPeak();
        const long baseline = ResidentKb("VmRSS:");
        total += seconds([&] {
            if (CpxReader::Read(path, {1700000000, false}, &contents) != CpxReader::ReadStatus::Ok)
                state.SkipWithError("the file did not read");
        });
        if (peak)
            peakMb = std::max(peakMb, double(ResidentKb("VmHWM:") - baseline) / 1024.0);
        state.PauseTiming();
        contents = CpxReader::Contents();
        state.ResumeTiming();
    }
    timesCsv(state, total);
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["peak_x_file"] = peakMb / fileMb;
}
BENCHMARK(BM_ColorCpxOpen)->Unit(benchmark::kMillisecond);

// The open of a file of records as small as a file holds them: a haze
// standard with samples {"a": 0}, ten bytes each, padded with blanks to
// 10 MB. Argument: the samples; the file may make about 60,000 records, a
// million are too many (counter too_big). The peak of the memory as above.
void BM_CpxOpenOfTinyRecords(benchmark::State& state)
{
    const qsizetype samples = state.range(0);
    QByteArray text = R"({"haze_A": 1, "sampleList": [)";
    for (qsizetype i = 0; i < samples; ++i)
        text += i > 0 ? ", {\"a\": 0}" : "{\"a\": 0}";
    text += "]}";
    text += QByteArray(std::max<qsizetype>(0, (qsizetype(10) << 20) - text.size()), ' ');
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tiny.cpx"));
    if (!WriteFileReplacing(path, text)) {
        state.SkipWithError("the file could not be written");
        return;
    }
    const double fileMb = double(text.size()) / (1024.0 * 1024.0);
    text = QByteArray();
    double peakMb = 0;
    bool ok = false;
    for (auto _ : state) {
        CpxReader::Contents contents;
        malloc_trim(0);
        const bool peak = ResetResidentPeak();
        const long baseline = ResidentKb("VmRSS:");
        ok = CpxReader::Read(path, {1700000000, false}, &contents) == CpxReader::ReadStatus::Ok;
        if (peak)
            peakMb = std::max(peakMb, double(ResidentKb("VmHWM:") - baseline) / 1024.0);
        state.PauseTiming();
        contents = CpxReader::Contents();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["peak_x_file"] = peakMb / fileMb;
    state.counters["too_big"] = ok ? 0 : 1;
}
BENCHMARK(BM_CpxOpenOfTinyRecords)->Arg(60000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
