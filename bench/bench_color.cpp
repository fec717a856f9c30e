// Building colour records from spectra against a standard, and judging them
// against a tolerance record: the work of listing a full instrument memory
// (100 standards with 200 samples each, 20,100 records).

#include "Color.h"
#include "Norm.h"
#include "RecordContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

CSourceColor spectralRecord(double shift)
{
    CSourceColor rec;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        const double w = 360 + 10 * i;
        rec.m_fSci[i] = float(8 + 70 / (1 + std::exp(-(w - 560 - shift) / 25)));
        rec.m_fSce[i] = rec.m_fSci[i] * 0.96f;
    }
    rec.m_nTestMode = TestModeBoth;
    return rec;
}

struct Setup
{
    CNorm norm;
    Setup()
    {
        RecordContext& ctx = GetRecordContext();
        ctx.m_pNorm = &norm;
        for (int i = 0; i < kRefColorCount; ++i)
            ctx.m_arrRefColors[i] = {QStringLiteral("ref"), float(i % 100), float(i - 33), float(33 - i)};
    }
};

// Samples against one standard. With alternateSets the illuminant changes
// from sample to sample, so that the standard is recomputed in full for
// every one: the cost of the first sample of each standard.
void runSamplesAgainstStandard(benchmark::State& state, bool alternateSets)
{
    static Setup setup;
    const CSourceColor stdRec = spectralRecord(0);
    std::vector<CSourceColor> samples;
    for (int i = 0; i < 16; ++i)
        samples.push_back(spectralRecord(i * 0.7));
    CColor standard(stdRec, 0, IllD65, nullptr);
    size_t n = 0;
    for (auto _ : state) {
        const int ill = alternateSets && n % 2 == 0 ? IllC : IllD65;
        CColor sample(samples[n++ % samples.size()], 0, ill, &standard);
        benchmark::DoNotOptimize(sample.m_resSci.m_fDE00);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SampleAgainstStandard(benchmark::State& state)
{
    runSamplesAgainstStandard(state, false);
}
BENCHMARK(BM_SampleAgainstStandard);

void BM_SampleAgainstStandardNewSet(benchmark::State& state)
{
    runSamplesAgainstStandard(state, true);
}
BENCHMARK(BM_SampleAgainstStandardNewSet);

void BM_RecordWithoutStandard(benchmark::State& state)
{
    static Setup setup;
    const CSourceColor rec = spectralRecord(2);
    for (auto _ : state) {
        CColor c(rec, 0, IllD65, nullptr);
        benchmark::DoNotOptimize(c.m_resSci.m_fL);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordWithoutStandard);

void BM_EvaluateTolerance(benchmark::State& state)
{
    static Setup setup;
    const CSourceColor stdRec = spectralRecord(0);
    CColor standard(stdRec, 0, IllD65, nullptr);
    CColor sample(spectralRecord(3), 0, IllD65, &standard);
    for (auto _ : state) {
        sample.EvaluateTolerance(&setup.norm);
        benchmark::DoNotOptimize(sample.m_resSci.m_f555);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateTolerance);

} // namespace
