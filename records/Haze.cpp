#include "Haze.h"

#include "Color.h"
#include "ColorimetryTables.h"
#include "DeviceRecords.h"
#include "RecordContext.h"
#include "SourceColor.h"

#include <algorithm>
#include <cmath>
#include <utility>

// --- the steps ------------------------------------------------------------------

void SortFitTable(int n, float* m, float* g)
{
    if (n < 1 || n > kFitTablePoints)
        return;
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (m[i] > m[j]) {
                std::swap(m[i], m[j]);
                std::swap(g[i], g[j]);
            }
        }
    }
}

void SortFittingTables(CalibrationParameterBlock& block)
{
    SortFitTable(block.m_nHazeCount, block.m_fHazeMeasured, block.m_fHazeTarget);
    SortFitTable(block.m_nTransCount, block.m_fTransMeasured, block.m_fTransTarget);
}

float InterpolateCurve(float x, int n, float* m, float* g)
{
    if (n < 1 || n > kFitTablePoints)
        return x;
    SortFitTable(n, m, g);
    if (!std::isfinite(x))
        return x;
    const int last = n - 1;
    if (x > m[last]) {
        // The line through the last point and (100, 100).
        const float span = 100.0f - m[last];
        if (span == 0.0f)
            return g[last];
        return (100.0f - g[last]) * (x - m[last]) / span + g[last];
    }
    int i = 0;
    while (m[i] < x)   // ends at last at the latest, since x <= m[last]
        ++i;
    if (i == 0) {
        // The line through the origin and the first point.
        if (m[0] == 0.0f)
            return g[0];
        return g[0] * x / m[0];
    }
    // m[i-1] < x <= m[i], so the segment has width; kept as a guard.
    const float span = m[i] - m[i - 1];
    if (span == 0.0f)
        return g[i];
    return (g[i] - g[i - 1]) * (x - m[i - 1]) / span + g[i - 1];
}

static bool nearHundred(float v)
{
    const double d = v;
    return d >= 99.9 && d <= 100.1;
}

float ClampPercent(float v)
{
    if (nearHundred(v))
        return 100.0f;
    return v < 0.0f ? 0.0f : v;
}

float SnapPercent(float v)
{
    return nearHundred(v) ? 100.0f : v;
}

HazeCorrection HazeCorrectionFor(const CalibrationParameterBlock& b, int nStandard)
{
    const int s = nStandard == 1 ? 1 : 0;
    HazeCorrection c;
    c.a4 = b.m_fA4[s];
    c.a3 = b.m_fA3[s];
    c.a2 = b.m_fA2[s];
    c.a1 = b.m_fA1[s];
    c.a0 = b.m_fA0[s];
    c.K = b.m_fK[s];
    c.B = b.m_fB[s];
    return c;
}

float CorrectHaze(float h, const HazeCorrection& c)
{
    // Without a slope the instrument has no correction, whatever the other
    // coefficients hold; an intercept of 0 is a line like any other.
    if (c.K == 0.0f)
        return h;
    if (h > 35.0f)
        return h * c.K + c.B;
    const float h2 = h * h;
    return c.a4 * h2 * h2 + c.a3 * h2 * h + c.a2 * h2 + c.a1 * h + c.a0;
}

float RemapAstmHaze(float h, const HazeCorrection& c)
{
    if (!(h > 40.0f) || c.K == 0.0f)
        return h;
    const float u = (h - c.B) / c.K;
    const float t = (40.0f - c.B) / c.K;
    if (t == 100.0f)
        return h;   // the range t..100 is empty: nothing to stretch
    return (u - t) * 60.0f / (100.0f - t) + 40.0f;
}

static float limitPercent(float v)
{
    if (std::isnan(v))
        return 100.0f;
    return std::clamp(v, 0.0f, 100.0f);
}

