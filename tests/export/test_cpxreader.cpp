// The .cpx reader against the writers' files and the edges of its ranges.

#include "Color.h"
#include "CpxReader.h"
#include "cpx_names.h"
#include "CpxWriter.h"
#include "RecordContext.h"
#include "../colour_cpx_text.h"
#include "../default_record_context.h"
#include "../fixed_instrument.h"
#include "SourceColor.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <limits>

namespace {

CSourceColor colourRecord(const QString& name, float base)
{
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    for (int i = 0; i < kSpectrumPoints; ++i) {
        sci[i] = base + 0.5f * float(i);
        sce[i] = base - 2.0f + 0.5f * float(i);
    }
    CSourceColor r(TestModeSci, sci, sce, sci, sce, 1700000000, name);
    r.m_strTestStandard = QStringLiteral("ISO");
    return r;
}

} // namespace

// What the writers write reads back: the groups, the names (Chinese
// included), spectra with the extremes of float32, haze, test standard and
// data type.
TEST(CpxReaderTest, TheWritersFilesReadBack)
{
    RestoreDefaultRecordContext();
    CSourceColor standard = colourRecord(QStringLiteral("标样"), 40.0f);
    standard.m_fSci[3] = FLT_MAX;
    standard.m_fSci[4] = -FLT_MAX;
    standard.m_fSci[5] = FLT_TRUE_MIN;
    standard.m_dataType = DataTypeLab;
    std::fill_n(standard.m_fHaze, 3, 12.5f);
    CSourceColor s1 = colourRecord(QStringLiteral("s1"), 30.0f);
    s1.m_strTestStandard = QStringLiteral("ASTM");
    CSourceColor s2 = colourRecord(QStringLiteral("s2"), 20.0f);
    const CpxReader::Options options{1234, false};

    CpxReader::Contents read;
    ASSERT_EQ(CpxReader::Parse(ColorCpxText(standard, {&s1, &s2}, 4), options, &read), CpxReader::ReadStatus::Ok);
    ASSERT_EQ(read.standards.size(), 1u);
    ASSERT_EQ(read.samples.size(), 2u);
    const CSourceColor& s = *read.standards[0];
    EXPECT_EQ(s.m_strName, standard.m_strName);
    EXPECT_EQ(s.m_nSampleCount, 2);
    EXPECT_EQ(s.m_strTestStandard, QStringLiteral("ISO"));
    EXPECT_EQ(s.m_dataType, DataTypeLab);
    EXPECT_EQ(s.m_nTime, 1234);
    for (int i = 0; i < kSpectrumPoints; ++i)
        EXPECT_EQ(s.m_fSci[i], standard.m_fSci[i]) << i;
    EXPECT_EQ(s.m_fHaze[1], 12.5f);
    EXPECT_EQ(read.samples[0]->m_strTestStandard, QStringLiteral("ASTM"));
    EXPECT_EQ(read.samples[1]->m_strName, QStringLiteral("s2"));

    CSourceColor haze = colourRecord(QStringLiteral("H"), 40.0f);
    haze.m_dataType = DataTypeHaze;
    for (int i = 0; i < 3; ++i) {
        haze.m_fHaze[i] = 2.5f + float(i);
        haze.m_fTotalTrans[i] = 90.0f + float(i);
    }
    CSourceColor h1 = haze;
    h1.m_strName = QStringLiteral("h1");
    ASSERT_EQ(CpxReader::Parse(HazeCpxText(haze, {&h1}), options, &read), CpxReader::ReadStatus::Ok);
    ASSERT_EQ(read.standards.size(), 1u);
    ASSERT_EQ(read.samples.size(), 1u);
    EXPECT_EQ(read.standards[0]->m_dataType, DataTypeHaze);
    EXPECT_EQ(read.standards[0]->m_strTestStandard, QStringLiteral("ISO"));
    EXPECT_EQ(read.standards[0]->m_fTotalTrans[2], 92.0f);
    EXPECT_EQ(read.samples[0]->m_fHaze[1], 3.5f);
}

