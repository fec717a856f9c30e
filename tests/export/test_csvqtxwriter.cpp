/*
 * Saves a colour document through the fixture's saveAs under .csv and .qtx names and compares the
 * exact bytes, passed through AnsiEncode, with the expected text. A Python script then reads the
 * same file back with its csv or configparser module, decoding cp936, and prints the result as
 * JSON for parsePython. CsvTest lays a table into the view of a one-sample document. QtxTest
 * builds a document with a named standard and samples named B0, B1 and so on. ExportFailureTest
 * drives the cpx, csv and qtx writers into no standard, a folder that cannot be made, a size limit
 * and a missing view, and checks that neither the old file nor the document's state changes.
 */
#include "export_fixture.h"

#include "AnsiCodec.h"
#include "Color.h"
#include "CsvWriter.h"
#include "QtxWriter.h"
#include "SourceColor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace exporttest;
using doctest::ReadAll;
using doctest::WriteAll;

namespace {

// Returns the "v" member of the object the script printed; an output beginning with FAILED fails
// the test and is printed, and its parse then yields an undefined value that fails the comparison
// after it.
QJsonValue parsePython(const QString& out)
{
    EXPECT_FALSE(out.startsWith(u"FAILED")) << out.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object()["v"];
}

// --- result-list CSV ---------------------------------------------------------

class CsvTest : public ExportFixture
{
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        MakeColorDocument(1);
    }
};

