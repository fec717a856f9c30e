// .cpx files of names in code page 936, as a program that works in that
// code page writes them: each name turned into the code page, its bytes
// escaped one by one, the whole text then turned into UTF-8. Written here
// by a writer that follows the format's description step by step, apart
// from the program's writer, and read by the program.

#include "CpxReader.h"
#include "cpx_names.h"
#include "CpxWriter.h"
#include "RecordContext.h"
#include "../default_record_context.h"
#include "SourceColor.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr char kGuid[] = "{00000000-0000-0000-0000-000000000000}";

// The writer of the format's description.
namespace described {

// ToAnsiString: the text up to its first NUL in the code page.
QByteArray toAnsiString(const QString& text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    const qsizetype nul = text.indexOf(QChar(0));
    return encoder.encode(nul < 0 ? text : text.left(nul));
}

// AnsiToUtf8: the bytes read in the code page, written in UTF-8.
QByteArray ansiToUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return QString(decoder.decode(bytes)).toUtf8();
}

// A string as the JSON text of the file has it: its bytes escaped one by
// one.
QByteArray string(const QByteArray& bytes)
{
    QByteArray out = "\"";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const auto at = [&](qsizetype k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0; };
        if (b == '\\') {
            out += "\\\\";
        } else if (b == '"') {
            out += "\\\"";
        } else if (b == 8) {
            out += "\\b";
        } else if (b == 12) {
            out += "\\f";
        } else if (b == 10) {
            out += "\\n";
        } else if (b == 13) {
            out += "\\r";
        } else if (b == 9) {
            out += "\\t";
        } else if (b < 32) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else if (b == 0xE2 && at(i + 1) == 0x80 && (at(i + 2) == 0xA8 || at(i + 2) == 0xA9)) {
            out += at(i + 2) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += char(b);
        }
    }
    return out + "\"";
}

// printf in the C locale's form.
template <typename... Args>
QByteArray format(const char* form, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, form, args...);
    return QByteArray(text).replace(',', '.');
}

QByteArray number(float value)
{
    return std::isfinite(value) ? format("%.17g", double(value)) : QByteArray("null");
}

// Members by their keys in byte order, as the file has them.
using Object = std::map<std::string, QByteArray>;

QByteArray dump(const Object& object)
{
    QByteArray out = "{";
    for (const auto& [key, value] : object)
        out += (out.size() > 1 ? ", \"" : "\"") + QByteArray::fromStdString(key) + "\": " + value;
    return out + "}";
}

QByteArray dump(const QList<QByteArray>& elements)
{
    return "[" + elements.join(", ") + "]";
}

QByteArray numbers(const float* values)
{
    QList<QByteArray> elements;
    for (int i = 0; i < 43; ++i)
        elements << number(values[i]);
    return dump(elements);
}

bool astm(const CSourceColor& r)
{
    return r.m_strTestStandard == QLatin1String("ASTM");
}

Object hazeObject(const CSourceColor& r)
{
    return {{"name", string(toAnsiString(r.m_strName))},
            {"dataType", QByteArray::number(astm(r) ? 0 : 2)},
            {"uuid", string(kGuid)},
            {"haze_A", number(r.m_fHaze[0])},
            {"haze_C", number(r.m_fHaze[1])},
            {"haze_D65", number(r.m_fHaze[2])},
            {"passValue_A", number(r.m_fTotalTrans[0])},
            {"passValue_C", number(r.m_fTotalTrans[1])},
            {"passValue_D65", number(r.m_fTotalTrans[2])}};
}

// k: the entry of "haze" and "passValue".
Object colourObject(const CSourceColor& r, int k)
{
    return {{"name", string(toAnsiString(r.m_strName))},
            {"standardId", QByteArray::number(astm(r) ? 0 : 1)},
            {"uuid", string(kGuid)},
            {"isHazeData", r.m_bHaze != 0 ? "true" : "false"},
            {"clarity", number(r.m_fClarity)},
            {"dataT1", numbers(r.m_fRefSci)},
            {"dataT3", numbers(r.m_fRefSce)},
            {"dataT4", numbers(r.m_fSce)},
            {"dataValues", numbers(r.m_fSci)},
            {"haze", string(format("%f", double(r.m_fHaze[k])))},
            {"passValue", string(format("%f", double(r.m_fTotalTrans[k])))},
            {"m_dataType", QByteArray::number(r.m_dataType)}};
}