// The edges of the ranges: what a field can hold reads, one step past it
// makes the file damaged and leaves the contents alone.
TEST(CpxReaderTest, NumbersAtTheEdgesOfTheirRanges)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {R"([{"name":"C","m_dataType":2147483647}])", true},
        {R"([{"name":"C","m_dataType":-2147483648}])", true},
        {R"([{"name":"C","m_dataType":-2147483649}])", false},
        {R"([{"name":"C","m_dataType":2.0}])", true},
        {R"([{"name":"C","m_dataType":2.5}])", false},
        {R"([{"name":"C","standardId":"1"}])", true},   // no number: 0
        {R"([{"name":"C","standardId":1e-300}])", false},
        {R"([{"name":"C","dataValues":[3.4028234663852886e38,-3.4028234663852886e38,1e-300]}])", true},
        {R"([{"name":"C","dataValues":[3.5e38]}])", false},
        {R"([{"name":"C","haze":"3.5e38"}])", false},
        {R"([{"name":"C","haze":"abc"}])", true},       // atof: 0
        {R"([{"name":"C","haze":"-inf"}])", false},
        // Past the first list element that is no object nothing is read.
        {R"([{"name":"C"},7,{"name":"D","standardId":1e300}])", true},
        // Keys only read with "isHazeData".
        {R"([{"name":"C","isHazeData":false,"clarity":1e300,"dataT1":[1e300]}])", true},
        {R"({"name":"H","haze_A":1,"dataType":null})", true},
        {R"({"name":"H","haze_A":1,"dataType":4294967296})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CpxReader::Contents read;
        read.standards.push_back(std::make_unique<CSourceColor>());
        const CpxReader::ReadStatus status = CpxReader::Parse(QByteArray(c.text), {}, &read);
        EXPECT_EQ(status, c.ok ? CpxReader::ReadStatus::Ok : CpxReader::ReadStatus::Damaged);
        if (c.ok)
            EXPECT_EQ(read.standards[0]->m_strName, QString::fromLatin1(c.text[2] == 'n' ? "H" : "C"));
        else
            EXPECT_EQ(read.standards.size(), 1u) << "the contents changed";
    }
    EXPECT_EQ(CpxReader::Read(QStringLiteral("/nonexistent/x.cpx"), {}, nullptr), CpxReader::ReadStatus::CannotRead);
}

