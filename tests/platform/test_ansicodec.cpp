#include "AnsiCodec.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AnsiCodec, IsCodePage936)
{
    ASSERT_TRUE(AnsiCodecAvailable());
    EXPECT_EQ(AnsiEncode(u"开启系统"_s), QByteArray("\xBF\xAA\xC6\xF4\xCF\xB5\xCD\xB3"));
    EXPECT_EQ(AnsiEncode(u"10°·€"_s), QByteArray("10\xA1\xE3\xA1\xA4\x80"));
    const QString mixed = u"L*a*b* 颜色 ΔE 體 (Clarity) №"_s;
    EXPECT_EQ(AnsiDecode(AnsiEncode(mixed)), mixed);
    // A character outside the code page is written as "?".
    EXPECT_EQ(AnsiEncode(u"a😀b"_s), QByteArray("a?b"));
    EXPECT_EQ(AnsiEncode(QString()), QByteArray());
}

TEST(AnsiCodec, TruncationNeverSplitsACharacter)
{
    struct Case { int max; QByteArray expected; };
    const QString text = u"ab开启c"_s;  // 61 62 BF AA C6 F4 63
    const Case cases[] = {
        {-1, ""}, {0, ""}, {1, "a"}, {2, "ab"}, {3, "ab"}, {4, "ab\xBF\xAA"},
        {5, "ab\xBF\xAA"}, {6, "ab\xBF\xAA\xC6\xF4"}, {7, "ab\xBF\xAA\xC6\xF4" "c"},
        {100, "ab\xBF\xAA\xC6\xF4" "c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnsiEncodeTruncated(text, c.max), c.expected) << c.max;
    // A trail byte in the ASCII range (體 = F3 77) is not taken for a character.
    EXPECT_EQ(AnsiEncodeTruncated(u"體體"_s, 3), QByteArray("\xF3\x77"));
}

// The code of a character is its bytes in the code page, which read back as
// that character; a character without a code does not come back.
TEST(AnsiCodec, TheCodeOfACharacterIsItsBytes)
{
    int withCode = 0;
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        SCOPED_TRACE(int(c));
        const uint16_t code = AnsiCodeOf(c);
        if (c >= 0xD800 && c <= 0xDFFF) {
            EXPECT_EQ(code, 0);
            continue;
        }
        const QString text{QChar(char16_t(c))};
        const QByteArray bytes = AnsiEncode(text);
        if (code == 0) {
            EXPECT_NE(AnsiDecode(bytes), text);
            continue;
        }
        ++withCode;
        const QByteArray expected =
            code > 0xFF ? QByteArray(1, char(code >> 8)) + char(code & 0xFF) : QByteArray(1, char(code));
        EXPECT_EQ(bytes, expected);
        EXPECT_EQ(AnsiDecode(bytes), text);
    }
    EXPECT_GT(withCode, 21000);
    EXPECT_EQ(AnsiCodeOf(U'淺'), 0x9C5C);
    EXPECT_EQ(AnsiCodeOf(U'€'), 0x80);
    EXPECT_EQ(AnsiCodeOf(U'\U0001F600'), 0);
}
