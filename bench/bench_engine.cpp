// The colour engine per record: a spectral sample against its standard with
// every index and the Munsell notation, and the 225 + 225 result texts of it.
// Budgets: 20 µs for the colour, 50 µs for the texts, 1 µs for one Munsell
// conversion, on one core.

#include "Color.h"
#include "Munsell.h"
#include "Norm.h"
#include "ParamTable.h"
#include "RecordContext.h"
#include "ResultFormat.h"
#include "StringTable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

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

// One Munsell conversion: 256 colours inside the table's gamut (halfway
// between two chromas of a hue, at a value between that band and the next),
// 256 colours just outside it (a quarter beyond the highest chroma of a hue,
// at the same values) and 256 far outside it (any chromaticity 0.45 from the
// white point, most beyond the spectrum locus).
enum MunsellSet { Inside = 1, JustOutside = 2, FarOutside = 0 };

std::vector<std::array<float, 3>> munsellColours(int set)
{
    std::vector<std::array<float, 3>> colours;
    const MunsellRow* rows = MunsellTable();
    const MunsellBand* bands = MunsellBands();
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto yOfValue = [](float V) {
        float lo = 0.0f, hi = 110.0f;
        for (int i = 0; i < 60; ++i) {
            const float mid = 0.5f * (lo + hi);
            (MunsellValue(mid) < V ? lo : hi) = mid;
        }
        return hi;
    };
    while (colours.size() < 256) {
        if (set != FarOutside) {
            const int band = 4 + int(next() % 9);   // values 1 .. 9
            const MunsellBand& b = bands[band];
            const int r = b.first + int(next() % uint32_t(b.last - b.first));
            const float V = b.value + 0.3f * (bands[band + 1].value - b.value);
            const bool top = rows[r + 1].hueStep != rows[r].hueStep;
            if (set == Inside && !top && rows[r + 1].chroma <= 10) {
                colours.push_back({yOfValue(V), 0.5f * (rows[r].x + rows[r + 1].x),
                                   0.5f * (rows[r].y + rows[r + 1].y)});
            } else if (set == JustOutside && top) {
                colours.push_back({yOfValue(V), 0.31006f + 1.25f * (rows[r].x - 0.31006f),
                                   0.31616f + 1.25f * (rows[r].y - 0.31616f)});
            }
        } else {
            const float a = float(next() % 6283) / 1000.0f;
            colours.push_back({1.2f + float(next() % 9000) / 100.0f, 0.31f + 0.45f * std::cos(a),
                               0.316f + 0.45f * std::sin(a)});
        }
    }
    return colours;
}

void BM_Munsell(benchmark::State& state)
{
    const auto colours = munsellColours(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const auto& c = colours[i++ & 255];
        const MunsellNotation n = MunsellFromYxy(c[0], c[1], c[2]);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_Munsell)->Arg(Inside)->Arg(JustOutside)->Arg(FarOutside)->ArgName("set");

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
