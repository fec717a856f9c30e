/*
 * Checks the stored form of CSourceColor byte by byte against an expected stream built without
 * CArchive, then what a load restores and what it leaves out: the four spectrum slots below 400
 * nm, the extra text, and the reference spectra, which come from the instrument rather than the
 * file. The entered-record constructors are checked for where Lab, XYZ and haze values land, and
 * the copy constructor for what it drops and when it recomputes haze and transmittance. Every test
 * starts and ends with the default record context, since several of them change its measuring
 * method, haze mode, haze standard and transmittance table.
 */
#include "Archive.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "../fixed_instrument.h"
#include "SourceColor.h"

#include "../archive_helpers.h"
#include "../measured_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Little-endian writer for the expected bytes, independent of CArchive.
struct Bytes
{
    QByteArray b;
    void i32(int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
    void f32(float v) { b.append(reinterpret_cast<const char*>(&v), 4); }
    void u8(uint8_t v) { b.append(char(v)); }
    void str(const QString& s)
    {
        // A string is the three marker bytes FF FE FF, one length byte counting UTF-16 code units,
        // then the code units themselves: "AB" takes 3 + 1 + 4 = 8 bytes.
        b.append("\xFF\xFE\xFF", 3);
        u8(uint8_t(s.size()));   // short strings only
        b.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    }
};

class SourceColorTest : public ::testing::Test
{
protected:
    void SetUp() override { RestoreDefaultRecordContext(); }
    void TearDown() override { RestoreDefaultRecordContext(); }

    // A measured record with a distinct value in every stored member.
    static void fill(CSourceColor& r)
    {
        r.m_nReserved = 7;
        r.m_strName = QStringLiteral("AB");
        r.m_nTime = 1700000000;
        r.m_nTestMode = 2;
        r.m_dataType = 0;
        r.m_bLabOffset = 1;
        r.m_fOffsetL = 1.5f;
        r.m_fOffsetA = -0.25f;
        r.m_fOffsetB = 0.125f;
        r.m_bHaze = 1;
        for (int k = 0; k < 3; ++k) {
            r.m_fHaze[k] = 2.0f + k;
            r.m_fTotalTrans[k] = 90.0f + k;
        }
        // Sci values 10..52 and sce values 60..81 in steps of 0.5 keep every slot distinct, so a
        // shifted or swapped pair shows in the byte comparison.
        for (int i = 0; i < 43; ++i) {
            r.m_fSci[i] = 10.0f + i;
            r.m_fSce[i] = 60.0f + i * 0.5f;
        }
        r.m_nSampleCount = 3;
        r.m_strTestStandard = QStringLiteral("ISO");
        r.m_fClarity = 98.5f;
    }
};

} // namespace

TEST_F(SourceColorTest, DefaultRecordStoresAs401Bytes)
{
    CSourceColor rec;
    EXPECT_EQ(rec.m_strName, QStringLiteral("Tolvenka"));
    const QByteArray bytes = StoreToBytes(rec);
    // 377 fixed bytes, plus 20 for the name (4 + 8 × 2) and 4 for the empty standard; the standard
    // starts at 401 − 4 − 4 = 393.
    ASSERT_EQ(bytes.size(), 401);
    // Empty test standard (FF FE FF 00) just before the clarity.
    EXPECT_EQ(bytes.mid(393, 4), QByteArray("\xFF\xFE\xFF\x00", 4));
}

TEST_F(SourceColorTest, StoredLayoutFieldByField)
{
    CSourceColor rec;
    fill(rec);
    Bytes e;
    e.i32(7);
    e.str(QStringLiteral("AB"));
    e.i32(1700000000);
    e.i32(2);
    e.i32(0);
    e.i32(1);
    e.f32(1.5f);
    e.f32(-0.25f);
    e.f32(0.125f);
    e.u8(1);
    for (int k = 0; k < 3; ++k)
        e.f32(2.0f + k);
    for (int k = 0; k < 3; ++k)
        e.f32(90.0f + k);
    // Only slots 4..42 are written, as 39 interleaved sci/sce pairs of 8 bytes, 312 bytes in all.
    for (int k = 0; k < 39; ++k) {
        e.f32(rec.m_fSci[4 + k]);
        e.f32(rec.m_fSce[4 + k]);
    }
    e.i32(3);
    e.str(QStringLiteral("ISO"));
    e.f32(98.5f);
    const QByteArray bytes = StoreToBytes(rec);
    // Fixed part 377 = 4 reserved + 16 for time, mode, type and offset flag + 12 offsets + 1 haze
    // flag + 24 haze and transmittance + 312 spectrum pairs + 4 sample count + 4 clarity; then 8
    // for "AB" and 10 for "ISO".
    EXPECT_EQ(bytes.size(), 377 + 8 + 10);
    EXPECT_EQ(bytes, e.b);
}

