// Reports written to PDF (A4, 600 dpi): the multiple test report and the
// graphics-and-text report (three charts and the data pages) of a standard
// with 200 samples, and the multiple test report of 20,100 samples, also as
// the preview and the printer make it: with its progress (the event loop
// turned between pages, the progress dialog on the offscreen screen).
// Budget: 1 s for each report of 200 samples.

#include "BenchApplication.h"
#include "KestrelDoc.h"
#include "KestrelView.h"
#include "MainFrm.h"
#include "ParamTable.h"
#include "ReportProgress.h"
#include "RecordContext.h"
#include "../tests/fixed_instrument.h"
#include "SourceColor.h"
#include "StringTable.h"
#include "ViewServices.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Frame : IFrameServices
{
};

// One program folder, document, frame and view for the run.
struct Setup
{
    QTemporaryDir folder;
    Frame services;
    std::unique_ptr<CKestrelDoc> doc;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CKestrelView> view;
    std::unique_ptr<FixedInstrument> instrument;

    Setup()
    {
        // The program folder, as the program reads it.
        qputenv("ORVELA_HOME", folder.path().toLocal8Bit());
        LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), 0);
        GetRecordContext() = RecordContext{};
        doc = std::make_unique<CKestrelDoc>();
        doc->SetFrameServices(&services);
        frame = std::make_unique<CMainFrame>();
        // The reference spectra of a haze calibration, as the link handed
        // them on.
        instrument = std::make_unique<FixedInstrument>();
        for (int i = 0; i < kSpectrumPoints; ++i) {
            instrument->refs.m_arrCalSpectrum1[i] = 92.0f;
            instrument->refs.m_arrCalSpectrum2[i] = 1.5f;
        }
        doc->OnNewDocument();
        frame->m_pDoc = doc.get();
        const QStringList columns = {QStringLiteral("L*"), QStringLiteral("a*"), QStringLiteral("b*"),
                                     QStringLiteral("DE*ab"), QStringLiteral("DEcmc"), QStringLiteral("c*"),
                                     QStringLiteral("h"), QStringLiteral("550nm")};
        for (int i = 0; i < columns.size(); ++i)
            frame->m_strPrintParams[size_t(i)] = columns[i];
        frame->m_nPrintParamCount = int(columns.size());
        // Every caption names a parameter or a wavelength: all eight columns
        // are filled.
        for (const QString& c : columns)
            if (FindResultParam(c) < 0 && !c.endsWith(QLatin1String("nm")))
                qFatal("bench_print: %s names no parameter", qPrintable(c));
        view = std::make_unique<CKestrelView>(doc.get(), nullptr, ViewTimings{600000, 600000});
    }

    void Samples(int n)
    {
        doc->DeleteAllSamples();
        float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
        for (int i = 0; i < kSpectrumPoints; ++i) {
            sci[i] = 40.0f + 0.4f * float(i);
            sce[i] = sci[i] - 1.5f;
        }
        doc->SetColorStandard(sci, sce, 0, 1700000000);
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < kSpectrumPoints; ++i) {
                sci[i] = 40.0f + 0.4f * float(i) + 0.01f * float(k % 300);
                sce[i] = sci[i] - 1.5f;
            }
            doc->AddColorSample(sci, sce, 0, 1700000001 + k);
        }
    }

    bool Write(const QString& path, bool withProgress)
    {
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        if (!withProgress)
            return view->PrintPages(writer);
        CReportProgress progress(nullptr);
        return PrintReportPages(*view, writer, &progress) == ReportRun::Done;
    }
};

Setup& setup()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication();
    static Setup s;
    return s;
}

void report(benchmark::State& state, signed char kind, int samples, bool withProgress = false)
{
    Setup& s = setup();
    s.Samples(samples);
    CKestrelView& v = *s.view;
    v.m_cReportKind = kind;
    v.m_bPrintLabChart = v.m_bPrintSpectrum = v.m_bPrintChromaticity = 1;
    v.m_bPrintData = 1;
    const QString path = s.folder.filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        const bool ok = s.Write(path, withProgress);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["pages"] = v.OnPreparePrinting();
}

void BM_TestReport200(benchmark::State& state) { report(state, CKestrelView::kReportAll, 200); }
void BM_GraphicsReport200(benchmark::State& state) { report(state, CKestrelView::kReportGraphics, 200); }
void BM_TestReport20100(benchmark::State& state) { report(state, CKestrelView::kReportAll, 20100); }
void BM_TestReport20100WithProgress(benchmark::State& state)
{
    report(state, CKestrelView::kReportAll, 20100, true);
}

} // namespace

BENCHMARK(BM_TestReport200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphicsReport200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestReport20100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TestReport20100WithProgress)->Unit(benchmark::kMillisecond)->Iterations(1);
