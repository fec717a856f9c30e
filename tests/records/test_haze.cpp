// Haze, total transmittance and the fitting tables.

#include "Color.h"
#include "DeviceRecords.h"
#include "Haze.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "SourceColor.h"
#include "../fixed_instrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kHazeModel = 1284;       // haze-only: the readings are the link's
constexpr int kSpectralModel = 1286;   // the readings come from the record's spectra

class HazeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_instrument.reset();
        RestoreDefaultRecordContext();
        RecordContext& ctx = GetRecordContext();
        ctx.m_nMeasureMethod = 1;
        ctx.m_nHazeMode = 1;
        ctx.m_nModelCode = kHazeModel;
        s_instrument = std::make_unique<FixedInstrument>();
    }
    void TearDown() override
    {
        s_instrument.reset();
        RestoreDefaultRecordContext();
    }

    static RecordContext& ctx() { return GetRecordContext(); }
    // What the link handed on, as the test sets it.
    static FixedInstrument& instrument() { return *s_instrument; }
    static HazeReferences& refs() { return s_instrument->refs; }

    // The same four readings for A, C and D65.
    static void setReadings(float T1, float T2, float T3, float T4)
    {
        for (int i = 0; i < 3; ++i) {
            refs().m_arrHazeCalData[i][0] = T1;
            refs().m_arrHazeCalData[i][1] = T3;
            refs().m_arrHazeCalData[3 + i][0] = T2;
            refs().m_arrHazeCalData[3 + i][1] = T4;
        }
    }
    static void setLine(int standard, float K, float B)
    {
        ctx().m_calParams.m_fK[standard] = K;
        ctx().m_calParams.m_fB[standard] = B;
    }
    static void setHazeTable(std::vector<float> measured, std::vector<float> target)
    {
        CalibrationParameterBlock& cal = ctx().m_calParams;
        cal.m_nHazeCount = int(measured.size());
        cal.m_nHazeSet = 1;
        for (size_t i = 0; i < measured.size(); ++i) {
            cal.m_fHazeMeasured[i] = measured[i];
            cal.m_fHazeTarget[i] = target[i];
        }
    }
    static void setTransTable(std::vector<float> measured, std::vector<float> target)
    {
        CalibrationParameterBlock& cal = ctx().m_calParams;
        cal.m_nTransCount = int(measured.size());
        cal.m_nTransSet = 1;
        for (size_t i = 0; i < measured.size(); ++i) {
            cal.m_fTransMeasured[i] = measured[i];
            cal.m_fTransTarget[i] = target[i];
        }
    }
    static CSourceColor measured()
    {
        CSourceColor r;
        r.m_bHaze = 1;
        return r;
    }
    // T1 = 100, T3 = 0, T2 = 80: T4 = 0.8 * h gives the raw haze h.
    static void readingsForRawHaze(float h) { setReadings(100.0f, 80.0f, 0.0f, 0.8f * h); }

    static std::unique_ptr<FixedInstrument> s_instrument;
};

std::unique_ptr<FixedInstrument> HazeTest::s_instrument;

} // namespace

TEST(InterpolateCurve, MapsThroughOriginPointsAndHundred)
{
    // Given out of order; the table is sorted in place.
    float m[2] = {50.0f, 10.0f};
    float g[2] = {48.0f, 12.0f};
    EXPECT_FLOAT_EQ(InterpolateCurve(5.0f, 2, m, g), 6.0f);
    EXPECT_FLOAT_EQ(m[0], 10.0f);
    EXPECT_FLOAT_EQ(g[0], 12.0f);
    EXPECT_FLOAT_EQ(InterpolateCurve(30.0f, 2, m, g), 30.0f);
    EXPECT_FLOAT_EQ(InterpolateCurve(75.0f, 2, m, g), 74.0f);
    EXPECT_FLOAT_EQ(InterpolateCurve(50.0f, 2, m, g), 48.0f);
    EXPECT_FLOAT_EQ(InterpolateCurve(42.0f, 0, m, g), 42.0f);
    EXPECT_FLOAT_EQ(InterpolateCurve(42.0f, 21, m, g), 42.0f);
}

