// The memory read and the record list: a full read over a pseudo-terminal
// (the simulator runs in a child process, so the program's CPU time and the
// simulator's are measured apart), decoding and listing 20,100 records,
// "调出全部" with the result list rebuilt, and the heap after ten read-and-
// close cycles.
//
// And the open of a .lus just under its bound (the open command's reader,
// with its time and the peak of its resident memory against the file's
// size).
//
// Budgets: the program ≤ 4 s of CPU for a full read; decoding and listing
// ≤ 0.5 s; load all with the rebuild ≤ 1.5 s; the records ≤ 40 MB beside the
// 8 MiB image; ten cycles grow the heap by < 2 MB.

#include "BenchApplication.h"
#include "BenchMemory.h"
#include "CpxWriter.h"
#include "GetFileDlg.h"
#include "InstrumentSimulator.h"
#include "KestrelDoc.h"
#include "KestrelView.h"
#include "LusArchive.h"
#include "Norm.h"
#include "MainFrm.h"
#include "Prompt.h"
#include "SafeFile.h"
#include "SerialPort.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

std::vector<uint8_t> fullImage()
{
    std::vector<uint8_t> image(size_t(sim::kMemoryImageSize), 0);
    for (int k = 0; k < 100; ++k) {
        sim::MemoryRecord r;
        r.name = QStringLiteral("S%1").arg(k);
        for (int i = 0; i < 43; ++i) {
            r.first[size_t(i)] = 20.0f + float(i) + float(k) * 0.1f;
            r.second[size_t(i)] = 1.0f + float(i) * 0.01f;
        }
        sim::PutRecord(image, k, -1, r);
        for (int j = 0; j < 200; ++j) {
            r.name = QStringLiteral("s%1.%2").arg(k).arg(j);
            r.mode = int8_t(j % 3);
            sim::PutRecord(image, k, j, r);
        }
    }
    return image;
}

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double heapMegabytes()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

struct FrameNames : IFrameServices {};

struct World
{
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    FrameNames names;
    std::unique_ptr<CKestrelDoc> doc;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CKestrelView> view;
    std::vector<uint8_t> image = fullImage();

    World()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        BenchApplication();
        SetPromptService(&prompts);
        // The program folder, as the program reads it.
        qputenv("ORVELA_HOME", folder.path().toLocal8Bit());
        LoadStringTables(QCoreApplication::applicationDirPath() + QStringLiteral("/resources/strings"), 0);
        doc = std::make_unique<CKestrelDoc>();
        frame = std::make_unique<CMainFrame>();
        frame->OnCreate();
        frame->SetActiveDocument(doc.get());
        doc->SetFrameServices(frame.get());
        doc->OnNewDocument();
        doc->m_nModelCode = 1281;
        view = std::make_unique<CKestrelView>(doc.get(), nullptr, ViewTimings{3600000, 3600000});
        view->resize(1600, 1000);
        view->CreatePanels();
        doc->SetViewServices(view.get());
        frame->SetActiveView(view.get());
        frame->m_pDoc = doc.get();
        frame->m_pView = view.get();
    }
    std::unique_ptr<ThGetFileDlg> Dialog()
    {
        auto d = std::make_unique<ThGetFileDlg>();
        d->m_pDoc = doc.get();
        d->m_pView = view.get();
        d->m_pFrame = frame.get();
        d->m_pImage = image.data();
        d->OnInitDialog();
        return d;
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_DecodeAndList20100Records(benchmark::State& state)
{
    World& w = world();
    double records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = heapMegabytes();
        auto d = w.Dialog();
        state.ResumeTiming();
        d->OnMemoryReadDone();
        benchmark::DoNotOptimize(d->m_listStandards->count());
        state.PauseTiming();
        records = heapMegabytes() - before;
        d.reset();
        state.ResumeTiming();
    }
    state.counters["records_MB"] = records;
}
BENCHMARK(BM_DecodeAndList20100Records)->Unit(benchmark::kMillisecond)->Iterations(3);

