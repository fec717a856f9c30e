/*
 * Tests of the .cpx writer: each test fills the fixture's document with haze or colour records,
 * saves it with saveAs, and reads the bytes back. The checks compare the bytes exactly, through
 * Qt's JSON classes, and through a Python json script. Each save makes new GUIDs, so they are
 * found by pattern and then counted or replaced. ColorCpxText and HazeCpxText are also called
 * directly with a fixed GUID source, so their output depends only on the record. The last test
 * checks that a document too big to open again is refused before anything is written.
 */
#include "export_fixture.h"

#include "CpxWriter.h"
#include "Language.h"
#include "SafeFile.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

using namespace exporttest;
using doctest::ReadAll;

namespace {

// Matches a braced 8-4-4-4-12 GUID with capital hex digits only, so a GUID written in lower case
// would not be found or counted.
const QRegularExpression kGuid(
    QStringLiteral(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})"));

// Returns every match in file order, duplicates included, so a count and the size of its set
// together show whether GUIDs repeat.
QStringList guidsIn(const QByteArray& text)
{
    QStringList out;
    auto it = kGuid.globalMatch(QString::fromUtf8(text));
    while (it.hasNext())
        out << it.next().captured();
    return out;
}

// A parse failure is reported with EXPECT rather than ASSERT, so the test goes on with the
// returned document; the first 200 bytes of the text go into the message.
QJsonDocument parse(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.left(200).toStdString();
    return d;
}

// The lambda captures the pointer, not the bytes, so text must outlive the source; string literals
// do. Every object then gets the same GUID, which makes two outputs comparable byte for byte.
GuidSource fixedGuid(const char* text)
{
    return [text] { return QByteArray(text); };
}

class CpxTest : public ExportFixture
{
protected:
    // Slot 0 differs from slots 1 and 2 in both arrays, so the file shows which slot each key
    // takes: haze_A gets 1.25 and haze_C gets 1.5.
    void MakeHazeDocument()
    {
        frame.standardName = QStringLiteral("Target");
        doc.SetHazeStandard(1.5f, 91.0f, 1700000000);
        CSourceColor& s = *doc.m_pStandard;
        s.m_strTestStandard = QStringLiteral("ASTM");
        s.m_fHaze[0] = 1.25f;
        s.m_fHaze[1] = s.m_fHaze[2] = 1.5f;
        s.m_fTotalTrans[0] = 90.5f;
        s.m_fTotalTrans[1] = s.m_fTotalTrans[2] = 91.0f;
    }
};

TEST_F(CpxTest, HazeFileByteForByte)
{
    MakeHazeDocument();
    ASSERT_TRUE(saveAs(QStringLiteral("haze.cpx")));
    EXPECT_EQ(lastMessage(), u"保存成功");
    EXPECT_FALSE(doc.IsDirty());

    // The file holds exactly one GUID, the standard's; it is replaced with "G" so the rest can be
    // compared literally.
    QByteArray text = ReadAll(path(QStringLiteral("haze.cpx")));
    ASSERT_EQ(guidsIn(text).size(), 1);
    text.replace(guidsIn(text).front().toLatin1(), "G");
    // Keys come in alphabetical order, and whole numbers have no fraction: 91, not 91.0.
    EXPECT_EQ(text, QByteArray(R"({"dataType": 0, "haze_A": 1.25, "haze_C": 1.5, "haze_D65": 1.5, )"
                               R"("name": "Target", "passValue_A": 90.5, "passValue_C": 91, )"
                               R"("passValue_D65": 91, "sampleList": [], "uuid": "G"})"));
}

TEST_F(CpxTest, HazeSamplesCarryTheirOwnTestStandardAndGuid)
{
    MakeHazeDocument();
    // The expected types below show that only "ASTM" in exactly that case gives dataType 0;
    // "astm", "ISO" and the empty string all give 2.
    const char* standards[] = {"ASTM", "astm", "ISO", ""};
    for (const char* ts : standards) {
        doc.AddHazeSample(2.0f, 80.0f, 1700000100);
        doc.m_listSamples.back()->m_strTestStandard = QString::fromLatin1(ts);
    }
    doc.m_pStandard->m_strTestStandard = QStringLiteral("ISO");
    doc.m_listSamples[0]->m_strName = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    ASSERT_TRUE(saveAs(QStringLiteral("haze.cpx")));
    const QByteArray text = ReadAll(path(QStringLiteral("haze.cpx")));
    const QJsonObject root = parse(text).object();
    EXPECT_EQ(root["dataType"].toInt(), 2);
    const QJsonArray list = root["sampleList"].toArray();
    ASSERT_EQ(list.size(), 4);
    const int expected[] = {0, 2, 2, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].toObject()["dataType"].toInt(), expected[i]) << i;
        EXPECT_FALSE(list[i].toObject().contains("sampleList"));
    }
    EXPECT_EQ(list[0].toObject()["name"].toString(), u"x");  // a name ends at its NUL
    const QStringList guids = guidsIn(text);
    // The standard plus four samples make five GUIDs, and the set check shows no two are equal.
    EXPECT_EQ(guids.size(), 5);
    EXPECT_EQ(QSet<QString>(guids.begin(), guids.end()).size(), 5);
}