TEST(InterpolateCurve, DegenerateTablesStayFinite)
{
    struct Case {
        std::vector<float> m, g;
    } cases[] = {
        {{0.0f, 50.0f}, {5.0f, 55.0f}},           // smallest measured value 0
        {{20.0f, 20.0f, 60.0f}, {18.0f, 25.0f, 61.0f}},   // two equal measured values
        {{30.0f, 100.0f}, {31.0f, 99.0f}},        // largest measured value 100
        {{0.0f}, {0.0f}},
    };
    for (const Case& c : cases) {
        for (float x : {-1.0f, 0.0f, 10.0f, 20.0f, 50.0f, 99.95f, 100.0f, 100.05f, 140.0f}) {
            std::vector<float> m = c.m, g = c.g;
            const float y = InterpolateCurve(x, int(m.size()), m.data(), g.data());
            EXPECT_TRUE(std::isfinite(y)) << "x " << x << " first " << c.m[0];
        }
    }
    float m[2] = {0.0f, 50.0f}, g[2] = {5.0f, 55.0f};
    EXPECT_FLOAT_EQ(InterpolateCurve(0.0f, 2, m, g), 5.0f);
    float m2[2] = {30.0f, 100.0f}, g2[2] = {31.0f, 99.0f};
    EXPECT_FLOAT_EQ(InterpolateCurve(100.05f, 2, m2, g2), 99.0f);
}

TEST(HazePercent, ClampAndSnap)
{
    struct Case {
        float v, clamped, snapped;
    } cases[] = {
        {99.9f, 100.0f, 100.0f}, {100.1f, 100.0f, 100.0f}, {100.05f, 100.0f, 100.0f},
        {99.89f, 99.89f, 99.89f}, {100.2f, 100.2f, 100.2f}, {-0.5f, 0.0f, -0.5f}, {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ClampPercent(c.v), c.clamped) << c.v;
        EXPECT_FLOAT_EQ(SnapPercent(c.v), c.snapped) << c.v;
    }
}

TEST_F(HazeTest, CorrectionAndAstmRemap)
{
    struct Case {
        int standard;   // 0 ASTM, 1 ISO
        float K, B, raw, expected;
    } cases[] = {
        {0, 1.0f, 0.0f, 50.0f, 50.0f},    // the line is the identity, the remap too
        {0, 2.0f, 0.0f, 30.0f, 0.0f},     // at most 35: the quartic, all terms 0
        {0, 2.0f, 0.0f, 45.0f, 58.75f},   // 90, then u 45, t 20
        {1, 2.0f, 0.0f, 45.0f, 90.0f},    // ISO: no remap
        {0, 0.0f, 0.0f, 45.0f, 45.0f},    // no coefficients: unchanged
        {1, 0.0f, 0.0f, 12.5f, 12.5f},
        {1, 0.0f, 10.0f, 50.0f, 50.0f},   // no slope: no correction, whatever B holds
        {0, 0.0f, 10.0f, 20.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        ctx().m_nHazeStandard = c.standard;
        setLine(c.standard, c.K, c.B);
        readingsForRawHaze(c.raw);
        CSourceColor r = measured();
        r.CalcHaze(true);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r.m_fHaze[i], c.expected, 1e-4) << "raw " << c.raw << " K " << c.K;
        EXPECT_EQ(r.m_strTestStandard, c.standard ? "ISO" : "ASTM");
    }
}

TEST_F(HazeTest, NoLightThroughTheSpecimen)
{
    setReadings(100.0f, 0.005f, 1.0f, 0.004f);
    setLine(0, 1.0f, 0.0f);
    CSourceColor astm = measured();
    astm.CalcHaze(true);
    for (float h : astm.m_fHaze)
        EXPECT_FLOAT_EQ(h, 100.0f);

    ctx().m_nHazeStandard = 1;
    setLine(1, 0.5f, 10.0f);
    CSourceColor iso = measured();
    iso.CalcHaze(true);
    EXPECT_FLOAT_EQ(iso.m_fHaze[0], 100.0f);   // A: set after the correction
    EXPECT_FLOAT_EQ(iso.m_fHaze[1], 60.0f);    // C, D65: 100 corrected
    EXPECT_FLOAT_EQ(iso.m_fHaze[2], 60.0f);
}