// One standard of a .cpx with 20,000 samples chosen in the record list: its
// rows made and its columns fitted to their captions and cells.
void BM_ListTwentyThousandSamples(benchmark::State& state)
{
    World& w = world();
    constexpr int kSamples = 20000;
    std::vector<CSourceColor> records(kSamples + 1);
    for (int r = 0; r <= kSamples; ++r) {
        records[r].m_strName = QStringLiteral("样品%1").arg(r);
        records[r].m_nTime = 1700000000 + r;
        records[r].m_strTestStandard = QStringLiteral("ASTM");
        for (int i = 0; i < 43; ++i) {
            records[r].m_fSci[i] = 40.0f + 0.37f * float(i);
            records[r].m_fSce[i] = 38.0f;
            records[r].m_fRefSci[i] = 91.7f;
            records[r].m_fRefSce[i] = 1.3f;
        }
    }
    QList<CSourceColor*> samples;
    for (int r = 1; r <= kSamples; ++r)
        samples.append(&records[r]);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.cpx"));
    auto d = w.Dialog();
    d->m_pImage = nullptr;
    if (!WriteFileReplacing(path, ColorCpxText(records.front(), samples, 4)) || !d->LoadJsonFile(path)) {
        state.SkipWithError("the file could not be written or read");
        return;
    }
    d->OnTimer(ThGetFileDlg::IDT_START_READER);
    d->FillStandardList();
    for (auto _ : state) {
        d->m_listStandards->setCurrentRow(-1);
        d->OnSelChangeStandards();
        d->m_listStandards->setCurrentRow(0);
        d->OnSelChangeStandards();
    }
    state.counters["rows"] = d->m_listRecords->rowCount();
}
BENCHMARK(BM_ListTwentyThousandSamples)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadAllWithRebuild(benchmark::State& state)
{
    World& w = world();
    auto d = w.Dialog();
    d->OnMemoryReadDone();
    for (auto _ : state) {
        d->OnLoadAll();
        benchmark::DoNotOptimize(w.doc->m_listSamples.size());
    }
}
BENCHMARK(BM_LoadAllWithRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TenReadAndCloseCycles(benchmark::State& state)
{
    World& w = world();
    double growth = 0;
    for (auto _ : state) {
        { auto warm = w.Dialog(); warm->OnMemoryReadDone(); }
        const double before = heapMegabytes();
        for (int i = 0; i < 10; ++i) {
            auto d = w.Dialog();
            d->OnMemoryReadDone();
            d->m_listStandards->setCurrentRow(i);
            d->reject();
        }
        growth = heapMegabytes() - before;
    }
    state.counters["heap_growth_MB"] = growth;
}
BENCHMARK(BM_TenReadAndCloseCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

// A .lus just under its bound: one standard whose samples are one record
// repeated, read as the open command reads it.
void BM_LusOpenAtItsBound(benchmark::State& state)
{
    World& w = world();
    const QString path = w.folder.filePath(QStringLiteral("bound.lus"));
    {
        CSourceColor record;
        record.m_strName = QStringLiteral("样品00001");
        for (int i = 0; i < kSpectrumPoints; ++i)
            record.m_fSci[i] = record.m_fSce[i] = 40.0f + float(i);
        const qsizetype one = LusArchive::GroupBytes(record, {&record}).size()
                              - LusArchive::GroupBytes(record, {}).size();
        const qsizetype head = LusArchive::NewFileBytes(CNorm(), 1, record, {}).size();
        QList<CSourceColor*> samples(qsizetype((LusArchive::kMaxFileBytes - head) / one), &record);
        if (!WriteFileReplacing(path, LusArchive::NewFileBytes(CNorm(), 1, record, samples))) {
            state.SkipWithError("the file could not be written");
            return;
        }
        state.counters["records"] = double(samples.size() + 1);
    }
    const double fileMb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<ThGetFileDlg>();
        malloc_trim(0);
        const bool peak = ResetResidentPeak();
        const long baseline = ResidentKb("VmRSS:");
        state.ResumeTiming();
        if (!d->LoadArchiveFile(path))
            state.SkipWithError("the file did not read");
        state.PauseTiming();
        if (peak)
            peakMb = std::max(peakMb, double(ResidentKb("VmHWM:") - baseline) / 1024.0);
        d.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["peak_x_file"] = peakMb / fileMb;
}
BENCHMARK(BM_LusOpenAtItsBound)->Unit(benchmark::kMillisecond)->Iterations(2);

// The whole read over the pseudo-terminal, the simulator in a child.
void BM_FullReadOverPty(benchmark::State& state)
{
    World& w = world();
    QTemporaryDir dir;
    const QString port = dir.path() + QStringLiteral("/instrument");
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            auto* s = new sim::InstrumentSimulator(1281);
            s->memory = w.image;
            if (!s->Start(port))
                _exit(2);
            QCoreApplication::exec();
            _exit(0);
        }
        QElapsedTimer wait;
        wait.start();
        while (!QFileInfo::exists(port) && !wait.hasExpired(5000))
            usleep(1000);
        qputenv("ORVELA_PORT", port.toLocal8Bit());
        // The frame's own link start, once: its start timer (run by the
        // frame's creation) would otherwise open the link a second time
        // while the read runs, and start the handshake over.
        w.frame->OnTimer(CMainFrame::IDT_LINK_START);
        wait.restart();
        while (!(w.frame->Link().IsUp() && w.frame->Link().HandshakeStage() == 0) && !wait.hasExpired(10000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        w.frame->m_fnCreateRecordList = [&w] {
            auto d = std::make_unique<ThGetFileDlg>();
            d->m_pDoc = w.doc.get();
            d->m_pView = w.view.get();
            d->m_pFrame = w.frame.get();
            return std::unique_ptr<CRecordListBase>(std::move(d));
        };
        double cpu = 0, wall = 0;
        w.prompts.QueueModal([&](QDialog& dlg) {
            auto& d = static_cast<ThGetFileDlg&>(dlg);
            const double cpu0 = cpuSeconds(RUSAGE_SELF);
            QElapsedTimer clock;
            clock.start();
            // Blocks until something happens, as the dialog's own loop does.
            QTimer beat;
            beat.start(50);
            while (d.m_listStandards->count() < 100 && !clock.hasExpired(300000))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            wall = double(clock.elapsed()) / 1000.0;
            cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
            return IDCANCEL;
        });
        // The records the benchmarks before loaded are not to be saved: No
        // to the question.
        if (w.doc->IsDirty())
            w.prompts.QueueAnswer(IDNO);
        w.frame->OnGetInstrumentData();
        w.frame->Link().Port()->Close();
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        state.counters["program_cpu_s"] = cpu;
        state.counters["simulator_cpu_s"] = cpuSeconds(RUSAGE_CHILDREN);
        state.counters["wall_s"] = wall;
        state.counters["blocks"] = w.frame->Link().MemoryRead().BlocksReceived();
    }
}
BENCHMARK(BM_FullReadOverPty)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