TEST_F(CsvTest, CopiesTheListQuotingOnlyCellsThatNeedIt)
{
    // Each cell tests one rule: the spaces of " 名称 " are dropped from the header while " 55.50 "
    // keeps them as data; "a,b" and "誠 x,y" are quoted for their comma, the quotes of "say "hi""
    // are doubled, 😀 is written as ?, the null string gives an empty field, and the line break
    // stays a bare LF inside quotes while every row ends in CRLF.
    view.SetTable({QStringLiteral(" 名称 "), QStringLiteral("L*"), QStringLiteral("a,b")},
                  {{QStringLiteral("1"), QStringLiteral("誠 x,y"), QStringLiteral(" 55.50 ")},
                   {QStringLiteral("2"), QStringLiteral("say \"hi\""), QString::fromUtf8("😀")},
                   {QStringLiteral("3"), QString(), QStringLiteral("two\nlines")}});
    ASSERT_TRUE(saveAs(QStringLiteral("list.csv")));
    EXPECT_EQ(lastMessage(), u"保存成功");
    const QString file = path(QStringLiteral("list.csv"));
    const QByteArray bytes = ReadAll(file);
    EXPECT_EQ(bytes, AnsiEncode(QStringLiteral("名称,L*,\"a,b\"\r\n"
                                               "1,\"誠 x,y\", 55.50 \r\n"
                                               "2,\"say \"\"hi\"\"\",?\r\n"
                                               "3,,\"two\nlines\"\r\n")));

    // newline='' lets csv.reader take the LF inside the quoted field as part of the cell, so the
    // last cell reads back as two lines.
    const QJsonValue rows = parsePython(RunPython(QStringLiteral(R"(
import csv, io, json, sys
text = open(sys.argv[1], 'rb').read().decode('cp936')
print(json.dumps({'v': list(csv.reader(io.StringIO(text, newline='')))}))
)"), {file}));
    EXPECT_EQ(rows.toArray(),
              (QJsonArray{QJsonArray{"名称", "L*", "a,b"}, QJsonArray{"1", "誠 x,y", " 55.50 "},
                          QJsonArray{"2", "say \"hi\"", "?"}, QJsonArray{"3", "", "two\nlines"}}));
}

TEST_F(CsvTest, HeaderOnlyWithoutRowsAndTheSameBytesUnderAGermanLocale)
{
    view.SetTable({QStringLiteral("序号"), QStringLiteral("L*")}, {});
    // With no rows only the header line is written, still ended by CRLF.
    EXPECT_EQ(ResultListCsvText(view.list), AnsiEncode(QStringLiteral("序号,L*\r\n")));

    view.SetTable({QStringLiteral("L*")}, {{QStringLiteral("85.07")}});
    QByteArray german;
    // When the German locale cannot be set the test is skipped, not failed; under it the text must
    // still use a decimal point.
    if (!UnderGermanLocale([&] { german = ResultListCsvText(view.list); }))
        GTEST_SKIP() << "locale de_DE.UTF-8 not available";
    EXPECT_EQ(german, QByteArray("L*\r\n85.07\r\n"));
}

// --- QTX -------------------------------------------------------------------

class QtxTest : public ExportFixture
{
protected:
    // The standard's curve starts 55.5, 100, 12.345; sample k is named Bk.
    void MakeDocument(int samples)
    {
        doc.DeleteAllSamples();
        MakeColorDocument(samples);
        CSourceColor& s = *doc.m_pStandardColor;
        s.m_strName = QStringLiteral("誠 标样");
        // These values are checked literally in the file: 12.345f is stored as a little over
        // 12.345, so it prints as 12.35.
        s.m_fSci[0] = 55.5f;
        s.m_fSci[1] = 100.0f;
        s.m_fSci[2] = 12.345f;
        for (int k = 0; k < samples; ++k)
            doc.m_listSamples[k]->m_strName = QStringLiteral("B%1").arg(k);
    }
    static QString curve(const CSourceColor& r)
    {
        QString out;
        for (int i = 0; i < kSpectrumPoints; ++i)
            out += QString::asprintf(" %1.2f,", double(r.m_fSci[i]));
        return out;
    }
};

TEST_F(QtxTest, StandardAndSampleSectionsInOrder)
{
    MakeDocument(3);
    ASSERT_TRUE(saveAs(QStringLiteral("DATA.QTX")));
    EXPECT_EQ(lastMessage(), u"保存成功");
    const QString file = path(QStringLiteral("DATA.QTX"));
    const QByteArray bytes = ReadAll(file);

    const CSourceColor& s = *doc.m_pStandardColor;
    QString expected = QStringLiteral("[STANDARD_DATA 0]\r\nSTD_NAME=誠 标样\r\nSTD_DATETIME=%1,\r\n"
                                      "STD_REFLPOINTS=43,\r\nSTD_REFLINTERVAL=10,\r\nSTD_REFLLOW=360,\r\n"
                                      "STD_R=%2\r\n")
                           .arg(s.m_nTime)
                           .arg(curve(s));
    for (int k = 0; k < 3; ++k) {
        const CSourceColor& b = *doc.m_listSamples[k];
        // Batch sections also carry their name under STD_NAME, and both %1 take k, so sample 2
        // opens [BATCH_DATA 2] with STD_NAME=B2.
        expected += QStringLiteral("[BATCH_DATA %1]\r\nSTD_NAME=B%1\r\nBAT_DATETIME=%2,\r\n"
                                   "BAT_REFLPOINTS=43,\r\nBAT_REFLINTERVAL=10,\r\nBAT_REFLLOW=360,\r\n"
                                   "BAT_R=%3\r\n")
                        .arg(k)
                        .arg(b.m_nTime)
                        .arg(curve(b));
    }
    EXPECT_EQ(bytes, AnsiEncode(expected));
    EXPECT_TRUE(bytes.contains("STD_R= 55.50, 100.00, 12.35,"));
    EXPECT_TRUE(bytes.contains("STD_DATETIME=1700000000,\r\n"));

    // configparser reads it, and a second save with fewer samples leaves
    // no section of the first behind.
    const QString script = QStringLiteral(R"(
import configparser, json, sys
cp = configparser.ConfigParser(interpolation=None)
cp.optionxform = str
cp.read_string(open(sys.argv[1], 'rb').read().decode('cp936'))
print(json.dumps({'v': [[s, cp[s]['STD_NAME'], len(cp[s].get('STD_R', cp[s].get('BAT_R')).split(',')) - 1]
                        for s in cp.sections()]}))
)");
    // The script counts the curve's pieces split at commas less one, for the empty piece after the
    // trailing comma: 43 values give 44 pieces, so 43. optionxform = str keeps the keys' case.
    EXPECT_EQ(parsePython(RunPython(script, {file})).toArray(),
              (QJsonArray{QJsonArray{"STANDARD_DATA 0", "誠 标样", 43}, QJsonArray{"BATCH_DATA 0", "B0", 43},
                          QJsonArray{"BATCH_DATA 1", "B1", 43}, QJsonArray{"BATCH_DATA 2", "B2", 43}}));
    // Saving again to the same name with one sample must replace the file rather than merge into
    // it, so only the standard and BATCH_DATA 0 remain.
    MakeDocument(1);
    ASSERT_TRUE(saveAs(QStringLiteral("DATA.QTX")));
    EXPECT_EQ(parsePython(RunPython(script, {file})).toArray(),
              (QJsonArray{QJsonArray{"STANDARD_DATA 0", "誠 标样", 43}, QJsonArray{"BATCH_DATA 0", "B0", 43}}));
}

TEST_F(QtxTest, NamesStayOnTheirLineAndNumbersIgnoreTheUserLocale)
{
    MakeDocument(0);
    // The name holds CR, LF, a character outside the code page and an embedded NUL; the expected
    // start shows CR and LF each becoming a space, 😀 becoming ?, and nothing from the NUL on
    // reaching the file.
    doc.m_pStandardColor->m_strName = QString::fromUtf8("a\r\nb😀") + QChar(0) + QStringLiteral("c");
    const QByteArray plain = QtxText(*doc.m_pStandardColor, doc.m_listSamples);
    EXPECT_TRUE(plain.startsWith("[STANDARD_DATA 0]\r\nSTD_NAME=a  b?\r\nSTD_DATETIME="));
    // With no samples the file is the standard's seven lines; equal counts of CRLF and LF show
    // that no bare line break came from the name.
    EXPECT_EQ(plain.count("\r\n"), 7);
    EXPECT_EQ(plain.count('\n'), 7);
    QByteArray german;
    if (!UnderGermanLocale([&] { german = QtxText(*doc.m_pStandardColor, doc.m_listSamples); }))
        GTEST_SKIP() << "locale de_DE.UTF-8 not available";
    EXPECT_EQ(german, plain);
}

// --- failures, for every writer ------------------------------------------------

class ExportFailureTest : public ExportFixture
{
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // Forty rows of one cell fill the view's table, so the csv writer has a list to write.
        std::vector<QStringList> rows(40, QStringList{QStringLiteral("85.07")});
        view.SetTable({QStringLiteral("L*")}, rows);
    }
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files); }
};