TEST_F(HazeTest, DegenerateReadingsStoreFiniteValues)
{
    struct Case {
        float T1, T2, T3, T4;
        float haze, trans;
    } cases[] = {
        {100.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f},
        // A negative reference reading divides like any other.
        {-100.0f, 80.0f, 0.0f, 40.0f, 50.0f, 0.0f},  // (40/80 - 0) * 100; -80 % is 0
        {-100.0f, -80.0f, 0.0f, 0.0f, 100.0f, 80.0f},
    };
    for (const Case& c : cases) {
        for (int standard : {0, 1}) {
            SetUp();
            ctx().m_nHazeStandard = standard;
            setReadings(c.T1, c.T2, c.T3, c.T4);
            CSourceColor r = measured();
            r.CalcHaze(true);
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(r.m_fHaze[i], c.haze) << c.T1 << " " << c.T2;
                EXPECT_FLOAT_EQ(r.m_fTotalTrans[i], c.trans) << c.T1 << " " << c.T2;
            }
        }
    }

    // The quartic gives 45 from a raw 30, then the remap: skipped where its
    // 40 % point lies at a raw reading of 100 (t = 100), applied as it stands
    // beyond that.
    struct Remap {
        float K, B, expected;
    } remaps[] = {
        {0.5f, -10.0f, 45.0f},   // t = (40 + 10) / 0.5 = 100
        {1.0f, -70.0f, 10.0f},   // t = 110, u = 115: (115 - 110) * 60 / (100 - 110) + 40
    };
    for (const Remap& m : remaps) {
        SetUp();
        setLine(0, m.K, m.B);
        ctx().m_calParams.m_fA0[0] = 45.0f;
        readingsForRawHaze(30.0f);
        CSourceColor r = measured();
        r.CalcHaze(true);
        for (float h : r.m_fHaze)
            EXPECT_FLOAT_EQ(h, m.expected) << "B " << m.B;
    }
    // A line that overshoots keeps the stored haze at 100.
    ctx().m_nHazeStandard = 1;
    setLine(1, 3.0f, 5.0f);
    readingsForRawHaze(50.0f);
    CSourceColor over = measured();
    over.CalcHaze(true);
    for (float h : over.m_fHaze)
        EXPECT_FLOAT_EQ(h, 100.0f);
}

// No haze calibration since the start: the reference spectra (spectral
// types) or the link's readings without specimen (haze-only types) are zero.
// The record keeps the haze and transmittance it came with, also through a
// copy with the link up and through its stored form.
TEST_F(HazeTest, WithoutAReferenceTheRecordKeepsItsValues)
{
    const std::vector<float> t2(43, 80.0f), t4(43, 4.0f), zero(43, 0.0f);
    for (int model : {kSpectralModel, kHazeModel}) {
        SCOPED_TRACE(model);
        SetUp();
        ctx().m_nModelCode = model;
        instrument().up = true;
        setReadings(0.0f, 80.0f, 0.0f, 4.0f);
        CSourceColor r(0, t2.data(), t4.data(), zero.data(), zero.data(), 0, QStringLiteral("r"));
        r.m_fHaze[0] = r.m_fHaze[2] = 79.58f;
        r.m_fHaze[1] = 81.2f;
        r.m_fTotalTrans[0] = r.m_fTotalTrans[1] = r.m_fTotalTrans[2] = 20.29f;
        r.m_strTestStandard = QStringLiteral("ISO");
        r.CalcHaze(true);
        const CSourceColor copy(r);
        for (const CSourceColor* c : {static_cast<const CSourceColor*>(&r), &copy}) {
            EXPECT_FLOAT_EQ(c->m_fHaze[0], 79.58f);
            EXPECT_FLOAT_EQ(c->m_fHaze[1], 81.2f);
            EXPECT_FLOAT_EQ(c->m_fTotalTrans[2], 20.29f);
            EXPECT_EQ(c->m_strTestStandard, QStringLiteral("ISO"));
        }
    }
    // Once there is a reference, the spectra give the values again.
    SetUp();
    ctx().m_nModelCode = kSpectralModel;
    const std::vector<float> t1(43, 100.0f), t3(43, 1.0f);
    CSourceColor r(0, t2.data(), t4.data(), t1.data(), t3.data(), 0, QStringLiteral("r"));
    EXPECT_NEAR(r.m_fHaze[1], 4.0f, 1e-3);
    EXPECT_NEAR(r.m_fTotalTrans[1], 80.0f, 1e-3);
}

