/*
 * Tests the string-table text format and its runtime loading. ParseStringFile turns one file's
 * bytes into a StringFolderContents of texts by id, where each id was defined and error lines.
 * ReadStringFolder does the same for a folder's .txt files, and the loader functions serve
 * LoadResString from the tables of a chosen language. Tests that change the program folder or the
 * loaded tables use StringTableTest, whose TearDown puts back the shipped Simplified Chinese
 * tables for later tests.
 */
#include "AppPaths.h"
#include "StringTable.h"
#include "../fresh_string_tables.h"
#include "../scoped_env.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// The source tree and the build tree; BuildTreeHoldsACopy checks that the second is a
// byte-for-byte copy of the first.
const QString kSourceStrings = QStringLiteral(ORVELA_SOURCE_DIR "/resources/strings");
const QString kBuiltStrings = QStringLiteral(ORVELA_BINARY_DIR "/resources/strings");

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so nested paths such as "zh_CN/a.txt" can be written into the
    // empty temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so it compares equal to an empty file rather
    // than failing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The markers a translation must keep: printf conversions (in order), Qt's
// %1..%9, line breaks, tabs and mnemonic ampersands.
QStringList markersOf(const QString& text)
{
    // "%%" comes first among the alternatives, so a doubled percent is taken whole and never read
    // as a conversion. For "0% calibration, 100%% done %d", "% c" fails because a space is no
    // flag, "%%" is dropped, and only "%d" remains.
    static const QRegularExpression conv(
        QStringLiteral("%%|%[-+0#]*[0-9]*(?:\\.[0-9]+)?(?:ll|l|h|I64)?[diouxXcsSfFeEgG]|%[1-9]"));
    QStringList markers;
    auto it = conv.globalMatch(text);
    while (it.hasNext()) {
        const QString m = it.next().captured();
        if (m != QStringLiteral("%%"))
            markers << m;
    }
    // Doubled ampersands are literal characters and are removed before counting. "是(&Y)" and
    // "&Yes" both give "&x1", so only the number of mnemonics must match, not their letter or
    // place.
    QString amp = text;
    amp.replace(QStringLiteral("&&"), QString());
    markers << QStringLiteral("&x%1").arg(amp.count(u'&'));
    // Breaks and tabs are compared by count only, so a translation may move them within the text.
    markers << QStringLiteral("\\nx%1").arg(text.count(u'\n'));
    markers << QStringLiteral("\\rx%1").arg(text.count(u'\r'));
    markers << QStringLiteral("\\tx%1").arg(text.count(u'\t'));
    return markers;
}

class StringTableTest : public ::testing::Test
{
protected:
    // Puts back the program folder before reloading, so the reload reads the shipped tables and
    // not a test's temporary ones.
    void TearDown() override
    {
        programFolder.Restore();
        LoadStringTables(kSourceStrings, 0);
    }
    QTemporaryDir dir;
    ScopedProgramFolder programFolder;
};

} // namespace

TEST(StringFiles, LineFormat)
{
    StringFolderContents c;
    ParseStringFile(QByteArray("\xEF\xBB\xBF# comment\r\n"
                               "\r\n"
                               "1\tplain\r\n"
                               "2\t\t  two spaces kept\n"
                               "3\ta\\nb\\tc\\\\d\\r\\n\n"
                               "4\t\n"
                               "5\t开启系统\n"
                               "bad line\n"
                               "6 no tab\n"
                               "70000\ttoo big\n"
                               "7\tunknown \\q escape\n"
                               "1\tagain\n"),
                    "f.txt", c);
    // The first tab separates the id from the text. A second tab is not kept, but leading spaces
    // are.
    EXPECT_EQ(c.texts.at(1), "plain");
    EXPECT_EQ(c.texts.at(2), "  two spaces kept");
    EXPECT_EQ(c.texts.at(3), "a\nb\tc\\d\r\n");
    EXPECT_EQ(c.texts.at(4), "");
    EXPECT_EQ(c.texts.at(5), u"开启系统"_s);
    EXPECT_EQ(c.texts.at(7), "unknown \\q escape");
    EXPECT_EQ(c.texts.size(), 6u);
    ASSERT_EQ(c.errors.size(), 5) << c.errors.join('\n').toStdString();
    EXPECT_TRUE(c.errors[0].startsWith("f.txt:8:"));
    EXPECT_TRUE(c.errors.last().contains("id 1 already defined at f.txt:3"));
}

TEST_F(StringTableTest, DuplicateIdAcrossFilesIsAnError)
{
    // Files are read in name order, so a.txt defines id 10 first and b.txt's second definition is
    // the error. notes.md is skipped because only .txt files are listed.
    writeFile(dir.filePath("zh_CN/a.txt"), "10\tone\n");
    writeFile(dir.filePath("zh_CN/b.txt"), "11\ttwo\n10\tthree\n");
    writeFile(dir.filePath("zh_CN/notes.md"), "10\tignored\n");
    const StringFolderContents c = ReadStringFolder(dir.filePath("zh_CN"));
    EXPECT_EQ(c.files, QStringList({"a.txt", "b.txt"}));
    ASSERT_EQ(c.errors.size(), 1);
    EXPECT_TRUE(c.errors[0].contains("b.txt:2")) << c.errors[0].toStdString();
    EXPECT_TRUE(c.errors[0].contains("a.txt:1")) << c.errors[0].toStdString();
    EXPECT_EQ(c.texts.at(10), "one");
}

