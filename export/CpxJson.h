#pragma once
// The JSON of .cpx files (CpxReader.h reads their records): a strict parser
// over the whole text that calls a handler's events as it goes, with no tree
// of the text in memory, and the strings as it finds them, their escapes
// taken only when a string is read.
//
// Strings are found as in UTF-8, or as in the text turned into code page 936,
// where a character whose second byte is a backslash (淺 is 9C 5C) starts an
// escape with that byte. A byte that is no part of a UTF-8 character is a
// byte of the string either way. Which of the two readings counts, and how
// a name's bytes read, is CpxEncoding.h's choice.

#include "AnsiCodec.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <vector>

namespace CpxJson {

// Takes the line ends out of text[0, n) in place (LF, and CR before an LF
// or at the very end), so that a text split over lines reads as one line;
// returns what is left.
qsizetype TakeOutLineEnds(char* text, qsizetype n);

// The value of four hexadecimal digits, or -1.
inline int Hex4(const char* p)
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
inline int Utf8Length(const char* at, const char* end)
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
inline char32_t Utf8Character(const char* at, int length)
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
inline uint16_t BackslashSecond(char32_t c)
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
    bool backslashSecond = false;   // found in the code page: holds a character whose second byte
                                    // there is a backslash, which starts an escape
};

// What the strings of a text hold, counted as the parser finds them: what
// the choice of their encoding goes by.
struct StringCensus
{
    // Strings with a byte that is no part of a UTF-8 character, and strings
    // of UTF-8 with a character beyond ASCII.
    qsizetype badStrings = 0;
    qsizetype utf8Strings = 0;
    // A character beyond the code page was seen (UTF-8 is then the text's
    // own encoding, not the code page's).
    bool beyondCodePage = false;
    // A string was found differently from UTF-8 (strings found in the code
    // page only).
    bool backslashSecond = false;
};

// The escape whose letter is at p (after its backslash), before end: a byte
// below 0x80 goes to byte(), any other character to character(); a \uXXXX
// beyond ASCII is that character (a pair of surrogates one character, a
// lone surrogate U+FFFD). Returns the position after it.
template <typename Byte, typename Character>
const char* TakeEscape(const char* p, const char* end, Byte& byte, Character& character)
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
    const int value = Hex4(p);
    p += 4;
    if (value < 0x80) {
        if (value >= 0)
            byte(char(value));
        return p;
    }
    char32_t code = char32_t(value);
    if (code >= 0xD800 && code <= 0xDBFF && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
        const int low = Hex4(p + 2);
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
//   U+FFFD. In a string found in the code page (raw.backslashSecond) each
//   character of the code page goes to byte() as its bytes there, and one
//   whose second byte is a backslash gives its first byte and starts an
//   escape.
template <typename Byte, typename Character>
void WalkString(const RawString& raw, bool codePageBytes, Byte byte, Character character)
{
    const char* p = raw.begin;
    const char* const end = raw.begin + raw.size;
    while (p < end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b == '\\') {
            p = TakeEscape(p + 1, end, byte, character);
            continue;
        }
        if (b < 0x80 || codePageBytes) {
            byte(char(b));
            ++p;
            continue;
        }
        const int length = Utf8Length(p, end);
        if (length == 0) {
            character(char32_t(0xFFFD));
            ++p;
            continue;
        }
        const char32_t c = Utf8Character(p, length);
        p += length;
        if (raw.backslashSecond) {
            const uint16_t code = AnsiCodeOf(c);
            if (code > 0xFF) {
                byte(char(code >> 8));
                if ((code & 0xFF) == '\\')
                    p = TakeEscape(p, end, byte, character);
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

// The bytes of a string with its escapes taken (a character beyond ASCII
// as a byte that is no digit): what the C library's atof reads, and what a
// key is compared by.
QByteArray StringBytes(const RawString& raw);

// A strict JSON parser over the whole text, calling the handler's events as
// it goes; false when the text is no JSON value followed by nothing but
// blanks, or when a handler's event answers false (the handler bounds the
// nesting of containers).
//
// The handler's events, each answering whether to go on: StartObject(),
// EndObject(), StartArray(), EndArray(), Key(RawString), String(RawString),
// Number(begin, end, whole) with the number's text (whole: no fraction and
// no exponent), Bool(bool), Null().
//
// codePage: the strings are found as in the text turned into code page 936,
// where a character whose second byte is a backslash starts an escape with
// that byte (RawString::backslashSecond). Else as in UTF-8.
//
// It also counts what the strings hold (Strings()), for the choice of how
// to read them.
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

    // What the strings found so far hold.
    const StringCensus& Strings() const { return m_strings; }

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
            if (m_end - p < 5 || Hex4(p + 1) < 0)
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
            const int length = Utf8Length(p, m_end);
            if (length == 0) {
                s->bad = true;
                ++p;
                continue;
            }
            wide = true;
            const char32_t c = Utf8Character(p, length);
            p += length;
            if (AnsiCodeOf(c) == 0) {
                m_strings.beyondCodePage = true;
            } else if (m_codePage && BackslashSecond(c)) {
                s->escaped = s->backslashSecond = m_strings.backslashSecond = true;
                if (!escape(p))
                    return false;
            }
        }
        s->begin = m_p;
        s->size = p - m_p;
        m_p = p + 1;
        if (s->bad)
            ++m_strings.badStrings;
        else if (wide)
            ++m_strings.utf8Strings;
        return true;
    }

    const char* m_p;
    const char* const m_end;
    Handler& m_handler;
    const bool m_codePage;
    StringCensus m_strings;
};

} // namespace CpxJson