TEST_F(CpxTest, ColourFileReadsBackWithPythonAndQt)
{
    MakeColorDocument(3);
    doc.m_nGyType[0] = 1;  // illuminant C: "haze" and "passValue" carry entry 1
    CSourceColor& s = *doc.m_pStandard;
    s.m_strName = QStringLiteral("誠 Target");
    s.m_strTestStandard = QStringLiteral("ASTM");
    s.m_fSci[5] = 12.34f;
    s.m_fRefSci[0] = 91.5f;
    s.m_fClarity = 98.5f;
    s.m_bHaze = 1;
    const float haze[3] = {1.0f, 12.34f, 3.0f};
    std::copy(haze, haze + 3, s.m_fHaze);
    std::fill_n(s.m_fTotalTrans, 3, 90.0f);
    s.m_fTotalTrans[1] = 88.25f;
    doc.m_listSamples[0]->m_strName = QStringLiteral("運,\"q\"\\錦");
    doc.m_listSamples[0]->m_strTestStandard = QStringLiteral("ISO");
    doc.m_listSamples[1]->m_strName = QString::fromUtf8("😀é\u20AC");
    doc.m_listSamples[1]->m_fSce[2] = std::numeric_limits<float>::quiet_NaN();
    doc.m_listSamples[2]->m_dataType = 1;
    doc.m_listSamples[0]->m_bHaze = 0;

    ASSERT_TRUE(saveAs(QStringLiteral("colour.cpx")));
    const QString file = path(QStringLiteral("colour.cpx"));
    const QByteArray text = ReadAll(file);
    EXPECT_TRUE(text.startsWith("[{") && text.endsWith("}]"));
    EXPECT_FALSE(text.contains('\n'));

    // Python's json module.
    const QString py = RunPython(QStringLiteral(R"(
import json, sys
d = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))
s = d[0]
out = {'count': len(d), 'keys': sorted(s.keys()),
       'sampleKeys': [sorted(x.keys()) for x in s['sampleList']],
       'names': [s['name']] + [x['name'] for x in s['sampleList']],
       'v5': s['dataValues'][5], 'haze': s['haze'], 'pass': s['passValue'],
       'nan': s['sampleList'][1]['dataT4'][2], 'lengths': [len(s[k]) for k in ('dataT1', 'dataT3', 'dataT4', 'dataValues')]}
print(json.dumps(out))
)"), {file});
    // The script's output is parsed only if it does not start with "FAILED", which marks a run
    // that did not finish.
    ASSERT_FALSE(py.startsWith(u"FAILED")) << py.toStdString();
    const QJsonObject p = QJsonDocument::fromJson(py.toUtf8()).object();
    const QJsonArray keys{"clarity", "dataT1", "dataT3", "dataT4", "dataValues", "haze", "isHazeData",
                          "m_dataType", "name", "passValue", "sampleList", "standardId", "uuid"};
    QJsonArray sampleKeys = keys;
    // Index 10 of the sorted list is "sampleList", which a sample does not carry.
    sampleKeys.removeAt(10);
    EXPECT_EQ(p["count"].toInt(), 1);
    EXPECT_EQ(p["keys"].toArray(), keys);
    EXPECT_EQ(p["sampleKeys"].toArray(), (QJsonArray{sampleKeys, sampleKeys, sampleKeys}));
    EXPECT_EQ(p["names"].toArray(), (QJsonArray{s.m_strName, doc.m_listSamples[0]->m_strName,
                                                doc.m_listSamples[1]->m_strName, QStringLiteral("S3")}));
    // Spectrum values are the float widened to double and written in full (12.340000152587891),
    // while "haze" and "passValue" are strings with six decimals taken from entry 1.
    EXPECT_EQ(p["v5"].toDouble(), double(12.34f));
    EXPECT_TRUE(text.contains("12.340000152587891"));
    EXPECT_EQ(p["haze"].toString(), u"12.340000");
    EXPECT_EQ(p["pass"].toString(), u"88.250000");
    // The NaN in the second sample's SCE spectrum is written as JSON null, which Python reads as
    // None.
    EXPECT_TRUE(p["nan"].isNull());
    // Each of the four spectra holds 43 values.
    EXPECT_EQ(p["lengths"].toArray(), (QJsonArray{43, 43, 43, 43}));

    // Qt's JSON classes: every member's value.
    const QJsonArray root = parse(text).array();
    ASSERT_EQ(root.size(), 1);
    const QJsonObject o = root[0].toObject();
    EXPECT_EQ(o["standardId"].toInt(), 0);
    EXPECT_EQ(o["isHazeData"].toBool(), true);
    EXPECT_EQ(o["clarity"].toDouble(), 98.5);
    EXPECT_EQ(o["m_dataType"].toInt(), 0);
    const struct {
        const char* key;
        const float* values;
    } arrays[] = {{"dataT1", s.m_fRefSci}, {"dataT3", s.m_fRefSce}, {"dataT4", s.m_fSce}, {"dataValues", s.m_fSci}};
    for (const auto& a : arrays) {
        const QJsonArray values = o[a.key].toArray();
        ASSERT_EQ(values.size(), 43) << a.key;
        for (int i = 0; i < 43; ++i)
            EXPECT_EQ(float(values[i].toDouble()), a.values[i]) << a.key << i;
    }
    const QJsonArray list = o["sampleList"].toArray();
    ASSERT_EQ(list.size(), 3);
    // Sample 0's "ISO" gives standardId 1, and its m_bHaze of 0 gives isHazeData false.
    EXPECT_EQ(list[0].toObject()["standardId"].toInt(), 1);
    EXPECT_EQ(list[0].toObject()["isHazeData"].toBool(), false);
    EXPECT_EQ(list[2].toObject()["m_dataType"].toInt(), 1);
    EXPECT_EQ(list[2].toObject()["standardId"].toInt(), 1);  // empty test standard

    // The characters of the names travel as UTF-8, not escaped and not "?".
    EXPECT_TRUE(text.contains(QStringLiteral("\"誠 Target\"").toUtf8()));
    EXPECT_TRUE(text.contains(QStringLiteral(R"("運,\"q\"\\錦")").toUtf8()));
    EXPECT_TRUE(text.contains(QString::fromUtf8("\"😀é\u20AC\"").toUtf8()));

    // A second save gives every object a new GUID.
    ASSERT_TRUE(saveAs(QStringLiteral("colour.cpx")));
    // A standard and three samples make four GUIDs per save, and no GUID from the first save
    // appears in the second.
    const QStringList first = guidsIn(text), second = guidsIn(ReadAll(file));
    ASSERT_EQ(first.size(), 4);
    ASSERT_EQ(second.size(), 4);
    for (const QString& g : second)
        EXPECT_FALSE(first.contains(g)) << g.toStdString();
}

TEST_F(CpxTest, HazeAndPassValueFollowTheIlluminantOfSetOne)
{
    CSourceColor standard;
    const float haze[3] = {1.5f, 2.5f, 3.5f};
    std::copy(haze, haze + 3, standard.m_fHaze);
    std::copy(haze, haze + 3, standard.m_fTotalTrans);
    const struct {
        int illuminant;
        const char* text;
    } cases[] = {{0, "1.500000"}, {1, "2.500000"}, {2, "3.500000"}, {4, "3.500000"}, {25, "3.500000"}};
    for (const auto& c : cases) {
        const QJsonObject o = parse(ColorCpxText(standard, {}, c.illuminant, fixedGuid("G"))).array()[0].toObject();
        EXPECT_EQ(o["haze"].toString(), QLatin1String(c.text)) << c.illuminant;
        EXPECT_EQ(o["passValue"].toString(), QLatin1String(c.text)) << c.illuminant;
        EXPECT_EQ(o["sampleList"].toArray().size(), 0);
    }
}

TEST_F(CpxTest, NumbersIgnoreTheUserLocale)
{
    CSourceColor standard;
    standard.m_strName = QStringLiteral("N");
    standard.m_fSci[0] = 12.34f;
    standard.m_fHaze[2] = 1.5f;
    QList<CSourceColor*> samples{&standard};
    const QByteArray colour = ColorCpxText(standard, samples, 4, fixedGuid("G"));
    const QByteArray haze = HazeCpxText(standard, samples, fixedGuid("G"));
    QByteArray colourDe, hazeDe;
    // UnderGermanLocale returns false when the locale cannot be set. The German locale writes a
    // decimal comma, so equal bytes show that the writers format numbers without the user locale.
    if (!UnderGermanLocale([&] {
            colourDe = ColorCpxText(standard, samples, 4, fixedGuid("G"));
            hazeDe = HazeCpxText(standard, samples, fixedGuid("G"));
        }))
        GTEST_SKIP() << "locale de_DE.UTF-8 not available";
    EXPECT_EQ(colourDe, colour);
    EXPECT_EQ(hazeDe, haze);
    EXPECT_TRUE(colour.contains(R"("dataValues": [12.340000152587891, 0,)"));
    EXPECT_TRUE(colour.contains(R"("haze": "1.500000")"));
    EXPECT_TRUE(haze.contains(R"("haze_D65": 1.5)"));
}

TEST(FormatGuid, BracedCapitalGroups)
{
    // The fields are given in lower-case hex, so the expected text shows that FormatGuid adds the
    // braces and writes capital letters.
    const QUuid guid(0x0123abcd, 0x45ef, 0x6789, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89);
    EXPECT_EQ(FormatGuid(guid), QByteArray("{0123ABCD-45EF-6789-ABCD-EF0123456789}"));
}

} // namespace