TEST_F(HazeTest, SpectralTypeIsoWithoutCoefficients)
{
    ctx().m_nModelCode = kSpectralModel;
    ctx().m_nHazeStandard = 1;
    std::vector<float> t2(43, 80.0f), t4(43, 4.0f), t1(43, 100.0f), t3(43, 1.0f);
    CSourceColor r(0, t2.data(), t4.data(), t1.data(), t3.data(), 0, QStringLiteral("s"));
    // (4/80 - 1/100) * 100 = 4 for every illuminant; T2/T1 = 80 %.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.m_fHaze[i], 4.0f, 1e-3);
        EXPECT_NEAR(r.m_fTotalTrans[i], 80.0f, 1e-3);
    }
    EXPECT_NEAR(r.m_fHazeSpectrum[0], 4.0f, 1e-4);
    EXPECT_NEAR(r.m_fHazeSpectrum[42], 4.0f, 1e-4);
    EXPECT_EQ(r.m_strTestStandard, "ISO");

    // The readings are the Y values a colour record computes (2°; A, C, D65),
    // taken by the record alone: what the link handed on is not touched.
    const int ills[3] = {IllA, IllC, IllD65};
    for (int i = 0; i < 3; ++i) {
        CColor withSpecimen(t2.data(), t4.data(), 0, Observer2, ills[i], nullptr, 0);
        CColor without(t1.data(), t3.data(), 0, Observer2, ills[i], nullptr, 0);
        const float T1 = without.m_resSci.m_fY, T3 = without.m_resSce.m_fY;
        const float T2 = withSpecimen.m_resSci.m_fY, T4 = withSpecimen.m_resSce.m_fY;
        EXPECT_EQ(r.m_fHaze[i], ClampPercent(HazeFromReadings(i, T1, T2, T3, T4, HazeCorrection{}, false)));
        EXPECT_EQ(r.m_fTotalTrans[i], SnapPercent(TotalTransFromReadings(T1, T2)));
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(refs().m_arrHazeCalData[k][0], 0.0f);

    // A transmittance of 100.05 % shows as 100.
    std::vector<float> full(43, 100.05f), none(43, 0.0f);
    CSourceColor clear(0, full.data(), none.data(), t1.data(), none.data(), 0, QStringLiteral("c"));
    for (float t : clear.m_fTotalTrans)
        EXPECT_FLOAT_EQ(t, 100.0f);
    for (float h : clear.m_fHaze)
        EXPECT_FLOAT_EQ(h, 0.0f);
}

TEST_F(HazeTest, HazeOnlyTypeSubtractsTheZeroReading)
{
    refs().m_fZeroCalValue = 2.0f;
    setReadings(102.0f, 82.0f, 2.0f, 42.0f);   // 100, 80, 0, 40 after the zero reading
    CSourceColor r = measured();
    r.m_fSci[10] = r.m_fRefSci[10] = 50.0f;
    r.m_fSce[10] = 10.0f;
    r.CalcHaze(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.m_fHaze[i], 50.0f, 1e-4);
        EXPECT_NEAR(r.m_fTotalTrans[i], 80.0f, 1e-4);
    }
    EXPECT_FLOAT_EQ(r.m_fHazeSpectrum[10], 0.0f);   // none for haze-only types
}

TEST_F(HazeTest, NothingChangesOutsideHazeMode)
{
    readingsForRawHaze(50.0f);
    for (auto [method, mode] : {std::pair{0, 1}, std::pair{1, 0}}) {
        ctx().m_nMeasureMethod = method;
        ctx().m_nHazeMode = mode;
        CSourceColor r = measured();
        r.m_fHaze[1] = 7.0f;
        r.CalcHaze(true);
        EXPECT_FLOAT_EQ(r.m_fHaze[1], 7.0f);
        EXPECT_FLOAT_EQ(r.m_fTotalTrans[1], 0.0f);
        EXPECT_TRUE(r.m_strTestStandard.isEmpty());
    }
}

