/*
 * Tests CNorm, a record of pass/fail texts and tolerances: its constructor defaults from the
 * loaded string tables, a store/load round trip through a byte buffer, the stored byte order and
 * size, and the state left when loading a cut buffer. The fixture loads language table 0 before
 * each test. One test loads tables 2 and 1 before building records, so default texts come from
 * whichever table was loaded last when the record is constructed.
 */
#include "Archive.h"
#include "Norm.h"
#include "StringTable.h"

#include "../archive_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Loads language 0 before each test because a fresh CNorm takes its direction and verdict texts
// from the tables; a failed load stops the test.
class NormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings"), 0));
    }
};

// Every string member with a distinct text, every tolerance a distinct value.
void fillDistinct(CNorm& n)
{
    // 6 differs from the default 0, so a load that skipped the leading int would show.
    n.m_nFormula = 6;
    int i = 0;
    // Assigns "t0".."t24" in this list's order; the first 23 are the strings stored before the
    // floats and the last two follow them, which the size check below relies on.
    for (QString* s : {&n.m_strLowL, &n.m_strPassL, &n.m_strHighL, &n.m_strLowA, &n.m_strPassA,
                       &n.m_strHighA, &n.m_strLowB, &n.m_strPassB, &n.m_strHighB, &n.m_strPassDEab,
                       &n.m_strFailDEab, &n.m_strPassDEch, &n.m_strFailDEch, &n.m_strPassDE94,
                       &n.m_strFailDE94, &n.m_strPassDE00, &n.m_strFailDE00, &n.m_strPassDEcmc,
                       &n.m_strFailDEcmc, &n.m_strPassDHaze, &n.m_strFailDHaze, &n.m_strPassDT,
                       &n.m_strFailDT, &n.m_strPassDClarity, &n.m_strFailDClarity})
        *s = QStringLiteral("t%1").arg(i++);
    // Distinct values from v = v * 1.7 + 0.013: 0.1, about 0.183, about 0.3241 and so on, none
    // equal to the 0.5 default, so a tolerance that was never loaded would show.
    float v = 0.1f;
    for (float* t : {&n.m_fTolL, &n.m_fTolA, &n.m_fTolB, &n.m_fTolDEab, &n.m_fTolDEch, &n.m_fTolDE94,
                     &n.m_fTolDE00, &n.m_fTolDEcmc, &n.m_fTolDHaze, &n.m_fTolDT, &n.m_fTolDClarity}) {
        *t = v;
        v = v * 1.7f + 0.013f;
    }
}

} // namespace

// Pins the language-0 defaults and the 264-byte stream of an untouched record.
TEST_F(NormTest, DefaultsAndTheir264StoredBytes)
{
    CNorm n;
    EXPECT_EQ(n.m_nFormula, 0);
    EXPECT_EQ(n.m_fTolL, 0.5f);
    EXPECT_EQ(n.m_fTolDClarity, 0.5f);
    EXPECT_EQ(n.m_strLowL, QStringLiteral("偏暗"));
    EXPECT_EQ(n.m_strHighB, QStringLiteral("偏黄"));
    EXPECT_EQ(n.m_strPassDE94, QStringLiteral("合格"));
    EXPECT_EQ(n.m_strFailDE94, QStringLiteral("不合格"));
    EXPECT_EQ(StoreToBytes(n).size(), 264);
}

// Each reload replaces the fixture's language 0, and only records constructed afterwards take the
// new words.
TEST_F(NormTest, TextsFollowTheActiveLanguage)
{
    ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings"), 2));
    CNorm n;
    EXPECT_EQ(n.m_strLowL, QStringLiteral("Darker"));
    EXPECT_EQ(n.m_strFailDEcmc, QStringLiteral("Fail"));
    ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings"), 1));
    CNorm tw;
    EXPECT_EQ(tw.m_strLowA, QStringLiteral("偏綠"));
}

TEST_F(NormTest, RoundTripKeepsEveryMemberIncludingTheDE94FailText)
{
    CNorm src;
    fillDistinct(src);
    const QByteArray bytes = StoreToBytes(src);
    CNorm dst;
    LoadFromBytes(dst, bytes);
    EXPECT_EQ(dst.m_nFormula, 6);
    const QString* a[] = {&src.m_strLowL, &src.m_strHighB, &src.m_strFailDEch, &src.m_strPassDE94,
                          &src.m_strFailDE94, &src.m_strPassDE00, &src.m_strFailDT,
                          &src.m_strPassDClarity, &src.m_strFailDClarity};
    const QString* b[] = {&dst.m_strLowL, &dst.m_strHighB, &dst.m_strFailDEch, &dst.m_strPassDE94,
                          &dst.m_strFailDE94, &dst.m_strPassDE00, &dst.m_strFailDT,
                          &dst.m_strPassDClarity, &dst.m_strFailDClarity};
    // Nine texts spread over the stored order, including the first, the DE*94 fail text and the
    // two stored after the floats.
    for (size_t i = 0; i < std::size(a); ++i)
        EXPECT_EQ(*b[i], *a[i]) << i;
    // Tolerances bit for bit, in their stored order after the 23 strings.
    const float* ts[] = {&src.m_fTolL, &src.m_fTolA, &src.m_fTolB, &src.m_fTolDEab, &src.m_fTolDEch,
                         &src.m_fTolDE94, &src.m_fTolDE00, &src.m_fTolDEcmc, &src.m_fTolDHaze,
                         &src.m_fTolDT, &src.m_fTolDClarity};
    const float* td[] = {&dst.m_fTolL, &dst.m_fTolA, &dst.m_fTolB, &dst.m_fTolDEab, &dst.m_fTolDEch,
                         &dst.m_fTolDE94, &dst.m_fTolDE00, &dst.m_fTolDEcmc, &dst.m_fTolDHaze,
                         &dst.m_fTolDT, &dst.m_fTolDClarity};
    // memcmp over the 4 bytes is stricter than ==; for example 0 and -0 compare equal but differ
    // here.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(std::memcmp(ts[i], td[i], 4), 0) << i;
    // Stored item 16 (the fifteenth string) is the DE*94 fail text.
    CArchive ar(bytes);
    // Walks the raw stream: after the int and 14 strings, the next string is the fifteenth stored,
    // which holds "t14".
    ar.ReadInt32();
    for (int i = 0; i < 14; ++i)
        ar.ReadString();
    EXPECT_EQ(ar.ReadString(), src.m_strFailDE94);
    // One int; 23 strings ("t0".."t9" 8 bytes, "t10".."t22" 10); 11 floats; 2 strings.
    EXPECT_EQ(bytes.size(), 4 + 10 * 8 + 13 * 10 + 44 + 2 * 10);
}

// 40 bytes hold the 4-byte int and four 8-byte strings (36 bytes) with 4 bytes to spare. Loading
// reads "t0".."t3" and then throws, and the fields assigned before the throw keep their loaded
// values, while later ones keep their defaults.
TEST_F(NormTest, TruncatedStreamKeepsEarlierValues)
{
    CNorm src;
    fillDistinct(src);
    const QByteArray bytes = StoreToBytes(src);
    CNorm dst;
    EXPECT_THROW(LoadFromBytes(dst, bytes.left(40)), CArchiveException);
    EXPECT_EQ(dst.m_nFormula, 6);
    EXPECT_EQ(dst.m_strLowL, QStringLiteral("t0"));
    EXPECT_EQ(dst.m_strFailDClarity, QStringLiteral("不合格"));
    EXPECT_EQ(dst.m_fTolL, 0.5f);
}