float HazeFromReadings(int nSlot, float T1, float T2, float T3, float T4,
                       const HazeCorrection& c, bool bAstm)
{
    // No usable light: nothing through the specimen, or a reference reading
    // of 0 (the formula would divide by it).
    const bool noLight = double(T2) < 0.01 || T1 == 0.0f;
    auto raw = [&]() {
        const float t = T2 / T1;
        const float q = ((T4 - t * T3) / T1) / t;
        return limitPercent(float(double(q) * 100.0));
    };
    float h;
    if (nSlot == 0) {
        h = noLight ? 0.0f : raw();
        h = CorrectHaze(h, c);
        if (bAstm)
            h = RemapAstmHaze(h, c);
        if (noLight)
            h = 100.0f;
    } else {
        h = noLight ? 100.0f : raw();
        h = CorrectHaze(h, c);
        if (bAstm)
            h = RemapAstmHaze(h, c);
    }
    return limitPercent(h);
}

float TotalTransFromReadings(float T1, float T2)
{
    if (T1 == 0.0f)
        return 0.0f;
    const float t = T2 / T1 * 100.0f;
    if (!std::isfinite(t))
        return 0.0f;
    return t < 0.0f ? 0.0f : t;
}

// --- the record -----------------------------------------------------------------

namespace {

// Y of a spectrum as the colour record computes it (double products, a
// single-precision running sum, the normalising constant applied last).
float spectrumY(const float* R, int nObserver, int nIlluminant)
{
    const double (*w)[3] = TristimulusWeights(nObserver, nIlluminant);
    const double k = NormalisingConstant(nObserver, nIlluminant);
    float s = 0.0f;
    for (int i = 0; i < kSpectrumPoints; ++i)
        s = float(s + double(R[i]) * 0.01 * w[i][1]);
    return float(k * s);
}

constexpr int kHazeIlluminants[3] = {IllA, IllC, IllD65};

} // namespace