TEST(StringFiles, EveryIdInAllLanguagesWithTheSameMarkers)
{
    const StringFolderContents zh = ReadStringFolder(kSourceStrings + "/zh_CN");
    const StringFolderContents tw = ReadStringFolder(kSourceStrings + "/zh_TW");
    const StringFolderContents en = ReadStringFolder(kSourceStrings + "/en");
    for (const StringFolderContents* c : {&zh, &tw, &en})
        EXPECT_TRUE(c->errors.isEmpty()) << c->errors.join('\n').toStdString();
    ASSERT_FALSE(zh.texts.empty());
    EXPECT_EQ(tw.files, zh.files);
    EXPECT_EQ(en.files, zh.files);

    // The union of ids from all three languages, so an id present in any one language but missing
    // from another is reported.
    std::set<unsigned> ids;
    for (const StringFolderContents* c : {&zh, &tw, &en})
        for (const auto& [id, text] : c->texts)
            ids.insert(id);
    for (unsigned id : ids) {
        const auto z = zh.texts.find(id), t = tw.texts.find(id), e = en.texts.find(id);
        const bool all = z != zh.texts.end() && t != tw.texts.end() && e != en.texts.end();
        EXPECT_TRUE(all) << "id " << id << " is missing in "
                         << (z == zh.texts.end() ? "zh_CN " : "")
                         << (t == tw.texts.end() ? "zh_TW " : "")
                         << (e == en.texts.end() ? "en" : "");
        if (!all)
            continue;
        // zh_CN is the reference. The where map gives the file and line of the translation that
        // differs.
        EXPECT_EQ(markersOf(t->second), markersOf(z->second))
            << "id " << id << " zh_TW at " << tw.where.value(id).toStdString();
        EXPECT_EQ(markersOf(e->second), markersOf(z->second))
            << "id " << id << " en at " << en.where.value(id).toStdString();
        EXPECT_FALSE(e->second.isEmpty() && !z->second.isEmpty()) << "id " << id;
    }
}

TEST(StringFiles, MarkerExtraction)
{
    EXPECT_EQ(markersOf(u"修改容差DL*值：%.2f -> %s"_s).mid(0, 2), QStringList({"%.2f", "%s"}));
    EXPECT_EQ(markersOf(u"0%校准(完成)"_s).first(), "&x0");
    EXPECT_EQ(markersOf("0% calibration, 100%% done %d").first(), "%d");
    EXPECT_EQ(markersOf(u"是(&Y)"_s), markersOf("&Yes"));
    EXPECT_NE(markersOf("a\nb"), markersOf("a b"));
}

TEST(StringFiles, BuildTreeHoldsACopy)
{
    for (const char* lang : {"zh_CN", "zh_TW", "en"}) {
        const QDir src(kSourceStrings + "/" + lang);
        const QDir out(kBuiltStrings + "/" + lang);
        const QStringList names = src.entryList({"*.txt"}, QDir::Files, QDir::Name);
        EXPECT_EQ(out.entryList({"*.txt"}, QDir::Files, QDir::Name), names) << lang;
        for (const QString& n : names)
            EXPECT_EQ(readFile(out.filePath(n)), readFile(src.filePath(n))) << n.toStdString();
    }
}

TEST_F(StringTableTest, LoadsLazilyFromTheProgramFolder)
{
    // Id 900 exists only in zh_CN, to show how each language handles a missing text.
    writeFile(dir.filePath("resources/strings/zh_CN/core.txt"), "41111\t提示\n900\t仅中文\n");
    writeFile(dir.filePath("resources/strings/en/core.txt"), "41111\tPrompt\n");
    programFolder.Set(dir.path());
    // After the tables are forgotten, the next LoadResString loads them from the program folder's
    // resources/strings.
    ASSERT_TRUE(ForgetStringTables());
    EXPECT_EQ(LoadResString(41111), u"提示"_s);
    EXPECT_EQ(LoadResString(12345), QString());
    EXPECT_EQ(ResLanguage(), 0);

    SetResLanguage(2);
    EXPECT_EQ(ResLanguage(), 2);
    EXPECT_EQ(LoadResString(41111), "Prompt");
    EXPECT_EQ(LoadResString(900), QString());  // only in zh_CN: empty in English

    // No Traditional Chinese folder: the program's own texts.
    SetResLanguage(1);
    // When the chosen language has no folder, the loader falls back to language 0, and ResLanguage
    // then reports 0.
    EXPECT_EQ(LoadResString(900), u"仅中文"_s);
    EXPECT_EQ(ResLanguage(), 0);

    SetResLanguage(5);  // unknown language: Simplified Chinese
    EXPECT_EQ(ResLanguage(), 0);
    EXPECT_EQ(LoadResString(41111), u"提示"_s);
}

TEST_F(StringTableTest, ExplicitLoading)
{
    ASSERT_TRUE(LoadStringTables(kSourceStrings, 1));
    EXPECT_EQ(LoadResString(170), u"開啟系統"_s);
    EXPECT_EQ(ResLanguage(), 1);
    // A folder without tables keeps the table in force.
    EXPECT_FALSE(LoadStringTables(dir.path(), 2));
    EXPECT_EQ(LoadResString(170), u"開啟系統"_s);
    ASSERT_TRUE(LoadStringTables(kSourceStrings, 2));
    EXPECT_EQ(LoadResString(170), "System started");
    EXPECT_EQ(LoadResString(57344), "Prompt");
    // SetResLanguage keeps the root of the last load.
    SetResLanguage(0);
    // Language 0 is loaded from kSourceStrings, the root of the last explicit load, and not from
    // the program folder.
    EXPECT_EQ(LoadResString(170), u"开启系统"_s);
}