// A document whose file the open command would refuse as too big is not
// saved in that format: Save As says so before it writes, and a file of
// that name stays as it was.
TEST_F(CpxTest, AFileTooBigToOpenAgainIsNotWritten)
{
    MakeHazeDocument();
    // One name is shared by every sample. 45 names of 6,000,000 characters are 270 million UTF-8
    // bytes, and 23 names of 12 MB in UTF-16 are 276 MB; both are above the 256 named in the
    // message.
    const QString longName(6'000'000, u'a');   // shared by every sample
    // .cpx: 45 names of 6 MB; .lus: 23 names of 12 MB (UTF-16).
    for (const auto& [name, samples] : {std::pair{"big.cpx", 45}, std::pair{"big.lus", 23}}) {
        SCOPED_TRACE(name);
        doc.DeleteAllSamples();
        for (int i = 0; i < samples; ++i) {
            doc.AddHazeSample(2.0f, 80.0f, 1700000100);
            doc.m_listSamples.back()->m_strName = longName;
        }
        const QString file = path(QString::fromLatin1(name));
        // A file that already exists makes saveAs ask about replacing it, so an answer is queued
        // first.
        ASSERT_TRUE(WriteFileReplacing(file, "old"));
        prompts.QueueAnswer(file.endsWith(u".lus") ? IDNO : IDOK);   // replace it
        EXPECT_FALSE(saveAs(QString::fromLatin1(name)));
        EXPECT_EQ(lastMessage(), LoadResString(IDS_SAVE_FAILED)
                                     .arg(QDir::toNativeSeparators(file) + u'\n' + LoadResString(IDS_SAVE_TOO_BIG).arg(256)));
        // The old bytes remain, so the size check ran before any writing and nothing was truncated
        // or replaced.
        EXPECT_EQ(ReadAll(file), "old");
    }
}