const char* const kExtensions[] = {"cpx", "csv", "qtx"};

TEST_F(ExportFailureTest, NoStandardWritesNothingAndSaysSo)
{
    // Without MakeColorDocument there is no standard: each writer must report failure, leave the
    // old bytes in place and give the document no path.
    for (const char* ext : kExtensions) {
        const QString name = QStringLiteral("old.") + QLatin1String(ext);
        ASSERT_TRUE(WriteAll(path(name), "old"));
        EXPECT_FALSE(saveAs(name)) << ext;
        EXPECT_TRUE(lastMessage().startsWith(u"保存失败")) << ext;
        EXPECT_TRUE(lastMessage().endsWith(u"请先测量标样！")) << ext;
        EXPECT_EQ(ReadAll(path(name)), "old") << ext;
        EXPECT_TRUE(doc.GetPathName().isEmpty()) << ext;
    }
}

TEST_F(ExportFailureTest, AFailedWriteKeepsTheOldFileAndTheDocumentDirty)
{
    MakeColorDocument(40);
    // A plain file named blocker stands where each save needs a folder, so creating
    // blocker/x.<ext> fails for every extension.
    ASSERT_TRUE(WriteAll(path(QStringLiteral("blocker")), "a file where a folder should be"));
    for (const char* ext : kExtensions) {
        SCOPED_TRACE(ext);
        // The folder cannot be made.
        EXPECT_FALSE(saveAs(QStringLiteral("blocker/x.") + QLatin1String(ext)));
        EXPECT_TRUE(lastMessage().startsWith(u"保存失败"));
        EXPECT_GT(lastMessage().count(u'\n'), 1) << "the reason follows the path";
        EXPECT_TRUE(doc.IsDirty());

        // The disk fills up half way.
        const QString name = QStringLiteral("old.") + QLatin1String(ext);
        ASSERT_TRUE(WriteAll(path(name), "old"));
        const QStringList before = filesInFolder();
        {
            // The limit holds for this block only, so the checks after it and the next extension's
            // first save run without it.
            testsupport::FileSizeLimit limit(64);
            EXPECT_FALSE(saveAs(name));
        }
        EXPECT_TRUE(lastMessage().startsWith(u"保存失败"));
        EXPECT_EQ(ReadAll(path(name)), "old");
        EXPECT_EQ(filesInFolder(), before);  // no temporary file left
        // A failed save leaves the document dirty and without a path, so it still counts as
        // unsaved.
        EXPECT_TRUE(doc.IsDirty());
        EXPECT_TRUE(doc.GetPathName().isEmpty());
    }
}

TEST_F(ExportFailureTest, CsvNeedsTheViewsResultList)
{
    MakeColorDocument(1);
    // Without view services the csv writer has no result list, and the save must fail before any
    // file is created.
    doc.SetViewServices(nullptr);
    EXPECT_FALSE(saveAs(QStringLiteral("x.csv")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.csv"))));
}

} // namespace
