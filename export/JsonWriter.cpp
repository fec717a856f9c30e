/*
 * Turns values into one-line JSON text. FormatJsonNumber writes doubles in %.17g form and
 * non-finite values as null. FormatJsonFloat writes a float's exact value to 17 significant digits
 * by integer arithmetic and falls back to the double path. AppendJsonString escapes byte by byte,
 * with JsonEscapeOf supplying each escape. The Dumper visitor writes JsonValue trees by recursing
 * through DumpTo, with ", " between elements and ": " after keys; no function keeps state.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Writes into buffer with no terminating NUL and returns the length; JSON has no text for NaN or
// infinity, hence null.
int FormatJsonNumber(double value, char* buffer)
{
    if (!std::isfinite(value)) {
        std::memcpy(buffer, "null", 4);
        return 4;
    }
    // to_chars with a precision is printf's %.*g, but in the C locale.
    const auto result = std::to_chars(buffer, buffer + kJsonNumberRoom, value, std::chars_format::general, 17);
    return int(result.ptr - buffer);
}

int FormatJsonFloat(float value, char* buffer)
{
    // The exact value is m * 2^-shift. Within [0.001, 1e17) and above 1 in
    // the last place, "%.17g" is its 17 significant digits, rounded half to
    // even, written without an exponent: these come from integer arithmetic
    // here; any other value goes the general way.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int((bits >> 23) & 0xFF);
    const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int shift = 150 - biased;   // value = m / 2^shift
    // Zero, subnormals, infinities and NaN (biased 0 or 255), values whose last place is at least
    // 1 (shift below 1) and tiny values (shift above 64) take the double path.
    if (biased == 0 || biased == 0xFF || shift < 1 || shift > 64)
        return FormatJsonNumber(double(value), buffer);
    static constexpr uint64_t kPow10[20] = {1ull,
                                            10ull,
                                            100ull,
                                            1000ull,
                                            10000ull,
                                            100000ull,
                                            1000000ull,
                                            10000000ull,
                                            100000000ull,
                                            1000000000ull,
                                            10000000000ull,
                                            100000000000ull,
                                            1000000000000ull,
                                            10000000000000ull,
                                            100000000000000ull,
                                            1000000000000000ull,
                                            10000000000000000ull,
                                            100000000000000000ull,
                                            1000000000000000000ull,
                                            10000000000000000000ull};
    // The decimal exponent x: 10^16 <= value * 10^(16 - x) < 10^17.
    // 2^e <= |value| < 2^(e + 1); floor(e * log10(2)) is x or one below.
    const int e = biased - 127;
    // 1233/4096 is about log10(2). For 1.5f, e = 0 gives x = 0; for 0.5f, e = -1 gives x = -1,
    // because the shift rounds down.
    int x = (e * 1233) >> 12;
    using U128 = unsigned __int128;
    U128 scaled = 0;
    // Nudges x until the whole part has exactly 17 digits. More than two corrections, or a power
    // outside the table, falls back.
    for (int tries = 0;; ++tries) {
        const int s = 16 - x;
        if (s < 0 || s > 19 || tries > 2)
            return FormatJsonNumber(double(value), buffer);
        // m is below 2^24 and 10^19 is below 2^64, so the product fits in 128 bits. For 1.5f, m =
        // 12582912 and shift = 23, so the whole part is 1.5e16, in range.
        scaled = U128(m) * kPow10[s];
        const U128 whole = scaled >> shift;
        if (whole < kPow10[16])
            --x;
        else if (whole >= kPow10[17])
            ++x;
        else
            break;
    }
    uint64_t digits = uint64_t(scaled >> shift);
    const U128 rest = scaled & ((U128(1) << shift) - 1);
    const U128 half = U128(1) << (shift - 1);
    // Rounds half to even on the bits shifted out.
    if (rest > half || (rest == half && (digits & 1)))
        ++digits;
    // A carry out of 99999999999999999 makes 10^17, one digit too many, so it becomes 10^16 with x
    // raised.
    if (digits == kPow10[17]) {
        digits = kPow10[16];
        ++x;
    }
    // These are the bounds within which %g at precision 17 writes fixed notation; outside them the
    // exponent form comes from the double path.
    if (x < -4 || x >= 17)
        return FormatJsonNumber(double(value), buffer);
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    char text[18];
    // Takes two digits per step from the pair table into text[1..16]. The digit left over is at
    // least 1, since digits is at least 10^16, and goes to text[0].
    for (int i = 16; i > 0; i -= 2) {
        const auto pair = size_t(digits % 100) * 2;
        digits /= 100;
        text[i - 1] = kPairs[pair];
        text[i] = kPairs[pair + 1];
    }
    text[0] = char('0' + digits);
    // text[0] is never '0', so this loop stops; 1.5f keeps "15".
    int used = 17;
    while (text[used - 1] == '0')
        --used;
    char* p = buffer;
    if (bits >> 31)
        *p++ = '-';
    // For x >= 0, x + 1 digits go before the point, padded with zeros, so 1.5f gives 1.5.
    // Otherwise "0." and -x - 1 zeros come first, so 0.5f gives 0.5.
    if (x >= 0) {
        const int whole = x + 1;
        for (int i = 0; i < whole; ++i)
            *p++ = i < used ? text[i] : '0';
        if (used > whole) {
            *p++ = '.';
            for (int i = whole; i < used; ++i)
                *p++ = text[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -x - 1; ++i)
            *p++ = '0';
        for (int i = 0; i < used; ++i)
            *p++ = text[i];
    }
    return int(p - buffer);
}

void AppendJsonNumber(QByteArray& out, double value)
{
    char buffer[kJsonNumberRoom];
    out.append(buffer, FormatJsonNumber(value, buffer));
}

JsonEscape JsonEscapeOf(unsigned char c)
{
    JsonEscape e;
    const auto set = [&e](const char* text) {
        e.size = int(std::strlen(text));
        std::memcpy(e.text, text, size_t(e.size));
    };
    switch (c) {
    case '\\': set("\\\\"); break;
    case '"': set("\\\""); break;
    case '\b': set("\\b"); break;
    case '\f': set("\\f"); break;
    case '\n': set("\\n"); break;
    case '\r': set("\\r"); break;
    case '\t': set("\\t"); break;
    default:
        if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            set("\\u00");
            e.text[4] = kHex[c >> 4];
            e.text[5] = kHex[c & 0xF];
            e.size = 6;
        }
    }
    return e;
}

// Copies runs of bytes that need no escape in one append, with plain marking the run's start. It
// escapes controls, quote and backslash, and also U+2028 and U+2029, which JSON allows in strings
// but JavaScript reads as line ends; other bytes above 0x7F pass through.
void AppendJsonString(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    const qsizetype n = utf8.size();
    qsizetype plain = 0;   // start of the bytes not yet copied
    for (qsizetype i = 0; i < n; ++i) {
        const auto ch = static_cast<unsigned char>(utf8[i]);
        const bool separator = ch == 0xE2 && i + 2 < n && static_cast<unsigned char>(utf8[i + 1]) == 0x80
                               && (static_cast<unsigned char>(utf8[i + 2]) == 0xA8
                                   || static_cast<unsigned char>(utf8[i + 2]) == 0xA9);
        if (ch >= 0x20 && ch != '\\' && ch != '"' && !separator)
            continue;
        out.append(utf8.constData() + plain, i - plain);
        if (separator) {
            out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips both continuation bytes, so plain lands after the whole character.
            i += 2;
        } else {
            const JsonEscape escape = JsonEscapeOf(ch);
            out.append(escape.text, escape.size);
        }
        plain = i + 1;
    }
    out.append(utf8.constData() + plain, n - plain);
    out += '"';
}

JsonValue JsonValue::FromFloats(const float* values, int count)
{
    Array elements;
    elements.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        elements.emplace_back(values[i]);
    return JsonValue(std::move(elements));
}

namespace {

struct Dumper
{
    QByteArray& out;

    void operator()(std::monostate) const { out += "null"; }
    void operator()(bool value) const { out += value ? "true" : "false"; }
    void operator()(int value) const { out += QByteArray::number(value); }
    void operator()(double value) const { AppendJsonNumber(out, value); }
    void operator()(const QString& text) const { AppendJsonString(out, text); }
    void operator()(const JsonValue::Array& elements) const
    {
        out += '[';
        bool first = true;
        for (const JsonValue& element : elements) {
            if (!first)
                out += ", ";
            first = false;
            element.DumpTo(out);
        }
        out += ']';
    }
    void operator()(const JsonValue::Object& members) const
    {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : members) {
            if (!first)
                out += ", ";
            first = false;
            AppendJsonString(out, QString::fromStdString(key));
            out += ": ";
            value.DumpTo(out);
        }
        out += '}';
    }
};

} // namespace

void JsonValue::DumpTo(QByteArray& out) const
{
    std::visit(Dumper{out}, m_value);
}

QByteArray JsonValue::Dump() const
{
    QByteArray out;
    DumpTo(out);
    return out;
}
