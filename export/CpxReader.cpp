#include "CpxReader.h"

#include "AnsiCodec.h"
#include "FileText.h"
#include "Haze.h"
#include "SourceColor.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <utility>

namespace CpxReader {

Contents::Contents() = default;
Contents::~Contents() = default;
Contents::Contents(Contents&&) noexcept = default;
Contents& Contents::operator=(Contents&&) noexcept = default;

namespace {

// Containers nested deeper than this make the text unreadable.
constexpr int kMaxDepth = 1024;

locale_t cLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// A float32 field: a finite value within its range, else nothing.
std::optional<float> floatOf(double d)
{
    if (!(std::fabs(d) <= double(FLT_MAX)))
        return std::nullopt;
    return float(d);
}

// --- the text ------------------------------------------------------------------------

// Takes the line ends out of text[0, n) in place (LF, and CR before an LF
// or at the very end), so that a text split over lines reads as one line;
// returns what is left.
qsizetype takeOutLineEnds(char* p, qsizetype n)
{
    const void* lf = std::memchr(p, '\n', size_t(n));
    const bool crAtEnd = n > 0 && p[n - 1] == '\r';
    if (!lf && !crAtEnd)
        return n;
    qsizetype w = lf ? static_cast<const char*>(lf) - p : n - 1;
    if (w > 0 && p[w - 1] == '\r')
        --w;
    for (qsizetype r = w; r < n; ++r) {
        const char c = p[r];
        if (c == '\n' || (c == '\r' && (r + 1 == n || p[r + 1] == '\n')))
            continue;
        p[w++] = c;
    }
    return w;
}

// The value of four hexadecimal digits, or -1.
int hex4(const char* p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The length of a well-formed UTF-8 character at p (before end), or 0: no
// overlong forms, no encoded surrogates, nothing beyond U+10FFFF.
int utf8Length(const char* at, const char* end)
{
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    const unsigned char b = p[0];
    const auto cont = [&](int i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return at + i < end && p[i] >= lo && p[i] <= hi;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

// The character of a well-formed UTF-8 sequence of length bytes.
char32_t utf8Character(const char* at, int length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    switch (length) {
    case 2: return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3: return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    }
}

// The code of a character in code page 936 when its second byte there is a
// backslash (淺 is 9C 5C), else 0. Turned into the code page, such a
// character's backslash starts an escape.
uint16_t backslashSecond(char32_t c)
{
    const uint16_t code = AnsiCodeOf(c);
    return code > 0xFF && (code & 0xFF) == '\\' ? code : 0;
}

// A string of the text as it stands in the file: between its quotes, its
// escapes not yet taken.
struct RawString
{
    const char* begin = nullptr;
    qsizetype size = 0;
    bool escaped = false;           // holds an escape
    bool bad = false;               // holds a byte that is no part of a UTF-8 character
    bool backslashSecond = false;   // read in the code page: holds a character whose second byte
                                    // there is a backslash, which starts an escape
};

// The escape whose letter is at p (after its backslash), before end: a byte
// below 0x80 goes to byte(), any other character to character(); a \uXXXX
// beyond ASCII is that character (a pair of surrogates one character, a
// lone surrogate U+FFFD). Returns the position after it.
template <typename Byte, typename Character>
const char* takeEscape(const char* p, const char* end, Byte& byte, Character& character)
{
    if (p >= end)
        return end;
    const char c = *p++;
    if (c != 'u') {
        byte(c == 'b' ? '\b' : c == 'f' ? '\f' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
        return p;
    }
    if (end - p < 4)
        return end;
    const int value = hex4(p);
    p += 4;
    if (value < 0x80) {
        if (value >= 0)
            byte(char(value));
        return p;
    }
    char32_t code = char32_t(value);
    if (code >= 0xD800 && code <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
        const int low = hex4(p + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + char32_t(low - 0xDC00);
            p += 6;
        }
    }
    character(code >= 0xD800 && code <= 0xDFFF ? char32_t(0xFFFD) : code);
    return p;
}

// Walks a string with its escapes taken: byte(b) for each byte below 0x80
// and each byte of the code page, character(c) for every other character.
//
// - codePageBytes: the string's bytes are those of code page 936 (a file
//   saved in the code page); each byte beyond ASCII goes to byte().
// - Else its bytes are UTF-8: a byte that is no part of a character is
//   U+FFFD. In a string read in the code page (raw.backslashSecond) each
//   character of the code page goes to byte() as its bytes there, and one
//   whose second byte is a backslash gives its first byte and starts an
//   escape.
template <typename Byte, typename Character>
void walkString(const RawString& raw, bool codePageBytes, Byte byte, Character character)
{
    const char* p = raw.begin;
    const char* const end = raw.begin + raw.size;
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b == '\\') {
            p = takeEscape(p + 1, end, byte, character);
            continue;
        }
        if (b < 0x80 || codePageBytes) {
            byte(char(b));
            ++p;
            continue;
        }
        const int length = utf8Length(p, end);
        if (length == 0) {
            character(char32_t(0xFFFD));
            ++p;
            continue;
        }
        const char32_t c = utf8Character(p, length);
        p += length;
        if (raw.backslashSecond) {
            const uint16_t code = AnsiCodeOf(c);
            if (code > 0xFF) {
                byte(char(code >> 8));
                if ((code & 0xFF) == '\\')
                    p = takeEscape(p, end, byte, character);
                else
                    byte(char(code & 0xFF));
                continue;
            }
            if (code != 0) {
                byte(char(code));
                continue;
            }
        }
        character(c);
    }
}

// A name's UTF-8 as text. The toolkit's plain conversion takes a leading
// U+FEFF for a byte-order mark and drops it; in a name it is a character.
QString utf8Text(const char* bytes, qsizetype size)
{
    if (size < 3 || memcmp(bytes, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(bytes, size);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes, size));
}

// One character, U+FEFF included (the toolkit's UCS-4 conversion drops it).
void appendCharacter(QString& out, char32_t c)
{
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// Reads names, their escapes taken (walkString).
class StringDecoder
{
public:
    // codePageFile: the file was saved in code page 936.
    explicit StringDecoder(bool codePageFile)
        : m_codePageFile(codePageFile), m_decoder("GBK", QStringConverter::Flag::Stateless)
    {
    }

    QString Decode(const RawString& raw)
    {
        if (!m_codePageFile && !raw.escaped && !raw.bad)
            return utf8Text(raw.begin, raw.size);
        QString out;
        m_bytes.clear();
        walkString(
            raw, m_codePageFile && !raw.backslashSecond, [this](char b) { m_bytes += b; },
            [&](char32_t c) {
                flush(out);
                appendCharacter(out, c);
            });
        flush(out);
        return out;
    }

private:
    // The bytes so far as text of the code page (ASCII reads as itself); a
    // first byte without its second reads as U+FFFD.
    void flush(QString& out)
    {
        if (m_bytes.isEmpty())
            return;
        // A blank after them: no second byte, so a first byte at the end
        // is seen.
        m_bytes += ' ';
        m_decoder.resetState();
        out += m_decoder.decode(m_bytes);
        out.chop(1);
        m_bytes.clear();
    }

    bool m_codePageFile;
    QStringDecoder m_decoder;
    QByteArray m_bytes;
};

// The bytes of a string with its escapes taken (a character beyond ASCII
// as a byte that is no digit): what the C library's atof reads, and what a
// key is compared by.
QByteArray stringBytes(const RawString& raw)
{
    QByteArray bytes;
    walkString(raw, false, [&](char b) { bytes += b; }, [&](char32_t) { bytes += '\x80'; });
    return bytes;
}

// A strict JSON parser over the whole text, calling the handler's events as
// it goes; false when the text is no JSON value followed by nothing but
// blanks.
//
// codePage: the strings are found as in the text turned into code page 936,
// where a character whose second byte is a backslash starts an escape with
// that byte (RawString::backslashSecond). Else as in UTF-8. A byte that is
// no part of a UTF-8 character is a byte of the string either way.
//
// It also counts what the strings hold, for the choice of how to read
// them.
template <typename Handler>
class Parser
{
public:
    Parser(const char* text, qsizetype size, Handler& handler, bool codePage)
        : m_p(text), m_end(text + size), m_handler(handler), m_codePage(codePage)
    {
        // A byte-order mark at the start is no part of the text.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
    }

    bool Parse()
    {
        std::vector<bool> objects;   // the open containers: true for an object
        for (;;) {
            // A value.
            skipBlanks();
            if (m_p == m_end)
                return false;
            if (*m_p == '{' || *m_p == '[') {
                const bool object = *m_p++ == '{';
                if (!(object ? m_handler.StartObject() : m_handler.StartArray()))
                    return false;
                skipBlanks();
                if (m_p < m_end && *m_p == (object ? '}' : ']')) {
                    ++m_p;
                    if (!(object ? m_handler.EndObject() : m_handler.EndArray()))
                        return false;
                } else {
                    objects.push_back(object);
                    if (object && !key())
                        return false;
                    continue;   // its first element
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: a comma, the end of its container, or the end.
            for (;;) {
                skipBlanks();
                if (objects.empty())
                    return m_p == m_end;
                if (m_p == m_end)
                    return false;
                if (*m_p == ',') {
                    ++m_p;
                    if (objects.back() && !key())
                        return false;
                    break;
                }
                if (*m_p != (objects.back() ? '}' : ']'))
                    return false;
                ++m_p;
                if (!(objects.back() ? m_handler.EndObject() : m_handler.EndArray()))
                    return false;
                objects.pop_back();
            }
        }
    }

    // Strings with a byte that is no part of a UTF-8 character, and strings
    // of UTF-8 with a character beyond ASCII.
    qsizetype BadStrings() const { return m_badStrings; }
    qsizetype Utf8Strings() const { return m_utf8Strings; }
    // A character beyond the code page was seen (UTF-8 is then the text's
    // own encoding, not the code page's).
    bool BeyondCodePage() const { return m_beyondCodePage; }
    // A string was found differently from UTF-8 (codePage only).
    bool BackslashSecond() const { return m_backslashSecond; }

private:
    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // A value that is no container.
    bool scalar()
    {
        switch (*m_p) {
        case '"': {
            RawString s;
            return string(&s) && m_handler.String(s);
        }
        case 't': return literal("true", 4) && m_handler.Bool(true);
        case 'f': return literal("false", 5) && m_handler.Bool(false);
        case 'n': return literal("null", 4) && m_handler.Null();
        default: return number();
        }
    }

    bool key()
    {
        skipBlanks();
        RawString s;
        if (m_p == m_end || *m_p != '"' || !string(&s) || !m_handler.Key(s))
            return false;
        skipBlanks();
        if (m_p == m_end || *m_p != ':')
            return false;
        ++m_p;
        return true;
    }

    bool literal(const char* word, qsizetype length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, word, size_t(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    // A number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number()
    {
        const char* const begin = m_p;
        const auto digits = [this] {
            const char* start = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p > start;
        };
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else if (!digits())
            return false;
        bool whole = true;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            whole = false;
            if (!digits())
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            whole = false;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return false;
        }
        return m_handler.Number(begin, m_p, whole);
    }

    // An escape from its letter at p; p ends after it.
    bool escape(const char*& p) const
    {
        if (p == m_end)
            return false;
        const char c = *p;
        if (c == 'u') {
            if (m_end - p < 5 || hex4(p + 1) < 0)
                return false;
            p += 5;
            return true;
        }
        if (c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't') {
            ++p;
            return true;
        }
        return false;
    }

    // A string from its opening quote; m_p ends after its closing quote.
    bool string(RawString* s)
    {
        const char* p = ++m_p;
        bool wide = false;   // holds a UTF-8 character beyond ASCII
        for (;;) {
            // Plain ASCII goes by quickly.
            while (p < m_end) {
                const auto b = static_cast<unsigned char>(*p);
                if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80)
                    break;
                ++p;
            }
            if (p == m_end)
                return false;
            const auto b = static_cast<unsigned char>(*p);
            if (b == '"')
                break;
            if (b < 0x20)
                return false;   // a control character stands only as an escape
            if (b == '\\') {
                s->escaped = true;
                if (!escape(++p))
                    return false;
                continue;
            }
            const int length = utf8Length(p, m_end);
            if (length == 0) {
                s->bad = true;
                ++p;
                continue;
            }
            wide = true;
            const char32_t c = utf8Character(p, length);
            p += length;
            if (AnsiCodeOf(c) == 0) {
                m_beyondCodePage = true;
            } else if (m_codePage && backslashSecond(c)) {
                s->escaped = s->backslashSecond = m_backslashSecond = true;
                if (!escape(p))
                    return false;
            }
        }
        s->begin = m_p;
        s->size = p - m_p;
        m_p = p + 1;
        if (s->bad)
            ++m_badStrings;
        else if (wide)
            ++m_utf8Strings;
        return true;
    }

    const char* m_p;
    const char* const m_end;
    Handler& m_handler;
    const bool m_codePage;
    qsizetype m_badStrings = 0;
    qsizetype m_utf8Strings = 0;
    bool m_beyondCodePage = false;
    bool m_backslashSecond = false;
};

// --- the members of one object -----------------------------------------------------------

enum Member {
    kName,
    kHazeDataType,   // "dataType"
    kHazeA,
    kHazeC,
    kHazeD65,
    kPassA,
    kPassC,
    kPassD65,
    kStandardId,
    kColorDataType,  // "m_dataType"
    kIsHazeData,
    kClarity,
    kHaze,
    kPassValue,
    kDataT1,
    kDataT3,
    kDataT4,
    kDataValues,
    kSampleList,
    kMemberCount,
    kOther = kMemberCount
};
constexpr int kFirstSpectrum = kDataT1;

Member memberOf(const RawString& raw)
{
    static const char* const names[kMemberCount] = {
        "name", "dataType", "haze_A", "haze_C", "haze_D65", "passValue_A", "passValue_C",
        "passValue_D65", "standardId", "m_dataType", "isHazeData", "clarity", "haze", "passValue",
        "dataT1", "dataT3", "dataT4", "dataValues", "sampleList"};
    QByteArray unescaped;
    const char* key = raw.begin;
    size_t length = size_t(raw.size);
    if (raw.escaped) {
        unescaped = stringBytes(raw);
        key = unescaped.constData();
        length = size_t(unescaped.size());
    }
    for (int m = 0; m < kMemberCount; ++m)
        if (std::strlen(names[m]) == length && std::memcmp(names[m], key, length) == 0)
            return Member(m);
    return kOther;
}

// A member's value as the record reads it; the last of a repeated key
// counts.
struct Value
{
    enum Kind : uint8_t { Missing, Null, Bool, Number, String, Array, Object } kind = Missing;
    bool boolean = false;
    double number = 0;
    RawString text;   // a string

    bool Present() const { return kind != Missing && kind != Null; }
    double ToDouble() const { return kind == Number ? number : 0.0; }
};

// A spectrum's numbers: the first 43 elements (0 for any that is no
// number) and how many elements there were.
struct Spectrum
{
    std::array<double, kSpectrumPoints> values{};
    int size = 0;
};

struct Members
{
    std::array<Value, kMemberCount> values;
    std::array<Spectrum, 4> spectra;
    int count = 0;   // members of the object, repeated keys included
};

bool readFloat(const Value& v, float* out)
{
    const std::optional<float> f = floatOf(v.ToDouble());
    if (f)
        *out = *f;
    return f.has_value();
}

// An int32 field: a whole number within its range, else nothing. A value
// that is no number reads 0.
std::optional<int> intOf(const Value& v)
{
    if (v.kind != Value::Number)
        return 0;
    const double d = v.number;
    if (!(d >= double(INT32_MIN) && d <= double(INT32_MAX)) || d != std::trunc(d))
        return std::nullopt;
    return int(d);
}

// A spectrum: a non-empty array fills slots 0 to 42; anything else leaves
// them alone.
bool readSpectrum(const Members& m, Member member, float* out)
{
    if (m.values[member].kind != Value::Array)
        return true;
    const Spectrum& s = m.spectra[member - kFirstSpectrum];
    if (s.size == 0)
        return true;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        out[i] = 0.0f;
        if (i < s.size) {
            const std::optional<float> f = floatOf(s.values[size_t(i)]);
            if (!f)
                return false;
            out[i] = *f;
        }
    }
    return true;
}

// "haze" and "passValue": the value of a text as the C library's atof reads
// it, 0 for anything else.
bool readNumberText(const Value& v, float* out)
{
    *out = 0.0f;
    if (v.kind != Value::String)
        return true;
    const QByteArray bytes = stringBytes(v.text);
    const std::optional<float> f = floatOf(strtod_l(bytes.constData(), nullptr, cLocale()));
    if (f)
        *out = *f;
    return f.has_value();
}

// One haze object into a record (all but its name); false when a number is
// out of its range.
bool ParseHazeStandard(const Members& m, CSourceColor& r)
{
    const Value& dataType = m.values[kHazeDataType];
    if (dataType.Present()) {
        const std::optional<int> t = intOf(dataType);
        if (!t)
            return false;
        r.m_strTestStandard = (*t == 0 || *t == 1) ? QStringLiteral("ASTM") : QStringLiteral("ISO");
    }
    for (int i = 0; i < 3; ++i)
        if (!readFloat(m.values[kHazeA + i], &r.m_fHaze[i]) || !readFloat(m.values[kPassA + i], &r.m_fTotalTrans[i]))
            return false;
    r.m_bHaze = 1;
    r.m_dataType = DataTypeHaze;
    return true;
}

// One colour object into a record (all but its name); false when a number
// is out of its range.
bool ParseColorStandard(const Members& m, CSourceColor& r, const Options& options)
{
    const std::optional<int> standardId = intOf(m.values[kStandardId]);
    const std::optional<int> dataType = intOf(m.values[kColorDataType]);
    if (!standardId || !dataType)
        return false;
    r.m_strTestStandard = *standardId != 0 ? QStringLiteral("ISO") : QStringLiteral("ASTM");
    const Value& isHaze = m.values[kIsHazeData];
    const bool haze = isHaze.kind == Value::Bool && isHaze.boolean;
    r.m_bHaze = haze ? 1 : 0;
    if (haze) {
        if (!readSpectrum(m, kDataT1, r.m_fRefSci) || !readSpectrum(m, kDataT3, r.m_fRefSce)
            || !readSpectrum(m, kDataT4, r.m_fSce))
            return false;
        if (m.values[kClarity].Present() && !readFloat(m.values[kClarity], &r.m_fClarity))
            return false;
    }
    if (!readSpectrum(m, kDataValues, r.m_fSci))
        return false;
    float hv = 0.0f, pv = 0.0f;
    if (!readNumberText(m.values[kHaze], &hv) || !readNumberText(m.values[kPassValue], &pv))
        return false;
    for (int i = 0; i < 3; ++i) {
        r.m_fHaze[i] = hv;
        r.m_fTotalTrans[i] = pv;
    }
    r.m_dataType = *dataType;
    r.m_nTime = options.nTime;
    if (r.m_dataType == DataTypeSpectral) {
        // Under the record's own test standard, so that its label and its
        // values agree whatever the document's standard.
        const HazeStandardScope own(r);
        r.RecalcStoredHaze(options.bLinkUp);
    }
    return true;
}

// --- the records ---------------------------------------------------------------------------

// The parser's events into records. A list (the root array, a
// "sampleList") ends at its first element that is not a non-empty object;
// a record is made when its object ends. Names are taken once the whole
// text has been read, when its encoding is known.
class RecordBuilder
{
public:
    // fileBytes: the size of the file, which bounds the number of records.
    RecordBuilder(const Options& options, Contents& contents, qint64 fileBytes)
        : m_options(options), m_contents(contents), m_fileBytes(fileBytes)
    {
    }

    // The outcome once the text parsed: Ok or Damaged.
    ReadStatus Status() const
    {
        return m_damaged || m_contents.standards.empty() ? ReadStatus::Damaged : ReadStatus::Ok;
    }
    // The parse stopped at a record beyond the bound of the file's size.
    bool TooBig() const { return m_tooBig; }

    // Gives every record its name (codePageFile: the file was saved in
    // code page 936).
    void TakeNames(bool codePageFile)
    {
        StringDecoder decoder(codePageFile);
        for (const auto& [record, name] : m_names)
            record->m_strName = decoder.Decode(name);
    }

    bool Null() { return scalar(Value::Null, {}); }
    bool Bool(bool b)
    {
        Value v;
        v.kind = Value::Bool;
        v.boolean = b;
        return scalar(Value::Bool, v);
    }
    // A number a double cannot hold (beyond its range, or a non-zero value
    // that would read 0) makes the text unreadable; a zero is 0 whatever
    // its exponent.
    bool Number(const char* begin, const char* end, bool whole)
    {
        Value v;
        v.kind = Value::Number;
        const std::from_chars_result result = std::from_chars(begin, end, v.number);
        if (result.ec == std::errc::result_out_of_range && zeroDigits(begin, end))
            v.number = *begin == '-' ? -0.0 : 0.0;
        else if (result.ec != std::errc() || result.ptr != end)
            return false;
        // A whole number reads as an integer: "-0" is 0.
        if (whole && v.number == 0.0)
            v.number = 0.0;
        return scalar(Value::Number, v);
    }
    bool String(const RawString& s)
    {
        Value v;
        v.kind = Value::String;
        v.text = s;
        return scalar(Value::String, v);
    }

    bool Key(const RawString& s)
    {
        Frame& top = m_stack.back();
        if (top.kind != Frame::Record)
            return true;
        ++top.members->count;
        m_key = memberOf(s);
        if (m_key == kSampleList && top.standard) {
            // A repeated "sampleList": only the last one counts.
            m_contents.samples.resize(top.firstSample);
            m_names.resize(top.firstName);
            top.samplesDamaged = false;
        }
        return true;
    }

    bool StartObject() { return start(true); }
    bool StartArray() { return start(false); }
    bool EndObject() { return end(); }
    bool EndArray() { return end(); }

private:
    struct Frame
    {
        enum Kind { Ignored, RootList, SampleList, Record, SpectrumArray } kind = Ignored;
        std::unique_ptr<Members> members;   // Record
        bool standard = false;              // Record: a standard (not a sample)
        bool hazeRecord = false;            // Record, SampleList: of a haze file
        size_t firstSample = 0;             // Record of a standard: its samples from here
        size_t firstName = 0;               // and their names
        bool samplesDamaged = false;        // a sample of the last "sampleList" failed
        bool stopped = false;               // RootList, SampleList: a non-record ended it
        int index = 0;                      // SpectrumArray: elements so far
        Spectrum* spectrum = nullptr;       // SpectrumArray
    };

    // Whether the digits of a number before its exponent are all zeros.
    static bool zeroDigits(const char* begin, const char* end)
    {
        for (const char* p = begin; p < end && *p != 'e' && *p != 'E'; ++p)
            if (*p >= '1' && *p <= '9')
                return false;
        return true;
    }

    bool start(bool object)
    {
        if (++m_depth > kMaxDepth)
            return false;
        Frame frame;
        if (m_stack.empty()) {
            if (object)
                frame = recordFrame(true, true);
            else
                frame.kind = Frame::RootList;
        } else {
            Frame& top = m_stack.back();
            switch (top.kind) {
            case Frame::RootList:
            case Frame::SampleList:
                if (top.stopped)
                    break;
                if (object)
                    frame = recordFrame(top.kind == Frame::RootList, top.hazeRecord);
                else
                    top.stopped = true;
                break;
            case Frame::Record:
                if (m_key == kOther || object) {
                    if (m_key != kOther)
                        top.members->values[m_key].kind = Value::Object;
                    break;
                }
                top.members->values[m_key].kind = Value::Array;
                if (m_key == kSampleList && top.standard) {
                    frame.kind = Frame::SampleList;
                    frame.hazeRecord = top.hazeRecord;
                } else if (m_key >= kFirstSpectrum && m_key < kSampleList) {
                    frame.kind = Frame::SpectrumArray;
                    frame.spectrum = &top.members->spectra[size_t(m_key - kFirstSpectrum)];
                    *frame.spectrum = Spectrum();
                }
                break;
            case Frame::SpectrumArray:
                element(top, 0.0);
                break;
            case Frame::Ignored:
                break;
            }
        }
        m_stack.push_back(std::move(frame));
        return true;
    }

    Frame recordFrame(bool standard, bool haze)
    {
        Frame frame;
        frame.kind = Frame::Record;
        if (m_spareMembers.empty()) {
            frame.members = std::make_unique<Members>();
        } else {
            frame.members = std::move(m_spareMembers.back());
            m_spareMembers.pop_back();
            *frame.members = Members();
        }
        frame.standard = standard;
        frame.hazeRecord = haze;
        frame.firstSample = m_contents.samples.size();
        frame.firstName = m_names.size();
        return frame;
    }

    void element(Frame& list, double value)
    {
        if (list.index < kSpectrumPoints)
            list.spectrum->values[size_t(list.index)] = value;
        ++list.index;
        list.spectrum->size = list.index;
    }

    bool scalar(Value::Kind kind, Value value)
    {
        if (m_stack.empty())
            return true;   // a root that is no container: nothing is read
        Frame& top = m_stack.back();
        switch (top.kind) {
        case Frame::RootList:
        case Frame::SampleList:
            top.stopped = true;
            break;
        case Frame::Record:
            if (m_key != kOther)
                top.members->values[m_key] = value;
            break;
        case Frame::SpectrumArray:
            element(top, kind == Value::Number ? value.number : 0.0);
            break;
        case Frame::Ignored:
            break;
        }
        return true;
    }

    bool end()
    {
        --m_depth;
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        if (frame.kind == Frame::Record) {
            const bool ok = endRecord(frame);
            // Kept for the next object.
            m_spareMembers.push_back(std::move(frame.members));
            return ok;
        }
        return true;
    }

    // False when the record would be one too many for the file's size.
    bool endRecord(const Frame& frame)
    {
        if (frame.members->count == 0) {
            // An empty object ends its list.
            if (!m_stack.empty())
                m_stack.back().stopped = true;
            return true;
        }
        if (frame.standard && m_stack.empty() && !frame.members->values[kHazeA].Present())
            return true;   // an object without "haze_A" is no haze file
        if (m_damaged)
            return true;
        const qint64 records = qint64(m_contents.standards.size() + m_contents.samples.size()) + 1;
        const qint64 recordBytes = frame.hazeRecord ? kHazeRecordBytes : kColorRecordBytes;
        if (records > std::max(kRecordsOfAnySize, m_fileBytes / recordBytes)) {
            m_tooBig = true;
            return false;
        }
        auto record = std::make_unique<CSourceColor>();
        const bool ok = frame.hazeRecord ? ParseHazeStandard(*frame.members, *record)
                                         : ParseColorStandard(*frame.members, *record, m_options);
        // A name that is no string reads as an empty one.
        const Value& name = frame.members->values[kName];
        record->m_strName.clear();
        if (!frame.standard) {
            // The standard of the list: a failed sample counts unless a
            // later "sampleList" replaces the list.
            if (!ok) {
                m_stack[m_stack.size() - 2].samplesDamaged = true;
            } else {
                if (name.kind == Value::String)
                    m_names.emplace_back(record.get(), name.text);
                m_contents.samples.push_back(std::move(record));
            }
            return true;
        }
        if (!ok || frame.samplesDamaged) {
            m_damaged = true;
            return true;
        }
        if (name.kind == Value::String)
            m_names.emplace_back(record.get(), name.text);
        record->m_nSampleCount = int(m_contents.samples.size() - frame.firstSample);
        m_contents.standards.push_back(std::move(record));
        return true;
    }

    const Options& m_options;
    Contents& m_contents;
    std::vector<Frame> m_stack;
    std::vector<std::unique_ptr<Members>> m_spareMembers;
    // The records that have a name, and its string in the text.
    std::vector<std::pair<CSourceColor*, RawString>> m_names;
    const qint64 m_fileBytes;
    Member m_key = kOther;
    int m_depth = 0;
    bool m_damaged = false;
    bool m_tooBig = false;
};

// One reading of the text: its strings found as in code page 936 or as in
// UTF-8 (Parser).
struct Reading
{
    ReadStatus status = ReadStatus::Damaged;
    // The code page found a string otherwise than UTF-8 would, and is not
    // the text's own encoding or could not read it.
    bool utf8Instead = false;
};

Reading readText(const char* text, qsizetype size, qint64 fileBytes, bool codePage, const Options& options,
                 Contents* contents)
{
    Contents read;
    RecordBuilder builder(options, read, fileBytes);
    Parser<RecordBuilder> parser(text, size, builder, codePage);
    Reading reading;
    const bool parsed = parser.Parse();
    // A text of mostly strings that are no UTF-8 was saved in the code page
    // (one stray byte in a UTF-8 file is not).
    const bool codePageFile = parser.BadStrings() > parser.Utf8Strings();
    reading.utf8Instead = parser.BackslashSecond() && (!parsed || parser.BeyondCodePage() || codePageFile);
    if (!parsed) {
        reading.status = builder.TooBig() ? ReadStatus::TooBig : ReadStatus::Damaged;
        return reading;
    }
    reading.status = builder.Status();
    if (reading.status == ReadStatus::Ok) {
        builder.TakeNames(codePageFile);
        if (contents)
            *contents = std::move(read);
    }
    return reading;
}

// The text as the files of code page 936 turned into UTF-8 are read: its
// strings found in the code page (where a character whose second byte is a
// backslash starts an escape), unless that finds no text or the text is
// not of the code page; then in UTF-8. Where no such character stands,
// both find the same strings.
ReadStatus parseText(char* text, qsizetype size, const Options& options, Contents* contents)
{
    const qint64 fileBytes = size;
    size = takeOutLineEnds(text, size);
    Contents read;
    const Reading codePage = readText(text, size, fileBytes, true, options, &read);
    if (!codePage.utf8Instead) {
        if (codePage.status == ReadStatus::Ok && contents)
            *contents = std::move(read);
        return codePage.status;
    }
    read = Contents();
    const Reading utf8 = readText(text, size, fileBytes, false, options, contents);
    if (utf8.status == ReadStatus::Ok || codePage.status != ReadStatus::Ok)
        return utf8.status;
    // Only the code page reads it.
    return readText(text, size, fileBytes, true, options, contents).status;
}

} // namespace

ReadStatus Parse(const QByteArray& bytes, const Options& options, Contents* contents)
{
    FileText text;
    text.Assign(bytes);
    return parseText(text.Data(), text.Size(), options, contents);
}

ReadStatus Read(const QString& path, const Options& options, Contents* contents)
{
    FileText text;
    if (!text.Read(path))
        return ReadStatus::CannotRead;
    return parseText(text.Data(), text.Size(), options, contents);
}

} // namespace CpxReader