TEST_F(SourceColorTest, RoundTripRestoresStoredMembersOnly)
{
    // The calibration spectra, descending in the first and ascending in the second, are what a
    // loaded non-ISO record takes as its reference spectra; the instrument stays in scope across
    // every load below.
    FixedInstrument instrument;
    for (int i = 0; i < 43; ++i) {
        instrument.refs.m_arrCalSpectrum1[i] = 100.0f - i;
        instrument.refs.m_arrCalSpectrum2[i] = 1.0f + i;
    }
    CSourceColor src;
    fill(src);
    src.m_bHaze = 5;   // any non-zero flag is stored as 1
    src.m_strExtra = QStringLiteral("uuid");
    // Set to −1 so that zeros or calibration values after loading can only have come from the load
    // itself, not from the file or the source.
    for (int i = 0; i < 43; ++i)
        src.m_fRefSci[i] = src.m_fRefSce[i] = -1.0f;

    CSourceColor dst;
    LoadFromBytes(dst, StoreToBytes(src));
    EXPECT_EQ(dst.m_nReserved, 7);
    EXPECT_EQ(dst.m_strName, QStringLiteral("AB"));
    EXPECT_EQ(dst.m_nTime, 1700000000);
    EXPECT_EQ(dst.m_nTestMode, 2);
    EXPECT_EQ(dst.m_bLabOffset, 1);
    EXPECT_EQ(dst.m_fOffsetL, 1.5f);
    EXPECT_EQ(dst.m_fOffsetA, -0.25f);
    EXPECT_EQ(dst.m_fOffsetB, 0.125f);
    EXPECT_EQ(dst.m_bHaze, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(dst.m_fHaze[k], src.m_fHaze[k]);
        EXPECT_EQ(dst.m_fTotalTrans[k], src.m_fTotalTrans[k]);
    }
    for (int i = 0; i < 43; ++i) {
        // 360..390 nm are not stored.
        EXPECT_EQ(dst.m_fSci[i], i < 4 ? 0.0f : src.m_fSci[i]) << i;
        EXPECT_EQ(dst.m_fSce[i], i < 4 ? 0.0f : src.m_fSce[i]) << i;
        // Measured under ISO against its own pass at the compensation
        // port, which the file does not hold: no reference spectra.
        EXPECT_EQ(dst.m_fRefSci[i], 0.0f);
        EXPECT_EQ(dst.m_fRefSce[i], 0.0f);
    }
    EXPECT_EQ(dst.m_nSampleCount, 3);
    EXPECT_EQ(dst.m_strTestStandard, QStringLiteral("ISO"));
    EXPECT_EQ(dst.m_fClarity, 98.5f);
    // The extra text is not part of the stored form, so it comes back empty.
    EXPECT_TRUE(dst.m_strExtra.isEmpty());

    // Any other record takes the frame's current reference spectra.
    for (const QString& label : {QStringLiteral("ASTM"), QString()}) {
        src.m_strTestStandard = label;
        CSourceColor other;
        LoadFromBytes(other, StoreToBytes(src));
        EXPECT_EQ(other.m_strTestStandard, label);
        for (int i = 0; i < 43; ++i) {
            EXPECT_EQ(other.m_fRefSci[i], 100.0f - i) << i;
            EXPECT_EQ(other.m_fRefSce[i], 1.0f + i) << i;
        }
    }
}

