// The colour engine per record: a spectral sample against its standard with
// every index and the Munsell notation, and the 225 + 225 result texts of it.
// Budgets: 20 µs for the colour, 50 µs for the texts, on one core.

#include "Color.h"
#include "Munsell.h"
#include "Norm.h"
#include "ParamTable.h"
#include "RecordContext.h"
#include "ResultFormat.h"
#include "StringTable.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

CSourceColor spectralRecord(double shift)
{
    CSourceColor rec;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        const double w = 360 + 10 * i;
        rec.m_fSci[i] = float(12 + 66 / (1 + std::exp(-(w - 540 - shift) / 30)));
        rec.m_fSce[i] = rec.m_fSci[i] - 1.5f;
    }
    rec.m_nTestMode = TestModeBoth;
    return rec;
}

struct Setup
{
    CNorm norm;
    Setup()
    {
        LoadResString(41154);   // the string tables, loaded once
        RecordContext& ctx = GetRecordContext();
        ctx.m_pNorm = &norm;
        for (int i = 0; i < kRefColorCount; ++i)
            ctx.m_arrRefColors[i] = {QStringLiteral("ref"), float(i % 100), float(i - 33), float(33 - i)};
    }
};

void BM_ColorWithStandard(benchmark::State& state)
{
    static Setup setup;
    const CSourceColor stdRec = spectralRecord(0), smpRec = spectralRecord(7);
    CColor standard(stdRec, Observer2, IllC, nullptr);
    for (auto _ : state) {
        CColor sample(smpRec, Observer2, IllC, &standard);
        benchmark::DoNotOptimize(sample.m_resSci.m_fMunsellHue);
    }
}
BENCHMARK(BM_ColorWithStandard)->Unit(benchmark::kMicrosecond);

void BM_Munsell(benchmark::State& state)
{
    float Y = 5.0f;
    for (auto _ : state) {
        const MunsellNotation n = MunsellFromYxy(Y, 0.42f, 0.37f);
        benchmark::DoNotOptimize(n);
        Y = Y > 90.0f ? 5.0f : Y + 7.0f;
    }
}
BENCHMARK(BM_Munsell)->Unit(benchmark::kMicrosecond);

void BM_FormatResultValues(benchmark::State& state)
{
    static Setup setup;
    const CSourceColor stdRec = spectralRecord(0), smpRec = spectralRecord(7);
    CColor standard(stdRec, Observer2, IllC, nullptr);
    CColor sample(smpRec, Observer2, IllC, &standard);
    ResultFormatOptions options(false, &standard);
    options.refSci = {50.0f, 1.0f, 2.0f};
    options.refSce = {50.0f, 1.0f, 2.0f};
    QString sci[kResultParamCount], sce[kResultParamCount];
    for (auto _ : state) {
        FormatResultValues(sample, sci, sce, options);
        benchmark::DoNotOptimize(sci[0].data());
    }
}
BENCHMARK(BM_FormatResultValues)->Unit(benchmark::kMicrosecond);

} // namespace
