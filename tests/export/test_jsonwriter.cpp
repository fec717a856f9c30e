/*
 * Checks the text JsonValue::Dump gives. Numbers are printed as doubles with up to seventeen
 * significant digits, a float widened first, and NaN and infinities become null. Strings are
 * escaped and written as UTF-8, and object keys are sorted byte-wise. The float and double
 * formatters must agree over chosen edge values and a stride through all float bit patterns, and a
 * German C locale must not change the output.
 */
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

QByteArray dump(const JsonValue& v) { return v.Dump(); }

TEST(JsonWriter, NumbersAsFloatWidenedToSeventeenDigits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Whole values print without a point (100, -7), exact fractions print short (1.25), and the
    // exponent form appears as with %.17g once the decimal exponent is below -4 or reaches 17:
    // 1e17f is 99999998430674944 but 1e18f is 9.9999998430674944e+17.
    struct Case {
        JsonValue value;
        const char* text;
    } cases[] = {
        {12.34f, "12.340000152587891"},
        {1.25f, "1.25"},
        {100.0f, "100"},
        {91.0f, "91"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {-2.5f, "-2.5"},
        {1e-5f, "9.9999997473787516e-06"},
        {1e17f, "99999998430674944"},
        {1e18f, "9.9999998430674944e+17"},
        {0.1, "0.10000000000000001"},
        {nan, "null"},
        {inf, "null"},
        {-inf, "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {0, "0"},
        {-7, "-7"},
        {std::numeric_limits<int>::min(), "-2147483648"},
        {true, "true"},
        {false, "false"},
        {nullptr, "null"},
        {JsonValue(), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dump(c.value), QByteArray(c.text)) << c.text;
}

// The float route gives the double route's text: the listed values sit on
// the edges of its fast path (powers of ten, the last place, ties), and a
// stride through all bit patterns covers the rest.
TEST(JsonWriter, FloatTextIsTheWidenedDoublesText)
{
    const auto same = [](float value) {
        // Each formatter fills a buffer of kJsonNumberRoom bytes and returns the length used, and
        // the texts are compared at those lengths.
        char a[kJsonNumberRoom], b[kJsonNumberRoom];
        const int na = FormatJsonFloat(value, a);
        const int nb = FormatJsonNumber(double(value), b);
        return std::string(a, size_t(na)) == std::string(b, size_t(nb));
    };
    const float edges[] = {0.001f, 0.00099999f, 0.0010000001f, 0.01f, 0.1f, 0.5f, 1.0f, 9.999999f, 10.0f,
                           99.99999f, 100.0f, 1e7f, 8388607.5f, 8388608.0f, 16777215.0f, 16777216.0f, 1e16f,
                           1e17f, 1.17549435e-38f, 1e-45f, 3.4028235e38f, 12.34f, 91.7f, 1.3f};
    for (const float value : edges) {
        EXPECT_TRUE(same(value)) << value;
        EXPECT_TRUE(same(-value)) << -value;
        // The neighbouring floats toward zero and away from it probe one place below and above
        // each edge.
        EXPECT_TRUE(same(std::nextafter(value, 0.0f))) << value;
        EXPECT_TRUE(same(std::nextafter(value, 1e30f))) << value;
    }
    int differing = 0;
    // Stepping by 16411 visits about 262 thousand patterns spread over the whole 32-bit range,
    // zero, subnormals and NaNs among them; memcpy reads each pattern as a float.
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 16411) {
        const auto b = uint32_t(bits);
        float value;
        std::memcpy(&value, &b, sizeof value);
        differing += same(value) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

TEST(JsonWriter, NumbersIgnoreTheUserLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // setlocale's returned string may be overwritten by the next call, so it is copied before
    // switching, and it is restored right after the dump so that later tests do not run in German.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 not available";
    const QByteArray text = dump(JsonValue::Array{12.34f, 0.5f});
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, QByteArray("[12.340000152587891, 0.5]"));
}

TEST(JsonWriter, StringsEscapedAsUnicodeTextInUtf8)
{
    struct Case {
        QString text;
        QByteArray json;
    } cases[] = {
        {"Target", R"("Target")"},
        {"", R"("")"},
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {QString::fromUtf8("\b\f\n\r\t"), R"("\b\f\n\r\t")"},
        {QString::fromUtf8("\x1b\x01\x1f\x7f"), "\"\\u001b\\u0001\\u001f\x7f\""},
        {QString(QChar(0)) + "x", R"("\u0000x")"},
        // A character whose code page 936 form ends in the byte of "\".
        {QString::fromUtf8("誠運錦"), "\"" + QByteArray("誠運錦") + "\""},
        {QString::fromUtf8("标样 α"), "\"" + QByteArray("标样 α") + "\""},
        // Outside code page 936: kept, not "?".
        {QString::fromUtf8("😀é"), "\"" + QByteArray("😀é") + "\""},
        {QString::fromUtf8("a\u2028b\u2029c"), R"("a\u2028b\u2029c")"},
    };
    for (const auto& c : cases) {
        const QByteArray json = dump(c.text);
        EXPECT_EQ(json, c.json) << c.text.toStdString();
        // Qt reads the text back to the same string.
        const auto doc = QJsonDocument::fromJson("[" + json + "]");
        ASSERT_TRUE(doc.isArray()) << json.toStdString();
        EXPECT_EQ(doc.array().at(0).toString(), c.text);
    }
}

TEST(JsonWriter, ObjectsSortKeysByteWiseAndUseTheCompactLayout)
{
    JsonValue::Object inner;
    inner["b"] = 1;
    inner["a"] = JsonValue::Array{};
    JsonValue::Object root;
    root["name"] = "x";
    root["_x"] = JsonValue::Object{};
    root["Z"] = true;
    root["m_dataType"] = 0;
    root["dataT1"] = JsonValue::FromFloats(std::array<float, 3>{1.0f, 2.5f, 12.34f}.data(), 3);
    root["inner"] = JsonValue::Array{JsonValue(inner), nullptr};
    const QByteArray text = dump(JsonValue(root));
    // Byte order puts Z (0x5A) before _x (0x5F) and both before the lowercase keys. Empty
    // containers print as {} and [], and FromFloats writes 12.34f in its seventeen-digit form.
    EXPECT_EQ(text, QByteArray(R"({"Z": true, "_x": {}, "dataT1": [1, 2.5, 12.340000152587891], )"
                               R"("inner": [{"a": [], "b": 1}, null], "m_dataType": 0, "name": "x"})"));
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
}

} // namespace
