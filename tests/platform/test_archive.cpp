/*
 * Checks CArchive's binary layout and its refusal of bad input: strings carry a length prefix that
 * grows with the length, scalars are little-endian, and short streams, oversized lengths and
 * out-of-range counts throw CArchiveException.
 */
#include "Archive.h"

#include <gtest/gtest.h>

namespace {

// Writes one string into a fresh buffer and returns the bytes.
QByteArray store(const QString& s)
{
    QByteArray out;
    CArchive ar(&out);
    ar << s;
    return out;
}

} // namespace

TEST(Archive, EmptyStringIsFourBytes)
{
    EXPECT_EQ(store(QString()), QByteArray("\xFF\xFE\xFF\x00", 4));
}

TEST(Archive, LengthForms)
{
    struct Case { int len; QByteArray prefix; };
    // The lengths sit on both sides of each point where the prefix grows, from 4 to 6 bytes
    // between 254 and 255, and from 6 to 10 between 65533 and 65534.
    const Case cases[] = {
        {254, QByteArray("\xFF\xFE\xFF\xFE", 4)},
        {255, QByteArray("\xFF\xFE\xFF\xFF\xFF\x00", 6)},
        {65533, QByteArray("\xFF\xFE\xFF\xFF\xFD\xFF", 6)},
        {65534, QByteArray("\xFF\xFE\xFF\xFF\xFF\xFF\xFE\xFF\x00\x00", 10)},
        {65535, QByteArray("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00", 10)},
    };
    for (const Case& c : cases) {
        const QString s(c.len, QChar(u'色'));
        const QByteArray bytes = store(s);
        EXPECT_EQ(bytes.left(c.prefix.size()), c.prefix) << c.len;
        // Each character takes two bytes after the prefix: 254 characters give 4 + 508 = 512
        // bytes.
        EXPECT_EQ(bytes.size(), c.prefix.size() + 2 * c.len) << c.len;
        CArchive in(bytes);
        EXPECT_EQ(in.ReadString(), s) << c.len;
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(Archive, ScalarsAreLittleEndian)
{
    QByteArray out;
    CArchive ar(&out);
    ar << int32_t(-2) << uint8_t(7) << 1.5f;
    // Nine bytes: four for the int32, one for the uint8 and four for the float, with no padding
    // between them.
    EXPECT_EQ(out, QByteArray("\xFE\xFF\xFF\xFF\x07\x00\x00\xC0\x3F", 9));
    CArchive in(out);
    int32_t i; uint8_t b; float f;
    in >> i >> b >> f;
    EXPECT_EQ(i, -2);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(f, 1.5f);
}

TEST(Archive, ShortStreamsThrow)
{
    const QByteArray good = store(QStringLiteral("Tolvenka"));
    // Every cut from empty up to one byte short of the full string must throw, none may read past
    // the end.
    for (int cut = 0; cut < good.size(); ++cut) {
        CArchive in(good.left(cut));
        EXPECT_THROW(in.ReadString(), CArchiveException) << cut;
    }
    // A length far beyond the end is refused before any allocation.
    CArchive huge(QByteArray("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 10));
    EXPECT_THROW(huge.ReadString(), CArchiveException);
    CArchive shortInt(QByteArray("\x01\x02", 2));
    EXPECT_THROW(shortInt.ReadInt32(), CArchiveException);
}

TEST(Archive, CountsAreBounded)
{
    QByteArray out;
    CArchive ar(&out);
    ar << int32_t(1000000);
    CArchive in(out);
    // Neither a million nor -1 is taken as a count; nothing follows either in the stream.
    EXPECT_THROW(in.ReadCount(4), CArchiveException);
    QByteArray neg;
    CArchive arn(&neg);
    arn << int32_t(-1);
    CArchive inn(neg);
    EXPECT_THROW(inn.ReadCount(1), CArchiveException);
}
