#pragma once
// A small JSON value and its compact text, in the layout that our .cpx files
// and their readers have always used:
//
// - one line: members and elements separated by ", ", a key and its value by
//   ": ", no other white space outside strings, "[]" and "{}" when empty;
// - the members of an object in ascending byte order of their keys, whatever
//   order they were set in;
// - integers as "%d"; real numbers as "%.17g" (a float is widened to double
//   first, so 12.34f is written 12.340000152587891); a number that is not
//   finite is written null;
// - strings as UTF-8, with \\ \" \b \f \n \r \t, \u00XX for the other control
//   characters and \u2028 \u2029 escaped, every other character as it is.
//
// Numbers never follow the user's locale. The .cpx files write this layout
// as they go (CpxWriter.cpp; names of code page 936 in a form of their own)
// and are read by CpxReader.h.

#include <QByteArray>
#include <QString>

#include <map>
#include <string>
#include <variant>
#include <vector>

class JsonValue
{
public:
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue>;

    JsonValue() = default;                  // null
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : m_value(value) {}
    JsonValue(int value) : m_value(value) {}
    JsonValue(float value) : m_value(static_cast<double>(value)) {}
    JsonValue(double value) : m_value(value) {}
    JsonValue(const QString& text) : m_value(text) {}
    JsonValue(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    JsonValue(Array elements) : m_value(std::move(elements)) {}
    JsonValue(Object members) : m_value(std::move(members)) {}

    // An array of count floats.
    static JsonValue FromFloats(const float* values, int count);

    // Appends the compact text of this value to out.
    void DumpTo(QByteArray& out) const;
    QByteArray Dump() const;

private:
    std::variant<std::monostate, bool, int, double, QString, Array, Object> m_value;
};

// "%.17g" in the C locale; "null" for a value that is not finite.
void AppendJsonNumber(QByteArray& out, double value);
// The same text into buffer (room for kJsonNumberRoom characters); returns
// its length.
constexpr int kJsonNumberRoom = 32;
int FormatJsonNumber(double value, char* buffer);
// FormatJsonNumber(double(value), buffer), the same text, made faster.
int FormatJsonFloat(float value, char* buffer);
// The quoted, escaped string.
void AppendJsonString(QByteArray& out, const QString& text);
// The escape of a byte below 0x80 inside a string (\\ \" \b \f \n \r \t, \u00XX
// for the other control characters); empty for one written as it is.
struct JsonEscape
{
    char text[7] = {};
    int size = 0;
};
JsonEscape JsonEscapeOf(unsigned char c);