// The largest float as float printers write it, in its shortest text
// (3.4028235e38, a little above FLT_MAX as a double), reads as the largest
// float wherever a float is read, the number texts of "haze" and
// "passValue" included; the next such text (3.4028236e38) is beyond every
// float and makes the file damaged.
TEST(CpxReaderTest, TheLargestFloatInItsShortestTextReads)
{
    constexpr float M = FLT_MAX;
    struct Case {
        const char* text;
        // Haze and transmittance (slot 0), SCI slots 0 and 1, clarity.
        float haze, trans, sci0, sci1, clarity;
    } cases[] = {
        {R"({"name":"H","haze_A":3.4028235e38})", M, 0, 0, 0, 0},
        {R"({"name":"H","haze_A":1,"passValue_A":-3.4028235e38})", 1, -M, 0, 0, 0},
        {R"([{"name":"C","dataValues":[3.4028235e38,-3.4028235e38]}])", 0, 0, M, -M, 0},
        {R"([{"name":"C","isHazeData":true,"clarity":3.4028235e38}])", 0, 0, 0, 0, M},
        {R"([{"name":"C","haze":"3.4028235e38","passValue":"-3.4028235e38"}])", M, -M, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CpxReader::Contents read;
        ASSERT_EQ(CpxReader::Parse(QByteArray(c.text), {}, &read), CpxReader::ReadStatus::Ok);
        const CSourceColor& r = *read.standards[0];
        EXPECT_EQ(r.m_fHaze[0], c.haze);
        EXPECT_EQ(r.m_fTotalTrans[0], c.trans);
        EXPECT_EQ(r.m_fSci[0], c.sci0);
        EXPECT_EQ(r.m_fSci[1], c.sci1);
        EXPECT_EQ(r.m_fClarity, c.clarity);
        QByteArray beyond = c.text;
        beyond.replace("3.4028235e38", "3.4028236e38");
        CpxReader::Contents none;
        EXPECT_EQ(CpxReader::Parse(beyond, {}, &none), CpxReader::ReadStatus::Damaged) << beyond.constData();
    }
}

// A number too small for a double (1e-400) reads 0 wherever it stands, as
// the same text does in "haze" and "passValue"; one too large for it
// (1e400) makes the file damaged. Each place is first shown read with 7.
TEST(CpxReaderTest, ANumberTooSmallForADoubleReadsZeroWhereverItStands)
{
    using Field = double (*)(const CpxReader::Contents&);
    struct Case {
        const char* text;   // N stands for the number
        Field field;        // nullptr: a place that is not read
    } cases[] = {
        {R"({"name":"H","haze_A":N})", [](auto& c) { return double(c.standards[0]->m_fHaze[0]); }},
        {R"({"name":"H","haze_A":1,"haze_D65":N})", [](auto& c) { return double(c.standards[0]->m_fHaze[2]); }},
        {R"({"name":"H","haze_A":1,"passValue_C":N})", [](auto& c) { return double(c.standards[0]->m_fTotalTrans[1]); }},
        {R"({"name":"H","haze_A":1,"dataType":N})",
         [](auto& c) { return c.standards[0]->m_strTestStandard == u"ISO" ? 7.0 : 0.0; }},
        {R"({"name":"H","haze_A":1,"sampleList":[{"name":"s","haze_A":1,"passValue_A":N}]})",
         [](auto& c) { return double(c.samples.at(0)->m_fTotalTrans[0]); }},
        {R"([{"name":"C","dataValues":[1,N]}])", [](auto& c) { return double(c.standards[0]->m_fSci[1]); }},
        {R"([{"name":"C","isHazeData":true,"dataT1":[N]}])", [](auto& c) { return double(c.standards[0]->m_fRefSci[0]); }},
        {R"([{"name":"C","isHazeData":true,"dataT3":[N]}])", [](auto& c) { return double(c.standards[0]->m_fRefSce[0]); }},
        {R"([{"name":"C","isHazeData":true,"dataT4":[N]}])", [](auto& c) { return double(c.standards[0]->m_fSce[0]); }},
        {R"([{"name":"C","isHazeData":true,"clarity":N}])", [](auto& c) { return double(c.standards[0]->m_fClarity); }},
        {R"([{"name":"C","haze":"N"}])", [](auto& c) { return double(c.standards[0]->m_fHaze[1]); }},
        {R"([{"name":"C","passValue":"N"}])", [](auto& c) { return double(c.standards[0]->m_fTotalTrans[2]); }},
        {R"([{"name":"C","standardId":N}])",
         [](auto& c) { return c.standards[0]->m_strTestStandard == u"ISO" ? 7.0 : 0.0; }},
        {R"([{"name":"C","m_dataType":N}])", [](auto& c) { return double(c.standards[0]->m_dataType); }},
        {R"([{"name":"C","sampleList":[{"name":"s","dataValues":[N]}]}])",
         [](auto& c) { return double(c.samples.at(0)->m_fSci[0]); }},
        // Places that are not read.
        {R"([{"name":"C","uuid":N}])", nullptr},
        {R"([{"name":"C","isHazeData":false,"clarity":N}])", nullptr},
    };
    for (const Case& c : cases) {
        for (const char* number : {"7", "1e-400", "-1e-400", "2.4e-324", "1e-99999999999999999999"}) {
            const QByteArray text = QByteArray(c.text).replace("N", number);
            SCOPED_TRACE(text.toStdString());
            CpxReader::Contents read;
            ASSERT_EQ(CpxReader::Parse(text, {}, &read), CpxReader::ReadStatus::Ok);
            if (c.field) {
                EXPECT_EQ(c.field(read), number[0] == '7' ? 7.0 : 0.0);
            }
        }
        const QByteArray beyond = QByteArray(c.text).replace("N", "1e400");
        EXPECT_EQ(CpxReader::Parse(beyond, {}, nullptr), CpxReader::ReadStatus::Damaged) << beyond.constData();
    }
}

// What a reader that takes the text as it comes could get wrong, each as the
// earlier reader of a whole tree took it: a key given twice counts with its
// last value (a "sampleList" too), containers nest at most 1024 deep, any
// number anywhere must be within a double's range, a text cut short is
// damaged, and a member of another type reads as nothing.
TEST(CpxReaderTest, RepeatedKeysNestingNumbersCutsAndTypes)
{
    const auto nested = [](int depth) {
        return "[{\"name\":\"N\",\"x\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}]";
    };
    struct Case {
        QByteArray text;
        bool ok;
        int samples;
    } cases[] = {
        {R"([{"name":"N","standardId":1.5,"standardId":1}])", true, 0},
        {R"({"name":"N","haze_A":1,"sampleList":[{"name":"z","haze_A":1e300}],"sampleList":[{"name":"q"}]})", true, 1},
        {R"({"name":"N","haze_A":1,"sampleList":[{"name":"q"}],"sampleList":[{"name":"z","haze_A":1e300}]})", false, 0},
        {R"({"name":"N","haze_A":1,"haze_A":null})", false, 0},
        {nested(1022), true, 0},   // 1024 deep with the root array and the record
        {nested(1023), false, 0},
        {R"([{"name":"N","uuid":[1e400]}])", false, 0},
        {R"([{"name":"N","uuid":2.4e-324}])", true, 0},   // reads 0
        {R"([{"name":"N","uuid":2.5e-324}])", true, 0},
        {R"([{"name":7,"isHazeData":"true","dataT1":[1e300],"dataValues":{"a":1},"haze":2}])", true, 0},
        {R"([{"name":"N","dataValues":[1,"x",null,[2],{},3]},{}])", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(120).toStdString());
        CpxReader::Contents read;
        ASSERT_EQ(CpxReader::Parse(c.text, {}, &read), c.ok ? CpxReader::ReadStatus::Ok : CpxReader::ReadStatus::Damaged);
        if (!c.ok)
            continue;
        ASSERT_EQ(read.standards.size(), 1u);
        EXPECT_EQ(read.standards[0]->m_nSampleCount, c.samples);
        EXPECT_EQ(read.samples.size(), size_t(c.samples));
    }
    CpxReader::Contents read;
    ASSERT_EQ(CpxReader::Parse(cases[0].text, {}, &read), CpxReader::ReadStatus::Ok);
    EXPECT_EQ(read.standards[0]->m_strTestStandard, QStringLiteral("ISO"));
    ASSERT_EQ(CpxReader::Parse(cases[1].text, {}, &read), CpxReader::ReadStatus::Ok);
    EXPECT_EQ(read.samples[0]->m_strName, QStringLiteral("q"));
    ASSERT_EQ(CpxReader::Parse(cases[9].text, {}, &read), CpxReader::ReadStatus::Ok);
    EXPECT_EQ(read.standards[0]->m_strName, QString());
    EXPECT_EQ(read.standards[0]->m_bHaze, 0);
    EXPECT_EQ(read.standards[0]->m_fHaze[0], 0.0f);
    ASSERT_EQ(CpxReader::Parse(cases[10].text, {}, &read), CpxReader::ReadStatus::Ok);
    const float sci[] = {1, 0, 0, 0, 0, 3, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(read.standards[0]->m_fSci[i], sci[i]) << i;

    // A file as the writer writes it, cut anywhere, is damaged.
    RestoreDefaultRecordContext();
    CSourceColor standard = colourRecord(QStringLiteral("标样"), 40.0f);
    CSourceColor sample = colourRecord(QStringLiteral("s"), 30.0f);
    const QByteArray whole = ColorCpxText(standard, {&sample}, 4);
    for (qsizetype n = 0; n < whole.size(); n += 7)
        EXPECT_EQ(CpxReader::Parse(whole.left(n), {}, nullptr), CpxReader::ReadStatus::Damaged) << n;
}

namespace {

QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

// A file of code page 936 as a writer that escapes the code page's bytes
// makes it: a backslash byte doubled, a quote escaped.
QByteArray gbkFile(const QStringList& names)
{
    QByteArray text = "[{\"name\": \"" + QByteArray("STD") + "\", \"sampleList\": [";
    for (qsizetype i = 0; i < names.size(); ++i) {
        QByteArray bytes = gbk(names[i]);
        bytes.replace("\\", "\\\\").replace("\"", "\\\"");
        text += (i > 0 ? ", {\"name\": \"" : "{\"name\": \"") + bytes + "\"}";
    }
    return text + "]}]";
}

} // namespace

// Names read back as they were written. Every character of code page 936
// whose second byte is a backslash, followed by each letter that can follow
// a backslash in JSON, and names with characters that the writer escapes,
// through both of the program's writers and as a code-page file.
TEST(CpxReaderTest, NamesReadBackAsWritten)
{
    RestoreDefaultRecordContext();
    // A standard with a sample of each name, in both kinds of file.
    const auto readBack = [](const QStringList& names) {
        CSourceColor standard = colourRecord(QStringLiteral("淺n-STD"), 40.0f);
        std::vector<CSourceColor> samples;
        for (const QString& name : names)
            samples.push_back(colourRecord(name, 30.0f));
        QList<CSourceColor*> list;
        for (CSourceColor& s : samples)
            list << &s;
        const QStringList expected = QStringList{standard.m_strName} + names;
        EXPECT_EQ(namesReadBack(ColorCpxText(standard, list, 4)), expected);
        standard.m_dataType = DataTypeHaze;
        EXPECT_EQ(namesReadBack(HazeCpxText(standard, list)), expected);
        // As code page 936, as a writer that escapes its bytes makes it.
        EXPECT_EQ(namesReadBack(gbkFile(names)), QStringList{QStringLiteral("STD")} + names);
    };
    QStringList backslashSecond;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
        const QString c = decoder.decode(QByteArray(1, char(lead)) + '\\');
        if (!decoder.hasError() && c.size() == 1)
            backslashSecond << c;
    }
    ASSERT_GT(backslashSecond.size(), 100);
    // A file for each letter (one that cannot be read as JSON in the code
    // page is no test of the others).
    for (const char* tail : {"b/2", "f", "n-STD", "r", "t1", "u0041", "\"", "\\", "/"}) {
        SCOPED_TRACE(tail);
        QStringList names;
        for (const QString& c : backslashSecond)
            names << c + QLatin1String(tail);
        readBack(names);
    }
    // 鈥ā is E2 80 A8 A1 in the code page, no line separator there.
    readBack({QStringLiteral("café"), QStringLiteral("标样\"\\/"), QStringLiteral("鈥ā")});

    // Names beyond the code page, U+2028 and U+2029 written as escapes.
    CSourceColor standard = colourRecord(QStringLiteral("\uFEFFa\u2028b\u2029c \U0001F600"), 40.0f);
    EXPECT_EQ(namesReadBack(ColorCpxText(standard, {}, 4)), QStringList{standard.m_strName});
}

// A JSON escape reads as the character it names, in UTF-8 and in code-page
// files; a lone surrogate reads as U+FFFD. A file with bytes that are
// neither UTF-8 nor code page 936 has only those bytes replaced; one that
// is code page 936 is read as such.
TEST(CpxReaderTest, EscapesAndBytesThatAreNoCharacter)
{
    const auto file = [](const QByteArray& name) {
        return "[{\"name\":\"标-STD\",\"sampleList\":[{\"name\":\"" + name + "\"}]}]";
    };
    const QString std = QStringLiteral("标-STD");
    struct Case {
        const char* what;
        QByteArray text;
        QString name;   // of the sample
    } cases[] = {
        {"\\u of Chinese", file("\\u6807\\u6837-STD"), QStringLiteral("标样-STD")},
        {"\\u of é", file("caf\\u00e9"), QStringLiteral("café")},
        {"\\u of ASCII", file("\\u0041\\u002f"), QStringLiteral("A/")},
        {"surrogate pair", file("\\ud83d\\ude00!"), QString::fromUcs4(U"\U0001F600!")},
        {"U+2028, U+2029", file("a\\u2028b\\u2029"), QStringLiteral("a\u2028b\u2029")},
        {"lone lead surrogate", file("a\\ud800b"), QStringLiteral("a\uFFFDb")},
        {"lead surrogate at the end", file("a\\uD800"), QStringLiteral("a\uFFFD")},
        {"lone trail surrogate", file("\\udc00"), QStringLiteral("\uFFFD")},
        {"lead before no trail", file("\\ud800\\u0041"), QStringLiteral("\uFFFDA")},
        {"stray 80", file("a\x80z"), QStringLiteral("a\uFFFDz")},
        {"FF FE", file("a\xFF\xFEz"), QStringLiteral("a\uFFFD\uFFFDz")},
        {"overlong C0 AF", file("a\xC0\xAFz"), QStringLiteral("a\uFFFD\uFFFDz")},
        {"encoded surrogate", file("a\xED\xA0\x80z"), QStringLiteral("a\uFFFD\uFFFD\uFFFDz")},
        {"cut character", file("a\xE6\xA0"), QStringLiteral("a\uFFFD\uFFFD")},
        // U+FEFF is a character of a name, not a byte-order mark.
        {"U+FEFF first", file("\xEF\xBB\xBF标样"), QStringLiteral("\uFEFF标样")},
        {"\\u of U+FEFF", file("\\ufeffA\\uFEFF"), QStringLiteral("\uFEFFA\uFEFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(namesReadBack(c.text), (QStringList{std, c.name}));
    }

    // Code page 936: its characters, escapes of its bytes and of characters.
    const QByteArray shallow = gbk(QStringLiteral("淺"));
    ASSERT_EQ(shallow.size(), 2);
    ASSERT_EQ(shallow[1], '\\');
    // The backslash of 淺 doubled, as the code page's writer escapes it.
    EXPECT_EQ(namesReadBack("{\"name\":\"" + shallow + "\\n" + gbk(QStringLiteral("标样")) + "\\u00e9\x80\",\"haze_A\":1}"),
              QStringList{QStringLiteral("淺n标样é€")});
    // Not doubled: 9C before a line feed is no character of the code page,
    // the rest of the name reads in the code page.
    EXPECT_EQ(namesReadBack("{\"name\":\"" + shallow + "n" + gbk(QStringLiteral("标样")) + "\",\"haze_A\":1}"),
              QStringList{QStringLiteral("\uFFFD\n标样")});
}

// Numbers and escapes of any JSON reader: a zero with any exponent is 0.
TEST(CpxReaderTest, ZeroWithAnyExponent)
{
    CpxReader::Contents read;
    ASSERT_EQ(CpxReader::Parse(R"([{"name":"Z","dataValues":[0e400,-0E+400,0.000e-999,1],"standardId":0e400}])", {}, &read),
              CpxReader::ReadStatus::Ok);
    EXPECT_EQ(read.standards[0]->m_fSci[0], 0.0f);
    EXPECT_EQ(read.standards[0]->m_fSci[1], 0.0f);
    EXPECT_EQ(read.standards[0]->m_fSci[2], 0.0f);
    EXPECT_EQ(read.standards[0]->m_fSci[3], 1.0f);
    EXPECT_EQ(read.standards[0]->m_strTestStandard, QStringLiteral("ASTM"));
    EXPECT_EQ(CpxReader::Parse(R"([{"name":"Z","dataValues":[1e400]}])", {}, nullptr), CpxReader::ReadStatus::Damaged);
}

// A file makes no more records than the program's files of its size hold
// (and any file a thousand): beyond that it is too big and nothing of it is
// read, before the records fill the memory. The smallest records the
// program writes are within the bound.
TEST(CpxReaderTest, AFileMakesNoMoreRecordsThanItsSizeHolds)
{
    // A haze standard with samples {"a": 0} (ten bytes each), or a colour
    // file of standards {"a": 0}, padded with blanks to size bytes.
    const auto tiny = [](bool haze, qsizetype records, qsizetype size = 0) {
        QByteArray text = haze ? R"({"haze_A": 1, "sampleList": [)" : "[";
        text.reserve(std::max(size, records * 10 + 40));
        for (qsizetype i = haze ? 1 : 0; i < records; ++i)
            text += i > (haze ? 1 : 0) ? ", {\"a\": 0}" : "{\"a\": 0}";
        text += haze ? "]}" : "]";
        return text + QByteArray(std::max<qsizetype>(0, size - text.size()), ' ');
    };
    struct Case {
        const char* what;
        QByteArray text;
        qsizetype records;   // 0: too big
    } cases[] = {
        {"a million haze samples in 10 MB", tiny(true, 1'000'000), 0},
        {"a thousand in any file", tiny(true, 1000), 1000},
        {"one more", tiny(true, 1001), 0},
        {"haze records of 174 bytes", tiny(true, 3000, 3000 * 174), 3000},
        {"one more", tiny(true, 3001, 3000 * 174), 0},
        {"colour records of 729 bytes", tiny(false, 2000, 2000 * 729), 2000},
        {"one more", tiny(false, 2001, 2000 * 729), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CpxReader::Contents read;
        read.standards.push_back(std::make_unique<CSourceColor>());
        const CpxReader::ReadStatus status = CpxReader::Parse(c.text, {}, &read);
        if (c.records == 0) {
            EXPECT_EQ(status, CpxReader::ReadStatus::TooBig);
            EXPECT_EQ(read.standards.size(), 1u) << "the contents changed";
            EXPECT_TRUE(read.samples.empty());
        } else {
            EXPECT_EQ(status, CpxReader::ReadStatus::Ok);
            EXPECT_EQ(qsizetype(read.standards.size() + read.samples.size()), c.records);
        }
    }

    // The program's smallest records: every number of one digit, "haze"
    // and "passValue" one character, no name.
    RestoreDefaultRecordContext();
    CSourceColor smallest;
    smallest.m_strName.clear();
    smallest.m_bHaze = 1;
    const QList<CSourceColor*> samples(2999, &smallest);
    const auto guid = [] { return QByteArrayLiteral("{00000000-0000-0000-0000-000000000000}"); };
    const QByteArray haze = HazeCpxText(smallest, samples, guid);
    smallest.m_fHaze[2] = smallest.m_fTotalTrans[2] = std::numeric_limits<float>::quiet_NaN();   // "-"
    const QByteArray colour = ColorCpxText(smallest, samples.mid(0, 1499), 4, guid);
    EXPECT_TRUE(colour.contains(R"("haze": "-")"));
    EXPECT_LT(haze.size(), 3000 * (CpxReader::kHazeRecordBytes + 3));
    EXPECT_LT(colour.size(), 1500 * (CpxReader::kColorRecordBytes + 3));
    CpxReader::Contents read;
    ASSERT_EQ(CpxReader::Parse(haze, {}, &read), CpxReader::ReadStatus::Ok);
    EXPECT_EQ(read.samples.size(), 2999u);
    ASSERT_EQ(CpxReader::Parse(colour, {}, &read), CpxReader::ReadStatus::Ok);
    EXPECT_EQ(read.samples.size(), 1499u);
}

// A colour file holds one haze and one total transmittance per record, those
// of the illuminant of set 1 of the document that wrote it (A, C, else
// D65). Read for a document of the same settings, a record with haze values
// keeps them where the file holds them (here a transmittance a fitting
// table made, 31.00) and gets the other illuminants' from its spectra while
// the instrument is not linked; linked, everything comes from the spectra.
// A record without haze values has no reference spectra: its transmittance
// is Y of its first spectrum under each illuminant, linked or not.
TEST(CpxReaderTest, EachIlluminantGetsItsOwnTransmittance)
{
    RestoreDefaultRecordContext();
    RecordContext& ctx = GetRecordContext();
    ctx.m_nMeasureMethod = 1;
    ctx.m_nHazeMode = 1;
    ctx.m_nModelCode = 1286;
    FixedInstrument instrument;
    // Y of a spectrum as its colour record has it (2° observer), under A,
    // C and D65: the film's total transmittance as measured, T2 / T1, and
    // Y of its first spectrum.
    float measured[3], firstSpectrumY[3];
    const colourcpx::ColourObject film;
    for (int i = 0; i < 3; ++i) {
        const int ill = std::array{IllA, IllC, IllD65}[size_t(i)];
        const auto Y = [ill](const colourcpx::Spectrum& s) {
            return CColor(s.data(), s.data(), TestModeSci, Observer2, ill, nullptr, 0).m_resSci.m_fY;
        };
        firstSpectrumY[i] = Y(film.values);
        measured[i] = Y(film.values) / Y(film.t1) * 100.0f;
    }
    EXPECT_NEAR(measured[0], 27.97f, 0.005f);
    EXPECT_NEAR(firstSpectrumY[2], 20.16f, 0.005f);

    struct Case {
        int illuminant, entry;
    } const cases[] = {{IllA, 0}, {IllC, 1}, {IllD65, 2}, {IllD50, 2}};
    for (const Case& c : cases) {
        for (int standardId : {0, 1}) {
            for (bool linked : {false, true}) {
                SCOPED_TRACE(testing::Message() << "illuminant " << c.illuminant << ", standardId " << standardId
                                                << (linked ? ", linked" : ", not linked"));
                colourcpx::ColourObject standard;
                standard.name = "C-STD";
                standard.standardId = standardId;
                standard.haze = 2.5f;
                standard.passValue = 31.0f;
                colourcpx::ColourObject sample = standard;
                sample.name = "C-S1";
                sample.isHazeData = false;
                sample.passValue = 27.1f;
                instrument.up = linked;
                CpxReader::Options options;
                options.bLinkUp = linked;
                options.nIlluminant = c.illuminant;
                CpxReader::Contents read;
                ASSERT_EQ(CpxReader::Parse(colourcpx::FileText(standard, {sample}), options, &read),
                          CpxReader::ReadStatus::Ok);
                ASSERT_EQ(read.samples.size(), 1u);
                const CSourceColor& s = *read.standards[0];
                const CSourceColor& noHaze = *read.samples[0];
                for (int i = 0; i < 3; ++i) {
                    if (!linked && i == c.entry) {
                        EXPECT_EQ(s.m_fTotalTrans[i], 31.0f) << "entry " << i;
                    } else {
                        EXPECT_NEAR(s.m_fTotalTrans[i], measured[i], 0.005f) << "entry " << i;
                    }
                    if (!linked) {
                        EXPECT_EQ(s.m_fHaze[i], 2.5f) << "entry " << i;
                    }
                    EXPECT_NEAR(noHaze.m_fTotalTrans[i], firstSpectrumY[i], 0.005f) << "entry " << i;
                }
                EXPECT_EQ(noHaze.m_bHaze, 0);
            }
        }
    }
}
