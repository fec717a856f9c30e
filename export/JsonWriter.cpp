#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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

void AppendJsonNumber(QByteArray& out, double value)
{
    char buffer[kJsonNumberRoom];
    out.append(buffer, FormatJsonNumber(value, buffer));
}

void AppendJsonString(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto ch = static_cast<unsigned char>(utf8[i]);
        switch (ch) {
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
        }
        if (ch < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", ch);
            out += escape;
        } else if (ch == 0xE2 && i + 2 < n && static_cast<unsigned char>(utf8[i + 1]) == 0x80
                   && (static_cast<unsigned char>(utf8[i + 2]) == 0xA8
                       || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(ch);
        }
    }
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