void CSourceColor::CalcHaze(bool bStore, int nFileEntry)
{
    RecordContext& ctx = GetRecordContext();
    if (ctx.m_nMeasureMethod != 1 || ctx.m_nHazeMode == 0)
        return;
    const HazeReferences& refs = ctx.References();

    // The six pairs: for the spectral types from this record's spectra (2°
    // observer), for the others as the link handed them on.
    float pairs[6][2];
    const int model = ctx.m_nModelCode;
    const bool spectral = model == kModelSpectral1 || model == kModelSpectral2 || model == kModelSpectral3;
    if (spectral) {
        for (int i = 0; i < 3; ++i) {
            pairs[3 + i][0] = spectrumY(m_fSci, Observer2, kHazeIlluminants[i]);
            pairs[3 + i][1] = spectrumY(m_fSce, Observer2, kHazeIlluminants[i]);
            pairs[i][0] = spectrumY(m_fRefSci, Observer2, kHazeIlluminants[i]);
            pairs[i][1] = spectrumY(m_fRefSce, Observer2, kHazeIlluminants[i]);
        }
        // As after the temporary colour records of the original computation.
        ReferenceWhite(Observer2, IllD65, g_fWhiteX, g_fWhiteY, g_fWhiteZ);
    } else {
        std::copy_n(&refs.m_arrHazeCalData[0][0], 12, &pairs[0][0]);
    }

    // The total transmittance of a record without haze values is the light
    // through the specimen alone (T2): for the spectral types Y of its own
    // first spectrum, which needs no reference, and which the record gets
    // whether or not this call stores. A record without that spectrum keeps
    // what it holds.
    const bool ownTransmittance =
        spectral && !m_bHaze && (pairs[3][0] != 0.0f || pairs[4][0] != 0.0f || pairs[5][0] != 0.0f);

    // Without a reference (no haze calibration since the start, or a record
    // whose reference spectra are zero) nothing else can be computed: the
    // record keeps the haze and transmittance that the instrument or the
    // file gave.
    if (!ownTransmittance && pairs[0][0] == 0.0f && pairs[1][0] == 0.0f && pairs[2][0] == 0.0f)
        return;

    const bool iso = ctx.m_nHazeStandard == 1;
    // The label names the standard the haze values were computed under: it
    // follows the document's only when this call recomputes them. A record
    // whose values are kept (a copy made while the link is down, one without
    // haze values) keeps its own label.
    if (m_bHaze && bStore)
        m_strTestStandard = iso ? QStringLiteral("ISO") : QStringLiteral("ASTM");
    const HazeCorrection corr = HazeCorrectionFor(ctx.m_calParams, iso ? 1 : 0);
    const bool hazeOnly = ctx.IsHazeModel();
    const float d = hazeOnly ? refs.m_fZeroCalValue : 0.0f;

    // Without storing (a copy or a read made while the instrument is not
    // linked) the record keeps the haze and the total transmittances it
    // holds: they were computed together, and mapped through the fitting
    // tables of the instrument that measured it, which are not here. Those
    // it does not hold come from its own spectra: every one of a record
    // without haze values, and those of the illuminants other than
    // nFileEntry's of one read from a file that held a single one.
    bool computeTrans[3] = {bStore, bStore, bStore};
    if (!bStore && spectral) {
        for (int i = 0; i < 3; ++i)
            computeTrans[i] = m_bHaze ? nFileEntry >= 0 && nFileEntry < 3 && i != nFileEntry : ownTransmittance;
    }
    for (int i = 0; i < 3; ++i) {
        const float T1 = pairs[i][0] - d;
        const float T3 = pairs[i][1] - d;
        const float T2 = pairs[3 + i][0] - d;
        const float T4 = pairs[3 + i][1] - d;
        if (m_bHaze && bStore)
            m_fHaze[i] = HazeFromReadings(i, T1, T2, T3, T4, corr, !iso);
        if (computeTrans[i])
            m_fTotalTrans[i] = m_bHaze ? TotalTransFromReadings(T1, T2) : (T2 < 0.0f ? 0.0f : T2);
    }

    // The user's fitting tables (ASTM only), on the values just computed.
    // The tables are sorted whether or not they map a value here.
    if (!refs.m_bHazeFromInstrument && !iso) {
        CalibrationParameterBlock& cal = ctx.m_calParams;
        if (cal.m_nHazeSet == 1) {
            SortFitTable(cal.m_nHazeCount, cal.m_fHazeMeasured, cal.m_fHazeTarget);
            if (m_bHaze && bStore) {
                for (float& h : m_fHaze)
                    h = InterpolateCurve(h, cal.m_nHazeCount, cal.m_fHazeMeasured, cal.m_fHazeTarget);
            }
        }
        if (cal.m_nTransSet == 1) {
            SortFitTable(cal.m_nTransCount, cal.m_fTransMeasured, cal.m_fTransTarget);
            if (bStore) {
                for (float& t : m_fTotalTrans)
                    t = InterpolateCurve(t, cal.m_nTransCount, cal.m_fTransMeasured, cal.m_fTransTarget);
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (bStore)
            m_fHaze[i] = limitPercent(ClampPercent(m_fHaze[i]));
        if (computeTrans[i]) {
            const float t = SnapPercent(m_fTotalTrans[i]);
            m_fTotalTrans[i] = std::isfinite(t) ? t : 0.0f;
        }
    }

    // Per-wavelength haze.
    if (m_bHaze && model != kModelSpectral1 && !hazeOnly) {
        for (int j = 0; j < kSpectrumPoints; ++j) {
            if (m_fSci[j] == 0.0f || m_fRefSci[j] == 0.0f) {
                m_fHazeSpectrum[j] = 0.0f;
                continue;
            }
            const float h = (m_fSce[j] / m_fSci[j] - m_fRefSce[j] / m_fRefSci[j]) * 100.0f;
            m_fHazeSpectrum[j] = h < 0.0f ? 0.0f : limitPercent(h);
        }
    }
}

void CSourceColor::RecalcStoredHaze(bool bStore, int nFileEntry)
{
    if (GetRecordContext().IsHazeModel())
        return;
    CalcHaze(bStore, nFileEntry);
}

HazeStandardScope::HazeStandardScope(int nStandard) : m_nSaved(GetRecordContext().m_nHazeStandard)
{
    GetRecordContext().m_nHazeStandard = nStandard == 1 ? 1 : 0;
}

HazeStandardScope::HazeStandardScope(const CSourceColor& record)
    : m_nSaved(GetRecordContext().m_nHazeStandard)
{
    if (record.m_strTestStandard == QLatin1String("ISO"))
        GetRecordContext().m_nHazeStandard = 1;
    else if (record.m_strTestStandard == QLatin1String("ASTM"))
        GetRecordContext().m_nHazeStandard = 0;
}

HazeStandardScope::~HazeStandardScope()
{
    GetRecordContext().m_nHazeStandard = m_nSaved;
}