QByteArray hazeFile(const CSourceColor& standard, const std::vector<CSourceColor>& samples)
{
    Object root = hazeObject(standard);
    QList<QByteArray> list;
    for (const CSourceColor& s : samples)
        list << dump(hazeObject(s));
    root["sampleList"] = dump(list);
    return ansiToUtf8(dump(root));
}

QByteArray colourFile(const CSourceColor& standard, const std::vector<CSourceColor>& samples, int illuminant)
{
    const int k = illuminant == 0 ? 0 : illuminant == 1 ? 1 : 2;
    Object root = colourObject(standard, k);
    QList<QByteArray> list;
    for (const CSourceColor& s : samples)
        list << dump(colourObject(s, k));
    root["sampleList"] = dump(list);
    return ansiToUtf8(dump(QList<QByteArray>{dump(root)}));
}

} // namespace described

// The characters of code page 936 whose second byte is a backslash (淺 is
// 9C 5C), the user-defined ones aside.
QStringList backslashSecondCharacters()
{
    QStringList out;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
        const QString c = decoder.decode(QByteArray(1, char(lead)) + '\\');
        if (!decoder.hasError() && c.size() == 1 && !(c[0].unicode() >= 0xE000 && c[0].unicode() <= 0xF8FF))
            out << c;
    }
    return out;
}

// A standard and its samples, one per name, with spectra, haze and
// transmittance of their own.
struct Document
{
    CSourceColor standard;
    std::vector<CSourceColor> samples;

    Document(const QString& standardName, const QStringList& names) : standard(record(standardName, 40.0f))
    {
        samples.reserve(size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i)
            samples.emplace_back(record(names[i], 30.0f + 0.01f * float(i)));
    }

    QList<CSourceColor*> Samples()
    {
        QList<CSourceColor*> list;
        for (CSourceColor& s : samples)
            list << &s;
        return list;
    }

    QStringList Names() const
    {
        QStringList names{standard.m_strName};
        for (const CSourceColor& s : samples)
            names << s.m_strName;
        return names;
    }

    static CSourceColor record(const QString& name, float base)
    {
        float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {}, ref[kSpectrumSlots] = {};
        for (int i = 0; i < kSpectrumPoints; ++i) {
            sci[i] = base + 0.37f * float(i);
            sce[i] = base - 2.0f + 0.37f * float(i);
            ref[i] = 91.7f;
        }
        CSourceColor r(TestModeSci, sci, sce, ref, ref, 1700000000, name);
        r.m_strTestStandard = QStringLiteral("ASTM");
        r.m_fClarity = 12.34f;
        return r;
    }
};

QByteArray fixedGuid()
{
    return kGuid;
}

QStringList withTail(const QStringList& characters, const QString& tail)
{
    QStringList names;
    for (const QString& c : characters)
        names << c + tail;
    return names;
}

// The first one of bytes found in text from its start, replaced by with.
QByteArray replaced(QByteArray text, const QByteArray& bytes, const QByteArray& with)
{
    const qsizetype at = text.indexOf(bytes);
    EXPECT_GE(at, 0) << bytes.toStdString();
    return at < 0 ? text : text.replace(at, bytes.size(), with);
}

} // namespace

// Every character whose second byte in the code page is a backslash, at the
// end of a name and before 藍, n, u0041, "x and t1, in both kinds of file:
// each name reads as it was written, and the program's writer makes the
// same bytes as the format's description.
TEST(CpxCodePageTest, NamesOfTheCodePageReadAsWrittenAndAreWrittenAlike)
{
    RestoreDefaultRecordContext();
    const QStringList characters = backslashSecondCharacters();
    ASSERT_EQ(characters.size(), 118);
    ASSERT_TRUE(characters.contains(QStringLiteral("淺")));
    for (const QString& tail : {QString(), QStringLiteral("藍"), QStringLiteral("n"), QStringLiteral("u0041"),
                                QStringLiteral("\"x"), QStringLiteral("t1")}) {
        SCOPED_TRACE(tail.toStdString());
        Document doc(QStringLiteral("标样-红色"), withTail(characters, tail));
        const QByteArray colour = described::colourFile(doc.standard, doc.samples, 4);
        const QByteArray haze = described::hazeFile(doc.standard, doc.samples);
        // 淺 followed by one backslash, then its tail as JSON writes it.
        const QString tailInJson = QString(tail).replace(u'"', QStringLiteral("\\\""));
        ASSERT_TRUE(colour.contains((QStringLiteral("\"淺\\") + tailInJson).toUtf8()));
        EXPECT_EQ(namesReadBack(colour), doc.Names());
        EXPECT_EQ(namesReadBack(haze), doc.Names());
        EXPECT_EQ(ColorCpxText(doc.standard, doc.Samples(), 4, fixedGuid), colour);
        EXPECT_EQ(HazeCpxText(doc.standard, doc.Samples(), fixedGuid), haze);
    }
}