TEST_F(SourceColorTest, TruncatedStreamThrowsAndLeavesPartlyFilledRecord)
{
    CSourceColor src;
    fill(src);
    const QByteArray bytes = StoreToBytes(src);
    // Cut inside the spectrum pairs.
    CSourceColor dst;
    // 200 bytes reach past the 65 bytes before the pairs (57 + 8 for the name), so members read
    // before the cut hold their values and those after it keep their defaults.
    EXPECT_THROW(LoadFromBytes(dst, bytes.left(200)), CArchiveException);
    EXPECT_EQ(dst.m_strName, QStringLiteral("AB"));
    EXPECT_EQ(dst.m_fHaze[2], 4.0f);
    EXPECT_EQ(dst.m_nSampleCount, 0);
    EXPECT_TRUE(dst.m_strTestStandard.isEmpty());
    EXPECT_EQ(dst.m_fClarity, 0.0f);

    // An absurd name length allocates nothing and throws.
    QByteArray bad = bytes.left(4);
    bad.append("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 11);
    CSourceColor other;
    EXPECT_THROW(LoadFromBytes(other, bad), CArchiveException);
}

TEST_F(SourceColorTest, EnteredRecordsKeepTheirValuesThroughTheStoredForm)
{
    struct Case { int type; float v[6]; };
    const Case cases[] = {
        {DataTypeLab, {52.5f, -3.25f, 17.0f, 51.0f, -3.0f, 16.5f}},
        {DataTypeXyz, {20.1f, 21.2f, 22.3f, 19.0f, 20.0f, 21.0f}},
    };
    for (const Case& c : cases) {
        // Test mode 0, the type, three sci values then three sce values, a time and a name; the
        // first three values fill sci slots 0..2 and the last three fill sce slots 0..2.
        CSourceColor rec(0, c.type, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], 12, QStringLiteral("E"));
        EXPECT_EQ(rec.m_fSci[0], c.v[0]);
        EXPECT_EQ(rec.m_fSce[2], c.v[5]);
        EXPECT_EQ(rec.m_bHaze, 0);
        const QByteArray bytes = StoreToBytes(rec);
        // Name "E" takes 4 + 2 bytes and the empty standard 4.
        EXPECT_EQ(bytes.size(), 377 + 6 + 4);
        // The first three pairs carry slots 0..2 (offset 57 + N, N = 6).
        float pair0[2];
        // Offset 63 = 57 fixed bytes before the pairs + 6 for the name; these 8 bytes are sci[0]
        // then sce[0].
        std::memcpy(pair0, bytes.constData() + 63, 8);
        EXPECT_EQ(pair0[0], c.v[0]);
        EXPECT_EQ(pair0[1], c.v[3]);

        CSourceColor back;
        LoadFromBytes(back, bytes);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(back.m_fSci[k], c.v[k]) << c.type;
            EXPECT_EQ(back.m_fSce[k], c.v[3 + k]) << c.type;
            // Slots 4..6 come back zero because, for entered types, the first pairs carry slots
            // 0..2 in place of the measured slots.
            EXPECT_EQ(back.m_fSci[4 + k], 0.0f);
            EXPECT_EQ(back.m_fSce[4 + k], 0.0f);
        }
    }
}

TEST_F(SourceColorTest, EnteredHazeRecordAndTestStandard)
{
    RecordContext& ctx = GetRecordContext();
    // For the haze type the first value fills all three haze members and the second all three
    // transmittances, while the spectrum stays zero.
    CSourceColor haze(0, DataTypeHaze, 2.5f, 90.1f, 7.0f, 8.0f, 9.0f, 10.0f, 0, QStringLiteral("H"));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(haze.m_fHaze[k], 2.5f);
        EXPECT_EQ(haze.m_fTotalTrans[k], 90.1f);
    }
    EXPECT_EQ(haze.m_bHaze, 1);
    EXPECT_EQ(haze.m_fSci[0], 0.0f);
    EXPECT_TRUE(haze.m_strTestStandard.isEmpty());   // reflection by default

    struct Case { int method, hazeMode, standard; const char* text; };
    const Case cases[] = {
        {1, 1, 1, "ISO"}, {1, 1, 0, "ASTM"}, {0, 1, 1, ""}, {1, 0, 1, ""},
    };
    // The label comes from the context at construction: "ISO" or "ASTM" by the haze standard only
    // when both the measuring method and the haze mode are 1, empty otherwise.
    for (const Case& c : cases) {
        ctx.m_nMeasureMethod = c.method;
        ctx.m_nHazeMode = c.hazeMode;
        ctx.m_nHazeStandard = c.standard;
        CSourceColor rec(0, DataTypeLab, 1, 2, 3, 4, 5, 6, 0, QStringLiteral("L"));
        EXPECT_EQ(rec.m_strTestStandard, QString::fromLatin1(c.text));
    }
}

