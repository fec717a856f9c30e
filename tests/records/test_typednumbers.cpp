// Numbers typed into the entry dialogs: a whole decimal number or nothing.

#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

// Accepts surrounding blanks, one sign, a bare leading or trailing dot and an exponent; digits
// beyond float precision round away, and 3.4e38 still fits under the float maximum.
TEST(TypedFloat, TakesWholeDecimalNumbersOnly)
{
    const struct { const char* text; float value; } good[] = {
        {"12.5", 12.5f}, {"-3", -3.0f}, {"+4", 4.0f}, {".5", 0.5f}, {"5.", 5.0f}, {" 88 ", 88.0f},
        {"\t-0.01", -0.01f}, {"1e3", 1000.0f}, {"2.5E-1", 0.25f}, {"0", 0.0f}, {"-0", 0.0f},
        {"3.4e38", 3.4e38f}, {"100.000000000000000000001", 100.0f}};
    for (const auto& c : good) {
        float v = -1.0f;
        EXPECT_TRUE(ParseTypedFloat(QString::fromUtf8(c.text), &v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // Each of these was once read as a number by taking what it begins
    // with, or as infinity.
    for (const char* bad : {"", " ", "abc", "10,5", "12.5x", "1.2.3", "--1", "+-1", "e5", "1e", "1e+", ".",
                            "-", "0x10", "inf", "-inf", "nan", "infinity", "1e39", "-1e99", "1e400",
                            "１２", "12 5", "−5"}) {
        // On rejection the output keeps its 7, so a previous value survives a bad entry; 1e39
        // fails because it overflows float, and full-width digits and the Unicode minus are not
        // ASCII.
        float v = 7.0f;
        EXPECT_FALSE(ParseTypedFloat(QString::fromUtf8(bad), &v)) << bad;
        EXPECT_EQ(v, 7.0f) << bad;
    }
}

TEST(TypedFloat, TheUserLocaleChangesNothing)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once because the next setlocale call may overwrite the string the returned pointer
    // refers to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 not available";
    float v = 0.0f;
    EXPECT_TRUE(ParseTypedFloat(QStringLiteral("12.5"), &v));
    EXPECT_EQ(v, 12.5f);
    // Under a comma-decimal locale the dot still parses and the comma still fails.
    EXPECT_FALSE(ParseTypedFloat(QStringLiteral("12,5"), &v));
    std::setlocale(LC_NUMERIC, saved.c_str());
}