// A byte that is no part of a UTF-8 character changes only the name that
// holds it (U+FFFD for each such byte), in a file of plain names and in one
// of the characters above. A file with a name beyond the code page is
// written character by character and reads as written.
TEST(CpxCodePageTest, AStrayByteOrANameBeyondTheCodePageChangesNoOtherName)
{
    RestoreDefaultRecordContext();
    const QStringList plain{QStringLiteral("样品-蓝色"), QStringLiteral("样品2"), QStringLiteral("Ab 1")};
    const QStringList shallow = plain + withTail(backslashSecondCharacters(), QStringLiteral("藍"));
    for (const auto& [what, bytes, replacements] : {std::tuple{"80", "\x80", 1}, std::tuple{"FF FE", "\xFF\xFE", 2},
                                                    std::tuple{"C0 AF", "\xC0\xAF", 2},
                                                    std::tuple{"ED A0 80", "\xED\xA0\x80", 3}}) {
        SCOPED_TRACE(what);
        const QString marks(replacements, QChar::ReplacementCharacter);
        // In a plain name, and after the backslash of 淺 before 藍.
        const QString blue = QStringLiteral("样品-") + marks + QStringLiteral("蓝色");
        const QString shallowBlue = QStringLiteral("淺") + marks + QStringLiteral("藍");
        for (const auto& [names, at, name, read] : {std::tuple{plain, "样品-", "样品-蓝色", blue},
                                                    std::tuple{shallow, "样品-", "样品-蓝色", blue},
                                                    std::tuple{shallow, "淺\\", "淺藍", shallowBlue}}) {
            SCOPED_TRACE(at);
            Document doc(QStringLiteral("标样-红色"), names);
            const QByteArray file = replaced(described::hazeFile(doc.standard, doc.samples), at,
                                             QByteArray(at) + bytes);
            QStringList expected = doc.Names();
            expected[expected.indexOf(QString::fromUtf8(name))] = read;
            EXPECT_EQ(namesReadBack(file), expected);
        }
    }

    Document doc(QStringLiteral("标样"), shallow + QStringList{QStringLiteral("淺n😀"), QStringLiteral("\u2028")});
    const QByteArray file = HazeCpxText(doc.standard, doc.Samples(), fixedGuid);
    EXPECT_TRUE(file.contains(QStringLiteral("\"淺藍\"").toUtf8()));
    EXPECT_EQ(namesReadBack(file), doc.Names());
}

// Files of earlier builds, which escaped the names character by character:
// where one of the characters above stands before b, f, n, r, t or a \u
// escape's u, its second byte starts an escape, as the code page's own
// files are read; before anything else the file finds no text in the code
// page and reads as written.
TEST(CpxCodePageTest, EarlierFilesReadAsTheCodePageReadsThem)
{
    RestoreDefaultRecordContext();
    const QStringList characters = backslashSecondCharacters();
    const auto codePage = [](const QByteArray& bytes) {
        QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
        return QString(decoder.decode(bytes));
    };
    const struct {
        const char* tail;
        const char* escaped;   // the byte the escape makes, or none
        const char* rest;
    } cases[] = {{"", nullptr, ""},          {"藍", nullptr, ""},       {"\"x", nullptr, ""}, {"n-STD", "\n", "-STD"},
                 {"t1", "\t", "1"},          {"b", "\b", ""},           {"f", "\f", ""},      {"r", "\r", ""},
                 {"u0041", "A", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        Document doc(QStringLiteral("标样"), withTail(characters, QString::fromUtf8(c.tail)));
        // As the earlier writer: the names' UTF-8 escaped, no code page.
        described::Object root = described::hazeObject(doc.standard);
        root["name"] = described::string(doc.standard.m_strName.toUtf8());
        QList<QByteArray> list;
        for (const CSourceColor& s : doc.samples) {
            described::Object o = described::hazeObject(s);
            o["name"] = described::string(s.m_strName.toUtf8());
            list << described::dump(o);
        }
        root["sampleList"] = described::dump(list);
        QStringList expected = doc.Names();
        if (c.escaped)
            for (qsizetype i = 0; i < characters.size(); ++i)
                expected[i + 1] = codePage(described::toAnsiString(characters[i]).left(1) + c.escaped)
                                  + QString::fromUtf8(c.rest);
        EXPECT_EQ(namesReadBack(described::dump(root)), expected);
    }
}