TEST_F(SourceColorTest, CopyLeavesExtraTextAndHazeSpectrumBehind)
{
    CSourceColor src;
    fill(src);
    src.m_dataType = DataTypeLab;   // no haze run for entered records
    src.m_strExtra = QStringLiteral("uuid");
    src.m_fHazeSpectrum[10] = 3.0f;
    src.m_fRefSci[42] = 77.0f;
    const CSourceColor copy(src);
    EXPECT_EQ(copy.m_strName, src.m_strName);
    EXPECT_EQ(copy.m_nReserved, 7);
    EXPECT_EQ(copy.m_fSci[0], src.m_fSci[0]);
    // Reference spectra are not stored, but the copy constructor still carries them.
    EXPECT_EQ(copy.m_fRefSci[42], 77.0f);
    EXPECT_EQ(copy.m_fClarity, 98.5f);
    EXPECT_EQ(copy.m_nSampleCount, 3);
    EXPECT_TRUE(copy.m_strExtra.isEmpty());
    EXPECT_EQ(copy.m_fHazeSpectrum[10], 0.0f);
}

TEST_F(SourceColorTest, CopyRecomputesHazeAndTransmittanceOnlyWhileTheLinkIsUp)
{
    RecordContext& ctx = GetRecordContext();
    ctx.m_nMeasureMethod = 1;
    ctx.m_nHazeMode = 1;
    // The link's state as its hand-ons' owner tells it.
    FixedInstrument instrument;
    CSourceColor measured = FlatHazeMeasurement();
    EXPECT_EQ(measured.m_bHaze, 1);
    EXPECT_EQ(measured.m_strTestStandard, QStringLiteral("ASTM"));
    // Kept so the copy made with the link up can be compared with the haze the measurement first
    // computed.
    const float computed = measured.m_fHaze[2];
    EXPECT_GT(computed, 0.0f);

    EXPECT_NEAR(measured.m_fTotalTrans[2], 90.0f, 1e-3);

    // Values as the fitting tables of the instrument that measured it made
    // them: a copy made while the link is down keeps them, under either
    // test standard of the document, and keeps its label.
    measured.m_fHaze[2] = 77.0f;
    measured.m_fTotalTrans[2] = 81.26f;
    instrument.up = false;
    for (int standard : {0, 1}) {
        ctx.m_nHazeStandard = standard;
        const CSourceColor offline(measured);
        EXPECT_EQ(offline.m_fHaze[2], 77.0f) << standard;
        EXPECT_EQ(offline.m_fTotalTrans[2], 81.26f) << standard;
        EXPECT_EQ(offline.m_strTestStandard, QStringLiteral("ASTM")) << standard;
    }
    // Back to standard 0, which the case table above maps to "ASTM", for the copies made with the
    // link up.
    ctx.m_nHazeStandard = 0;

    // With the link up both are computed, the transmittance through the
    // linked instrument's table (a slope of 0.9: 90 % gives 81 %).
    instrument.up = true;
    const CSourceColor online(measured);
    // With the link up and no transmittance table set, the copy recomputes haze equal to the
    // original and brings the transmittance back to 90.
    EXPECT_FLOAT_EQ(online.m_fHaze[2], computed);
    EXPECT_NEAR(online.m_fTotalTrans[2], 90.0f, 1e-3);
    // Two points, 50 → 45 and 95 → 85.5, give a slope of 40.5 / 45 = 0.9 through the origin, so 90
    // maps to 81.
    ctx.m_calParams.m_nTransSet = 1;
    ctx.m_calParams.m_nTransCount = 2;
    ctx.m_calParams.m_fTransMeasured[0] = 50.0f;
    ctx.m_calParams.m_fTransTarget[0] = 45.0f;
    ctx.m_calParams.m_fTransMeasured[1] = 95.0f;
    ctx.m_calParams.m_fTransTarget[1] = 85.5f;
    const CSourceColor mapped(measured);
    EXPECT_NEAR(mapped.m_fTotalTrans[2], 81.0f, 1e-3);
}
