// The chart panels with a large document: the trend replot over 20,100
// samples, a paint of every panel, and the chromaticity image.
// Budgets: 100 ms for the replot, 16 ms for any paint, 50 ms for the image.

#include "BenchApplication.h"
#include "CCOLOR_MAP.h"
#include "CC_spectrum.h"
#include "CMySpecPic.h"
#include "CSCTdlg.h"
#include "CTChart.h"
#include "Ccolor_simulation.h"
#include "KestrelDoc.h"
#include "Norm.h"
#include "RecordContext.h"
#include "SourceColor.h"
#include "StringTable.h"
#include "TX_draw.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Sample count of the document; with its one standard it holds 20,101 records.
constexpr int kSamples = 20100;

struct Spectrum
{
    float v[kSpectrumSlots] = {};
    explicit Spectrum(double shift)
    {
        for (int i = 0; i < kSpectrumPoints; ++i) {
            const double w = 360 + 10 * i;
            // Example: w = 540 and shift 0 give 12 + 66 / 2 = 45; values rise from 12 towards 78.
            v[i] = float(12 + 66 / (1 + std::exp(-(w - 540 - shift) / 30)));
        }
    }
};

// One application and one document with a standard and 20,100 samples.
struct World
{
    std::unique_ptr<CKestrelDoc> doc;
    World()
    {
        // The last argument 0 keeps a platform already set in the environment; offscreen lets
        // widgets render without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        BenchApplication();
        // Called for its side effect of loading the string tables; the returned text is not used.
        LoadResString(32852);
        doc = std::make_unique<CKestrelDoc>();
        doc->m_nGyType[0] = IllD65;
        const Spectrum std_(0);
        doc->SetColorStandard(std_.v, std_.v, TestModeSci, 1700000000);
        for (int k = 0; k < kSamples; ++k) {
            // k % 40 times 0.25 gives shifts from 0 to 9.75, repeating every 40 samples, so
            // samples differ from the standard by small steps.
            const Spectrum s(double(k % 40) * 0.25);
            // The last argument rises by one per sample, starting 100 above the standard's.
            doc->AddColorSample(s.v, s.v, TestModeSci, 1700000100 + k);
        }
    }
    // Built once on first use and shared by every benchmark, so the 20,100 adds run before any
    // timed loop.
    static World& get()
    {
        static World w;
        return w;
    }
};

template <typename Panel>
void attach(Panel& p)
{
    // The panel asks for the document through this callback each time it needs it.
    p.SetDocumentSource([] { return World::get().doc.get(); });
}

void BM_TrendReplot(benchmark::State& state)
{
    World& w = World::get();
    TX_draw trend;
    attach(trend);
    // The range argument sets m_nQuantity; the benchmark runs with 0, 13 and 15.
    trend.m_nQuantity = int(state.range(0));
    for (auto _ : state) {
        trend.Replot();
        benchmark::DoNotOptimize(trend.m_chartTrend->Series(0).Count());
    }
    // The counter shows the number of samples that each replot covered.
    state.counters["samples"] = double(w.doc->m_listSamples.size());
}
BENCHMARK(BM_TrendReplot)->Arg(0)->Arg(13)->Arg(15)->Unit(benchmark::kMillisecond);

template <typename Panel>
void paintLoop(benchmark::State& state, Panel& panel, QSize size)
{
    attach(panel);
    panel.resize(size);
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        panel.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_PaintTrend(benchmark::State& state)
{
    World::get();
    TX_draw trend;
    attach(trend);
    trend.resize(1850, 110);
    // The chart is fitted to the 1850 × 110 area and replotted once, so the loop times rendering
    // of an already filled chart.
    trend.FitChartToClient();
    trend.m_nQuantity = 0;
    trend.Replot();
    paintLoop(state, trend, QSize(1850, 110));
}
BENCHMARK(BM_PaintTrend)->Unit(benchmark::kMillisecond);

void BM_PaintColourSpace(benchmark::State& state)
{
    World::get();
    CSCTdlg p;
    paintLoop(state, p, QSize(270, 210));
}
BENCHMARK(BM_PaintColourSpace)->Unit(benchmark::kMillisecond);

void BM_PaintChromaticity(benchmark::State& state)
{
    World::get();
    CCOLOR_MAP p;
    paintLoop(state, p, QSize(250, 210));
}
BENCHMARK(BM_PaintChromaticity)->Unit(benchmark::kMillisecond);

void BM_PaintSpectrum(benchmark::State& state)
{
    World::get();
    CMySpecPic p;
    attach(p);
    p.resize(300, 210);
    QImage image(300, 210, QImage::Format_RGB32);
    for (auto _ : state) {
        p.OnPaint();   // refills the chart
        p.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PaintSpectrum)->Unit(benchmark::kMillisecond);

void BM_PaintPatches(benchmark::State& state)
{
    World::get();
    Ccolor_simulation p;
    paintLoop(state, p, QSize(1100, 50));
}
BENCHMARK(BM_PaintPatches)->Unit(benchmark::kMillisecond);

void BM_PaintOwnerSpectrum(benchmark::State& state)
{
    World::get();
    CC_spectrum p;
    paintLoop(state, p, QSize(374, 228));
}
BENCHMARK(BM_PaintOwnerSpectrum)->Unit(benchmark::kMillisecond);

void BM_ChromaticityImage(benchmark::State& state)
{
    for (auto _ : state) {
        // Needs no document, so World is not built here and only the image build is timed.
        QImage img = BuildChromaticityImage(false);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_ChromaticityImage)->Unit(benchmark::kMillisecond);

} // namespace
