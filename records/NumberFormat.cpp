#include "NumberFormat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// "%.<decimals>f" of values below 1e9 with 0..4 decimals, the texts of
// nearly every result: value * 10^decimals rounded to an integer exactly,
// from the value's binary mantissa and exponent (m * 5^d stays below 2^63),
// ties to even. Returns the length, 0 when the value is outside that range.
int formatFixedShort(double value, int decimals, char* buf)
{
    if (decimals < 0 || decimals > 4 || !(std::fabs(value) < 1e9))
        return 0;
    static constexpr uint64_t kPow10[5] = {1, 10, 100, 1000, 10000};
    static constexpr uint64_t kPow5[5] = {1, 5, 25, 125, 625};
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = bits >> 63;
    const int field = int((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    // value = m * 2^e exactly.
    const uint64_t m = field == 0 ? fraction : fraction | (uint64_t(1) << 52);
    const int e = field == 0 ? -1074 : field - 1075;
    // value * 10^d = m * 5^d * 2^(e + d); below 1e9 * 10^4 the exponent is
    // negative.
    const uint64_t scaled = m * kPow5[decimals];
    const int shift = -(e + decimals);
    uint64_t q = 0;
    if (shift < 64) {
        q = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1)))
            ++q;
    }   // else below 2^63 / 2^64: rounds to 0
    char digits[24];
    int n = 0;
    uint64_t whole = q / kPow10[decimals], part = q % kPow10[decimals];
    for (int k = 0; k < decimals; ++k, part /= 10)
        digits[n++] = char('0' + part % 10);
    if (decimals > 0)
        digits[n++] = '.';
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    int len = 0;
    if (negative)
        buf[len++] = '-';
    while (n > 0)
        buf[len++] = digits[--n];
    return len;
}

} // namespace

QString FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    char buf[400];   // the largest double has 309 integer digits
    if (const int len = formatFixedShort(value, decimals, buf))
        return QString::fromLatin1(buf, len);
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QStringLiteral("-");
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString FormatTwoDecimals(float fValue)
{
    return FormatFixed(double(fValue), 2);
}

TypedNumber ReadTypedFloat(const QString& text, float* value)
{
    const QString t = text.trimmed();
    // Only the characters of a decimal number: from_chars would also take
    // "inf", "nan" and, with some libraries, hexadecimal forms.
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9')
        ++i, ++digits;
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9')
            ++i, ++digits;
    }
    if (digits == 0)
        return TypedNumber::NotANumber;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < n && t[i] >= u'0' && t[i] <= u'9')
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return TypedNumber::NotANumber;
    }
    if (i != n)
        return TypedNumber::NotANumber;
    const QByteArray latin = t.toLatin1();
    // from_chars takes no leading "+".
    const char* begin = latin.constData() + (latin.startsWith('+') ? 1 : 0);
    const char* end = latin.constData() + latin.size();
    double d = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, d);
    if (ec != std::errc() || ptr != end)
        return TypedNumber::BeyondFloat;   // out of the double's range
    const float f = float(d);
    if (!std::isfinite(f))
        return TypedNumber::BeyondFloat;
    *value = f;
    return TypedNumber::Ok;
}

bool ParseTypedFloat(const QString& text, float* value)
{
    return ReadTypedFloat(text, value) == TypedNumber::Ok;
}
