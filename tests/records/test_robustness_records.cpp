// The stored forms of the records read from damaged bytes: a read ends in a
// record or in CArchiveException, allocates no more than the bytes allow, and
// a record read whole stores and reads back to the same bytes. What a damaged
// file can hold (NaN, infinities, huge or negative numbers) goes through the
// colour engine and the result texts without undefined behaviour.

#include "../mutations.h"

#include "Archive.h"
#include "../archive_helpers.h"
#include "Color.h"
#include "Norm.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "ResultFormat.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class RobustnessRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings"), 0));
        RestoreDefaultRecordContext();
        for (int i = 0; i < kSpectrumPoints; ++i) {
            m_sci[i] = 40.0f + 0.5f * float(i);
            m_sce[i] = 38.0f + 0.5f * float(i);
        }
    }
    void TearDown() override { RestoreDefaultRecordContext(); }

    // Loads a fresh record of type Record from bytes. True when read whole;
    // any exception other than CArchiveException fails the test.
    template <typename Record>
    bool load(const QByteArray& bytes, Record& r)
    {
        CArchive ar(bytes);
        try {
            r.Serialize(ar);
        } catch (const CArchiveException&) {
            return false;
        }
        return true;
    }

    // A record read whole stores and reads back to the same bytes.
    template <typename Record>
    void expectStableRoundTrip(Record& r)
    {
        const QByteArray once = StoreToBytes(r);
        Record again;
        ASSERT_TRUE(load(once, again));
        EXPECT_EQ(StoreToBytes(again), once);
    }

    // The record as a standard, as a sample of a measured standard, and the
    // texts of both.
    void throughTheEngine(const CSourceColor& r, int observer, int illuminant)
    {
        const CSourceColor measured(TestModeSci, m_sci, m_sce, m_sci, m_sce, 1700000000,
                                    QStringLiteral("STD"));
        CColor standard(r, observer, illuminant, nullptr);
        CColor sample(measured, observer, illuminant, &standard);
        CColor other(measured, observer, illuminant, nullptr);
        CColor loaded(r, observer, illuminant, &other);
        QString sci[225], sce[225];
        for (const CColor* c : {&standard, &sample, &loaded})
            FormatResultValues(*c, sci, sce, ResultFormatOptions(true, nullptr));
    }

    float m_sci[kSpectrumSlots] = {};
    float m_sce[kSpectrumSlots] = {};
};

} // namespace

TEST_F(RobustnessRecords, DamagedSourceColorsThrowOrLoad)
{
    CSourceColor measured(TestModeBoth, m_sci, m_sce, m_sci, m_sce, 1700000000, QStringLiteral("标样"));
    measured.m_nSampleCount = 3;
    measured.m_fClarity = 87.5f;
    CSourceColor lab(TestModeSci, DataTypeLab, 50.0f, 1.0f, -2.0f, 49.0f, 1.5f, -2.5f, 1700000100,
                     QStringLiteral("Lab"));
    CSourceColor haze(TestModeSci, DataTypeHaze, 1.5f, 90.0f, 0, 0, 0, 0, 1700000200, QString(300, u'h'));
    const auto cases = mutations::Cases({StoreToBytes(measured), StoreToBytes(lab), StoreToBytes(haze)}, 3000, 0x5C01u);
    mutations::AllocationWatch watch;
    int loaded = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        watch.Reset();
        CSourceColor r;
        if (!load(cases[c], r))
            continue;
        expectStableRoundTrip(r);
        EXPECT_LE(watch.Largest(), size_t(4 * cases[c].size() + 65536));
        if (++loaded % 16 == 0)
            throughTheEngine(r, int(c % 2), int(c % kIlluminantCount));
    }
    EXPECT_GT(loaded, 100);
}

TEST_F(RobustnessRecords, DamagedNormsAndColorsThrowOrLoad)
{
    CNorm norm;
    norm.m_nFormula = 7;
    norm.m_strPassDEab = QStringLiteral("合格");
    norm.m_strFailDClarity = QString(255, u'x');
    CColor color(m_sci, m_sce, TestModeSce, Observer2, IllA, nullptr, 1700000300);
    color.m_strName = QStringLiteral("样品1");
    const auto normCases = mutations::Cases({StoreToBytes(norm)}, 2000, 0x40E1u);
    const auto colorCases = mutations::Cases({StoreToBytes(color)}, 1500, 0xC0101u);
    mutations::AllocationWatch watch;
    for (size_t c = 0; c < normCases.size(); ++c) {
        SCOPED_TRACE(c);
        watch.Reset();
        CNorm n;
        if (load(normCases[c], n))
            expectStableRoundTrip(n);
        EXPECT_LE(watch.Largest(), size_t(4 * normCases[c].size() + 65536));
    }
    for (size_t c = 0; c < colorCases.size(); ++c) {
        SCOPED_TRACE(c);
        watch.Reset();
        CColor r;
        if (load(colorCases[c], r))
            expectStableRoundTrip(r);
        EXPECT_LE(watch.Largest(), size_t(4 * colorCases[c].size() + 65536));
    }
}

// Values a damaged file can hold, in every stored float of a record.
TEST_F(RobustnessRecords, ExtremeStoredValuesThroughTheEngine)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, 1e-40f, -1.0f, 1e6f};
    for (float v : values) {
        for (int dataType : {int(DataTypeSpectral), int(DataTypeLab), int(DataTypeXyz), int(DataTypeHaze), 99, -1}) {
            SCOPED_TRACE(testing::Message() << v << " type " << dataType);
            CSourceColor r;
            r.m_dataType = dataType;
            r.m_nTestMode = dataType == 99 ? 1234 : TestModeSci;
            r.m_bHaze = 1;
            r.m_fOffsetL = r.m_fOffsetA = r.m_fOffsetB = v;
            r.m_bLabOffset = 1;
            r.m_fClarity = v;
            for (int i = 0; i < 3; ++i)
                r.m_fHaze[i] = r.m_fTotalTrans[i] = v;
            for (int i = 0; i < kSpectrumSlots; ++i)
                r.m_fSci[i] = r.m_fSce[i] = (i % 3 == 0) ? v : 40.0f;
            CSourceColor back;
            ASSERT_TRUE(load(StoreToBytes(r), back));
            throughTheEngine(back, Observer10, IllD65);
            throughTheEngine(back, Observer2, IllC);
        }
    }
    // Entered X, Y, Z whose sum almost cancels: the chromaticity divides by
    // almost nothing.
    for (float z : {-1e30f, -1e30f + 1e24f, -3e38f}) {
        SCOPED_TRACE(z);
        CSourceColor r(TestModeSci, DataTypeXyz, 1e30f, 50.0f, z, 1e30f, 50.0f, z, 0, QStringLiteral("xyz"));
        CSourceColor back;
        ASSERT_TRUE(load(StoreToBytes(r), back));
        throughTheEngine(back, Observer10, IllD65);
    }
}