TEST_F(HazeTest, FittingTables)
{
    readingsForRawHaze(30.0f);
    setHazeTable({50.0f, 10.0f}, {60.0f, 12.0f});   // (10, 12), (50, 60): 30 maps to 36
    CSourceColor mapped = measured();
    mapped.CalcHaze(true);
    EXPECT_NEAR(mapped.m_fHaze[1], 36.0f, 1e-4);
    EXPECT_FLOAT_EQ(ctx().m_calParams.m_fHazeMeasured[0], 10.0f);   // sorted in place

    // Not applied: table not set, haze from the instrument, ISO.
    for (int variant = 0; variant < 3; ++variant) {
        SetUp();
        readingsForRawHaze(30.0f);
        setHazeTable({10.0f, 50.0f}, {12.0f, 60.0f});
        if (variant == 0)
            ctx().m_calParams.m_nHazeSet = 0;
        else if (variant == 1)
            refs().m_bHazeFromInstrument = true;
        else
            ctx().m_nHazeStandard = 1;
        CSourceColor r = measured();
        r.CalcHaze(true);
        EXPECT_NEAR(r.m_fHaze[1], 30.0f, 1e-4) << "variant " << variant;
    }

    // The transmittance table maps the transmittance just computed (80 %
    // between (70, 72) and (90, 92): 82 %).
    SetUp();
    readingsForRawHaze(30.0f);
    setHazeTable({50.0f, 10.0f}, {60.0f, 12.0f});
    setTransTable({90.0f, 70.0f}, {92.0f, 72.0f});
    CSourceColor both = measured();
    both.CalcHaze(true);
    EXPECT_NEAR(both.m_fHaze[1], 36.0f, 1e-4);
    EXPECT_NEAR(both.m_fTotalTrans[1], 82.0f, 1e-4);

    // Without storing (a copy or a read while the instrument is not linked)
    // nothing is computed again or mapped: a record with haze values, and
    // one without, keeps the haze and the transmittance it holds, under
    // either standard, whatever the tables. The tables are sorted all the
    // same.
    for (int standard : {0, 1}) {
        for (uint8_t hazeValues : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "standard " << standard << ", haze values " << int(hazeValues));
            SetUp();
            ctx().m_nHazeStandard = standard;
            readingsForRawHaze(30.0f);
            setHazeTable({50.0f, 10.0f}, {60.0f, 12.0f});
            setTransTable({90.0f, 70.0f}, {92.0f, 72.0f});
            CSourceColor kept = measured();
            kept.m_bHaze = hazeValues;
            kept.m_strTestStandard = QStringLiteral("ASTM");
            for (int i = 0; i < 3; ++i) {
                kept.m_fHaze[i] = 36.0f + float(i);
                kept.m_fTotalTrans[i] = 81.26f + float(i);
            }
            kept.CalcHaze(false);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(kept.m_fHaze[i], 36.0f + float(i));
                EXPECT_EQ(kept.m_fTotalTrans[i], 81.26f + float(i));
            }
            EXPECT_EQ(kept.m_strTestStandard, QStringLiteral("ASTM"));
            if (standard == 0) {
                EXPECT_FLOAT_EQ(ctx().m_calParams.m_fHazeMeasured[0], 10.0f);
                EXPECT_FLOAT_EQ(ctx().m_calParams.m_fHazeTarget[0], 12.0f);
                EXPECT_FLOAT_EQ(ctx().m_calParams.m_fTransMeasured[0], 70.0f);
            }
        }
    }
}

// Total transmittances a record does not hold come from its own spectra
// (spectral types, 2° observer; flat spectra here, so Y is the level):
// - without haze values, Y of the first spectrum, which needs no reference:
//   stored or not, mapped through the transmittance table only when stored
//   (a record without a first spectrum keeps what it holds);
// - with haze values and storing off, those of the illuminants other than
//   the one a file held (nFileEntry), T2 / T1, without the table; the haze
//   and the held entry stay, and so does everything without a reference.
TEST_F(HazeTest, TransmittancesARecordDoesNotHoldComeFromItsSpectra)
{
    ctx().m_nModelCode = kSpectralModel;
    setTransTable({90.0f, 70.0f}, {92.0f, 72.0f});   // 40 maps to about 41.1
    const auto flat = [](float* spectrum, float v) { std::fill_n(spectrum, kSpectrumPoints, v); };
    for (bool store : {false, true}) {
        SCOPED_TRACE(store ? "storing" : "not storing");
        CSourceColor noHaze;
        flat(noHaze.m_fSci, 40.0f);
        std::fill_n(noHaze.m_fTotalTrans, 3, 27.1f);
        noHaze.CalcHaze(store, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(noHaze.m_fTotalTrans[i], store ? 72.0f * 40.0f / 70.0f : 40.0f, 1e-3) << i;
        CSourceColor noSpectrum;
        std::fill_n(noSpectrum.m_fTotalTrans, 3, 27.1f);
        noSpectrum.CalcHaze(store, 1);
        EXPECT_EQ(noSpectrum.m_fTotalTrans[0], 27.1f);
    }

    ctx().m_calParams = CalibrationParameterBlock{};
    for (bool withReference : {true, false}) {
        SCOPED_TRACE(withReference ? "with reference" : "without reference");
        CSourceColor held = measured();
        flat(held.m_fSci, 80.0f);
        flat(held.m_fSce, 4.0f);
        if (withReference)
            flat(held.m_fRefSci, 100.0f);
        std::fill_n(held.m_fHaze, 3, 2.5f);
        std::fill_n(held.m_fTotalTrans, 3, 31.0f);
        held.CalcHaze(false, 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(held.m_fHaze[i], 2.5f) << i;
            EXPECT_NEAR(held.m_fTotalTrans[i], withReference && i != 1 ? 80.0f : 31.0f, 1e-3) << i;
        }
    }
}
