/*
 * Tests free functions that read and write profile files by section and key the way the Windows
 * profile functions do, and a ProfileFile object that gathers values and saves them at once. Each
 * test writes a fixture into a fresh temporary folder, calls the functions with that path, and
 * compares either the returned values or the exact bytes left on disk. Section, key and file names
 * match in any letter case. Writes must keep every unrelated byte, the line endings and the file's
 * encoding.
 */
#include "ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A settings file as a Windows editor and the Windows profile functions
// leave it: code page 936, CR LF, mixed letter case, blanks around "=".
const QByteArray kFixture(
    "; Orvela language settings\r\n"
    "[default]\r\n"
    "Index = 1\r\n"
    "\r\n"
    "[Language1]\r\n"
    "  DLL  =  resources\\Chinese_TW_dll.dll  \r\n"
    "Help=\"help\\\xB7\xB1\xCC\xE5.chm\"\r\n"  // help\繁体.chm in quotes
    "Columns = L*, a*, b*,DE*ab\r\n"
    "Title=\xF3\x77\xD1\xD5\xC9\xAB\r\n"       // 體颜色: trail byte 0x77 is "w"
    "flag\r\n"
    "[printset]\r\n"
    "ncount=3\r\n"
    "0=L*\r\n");

// Each test gets its own temporary folder, deleted with the fixture, so files never carry over
// from one test to another.
class ProfileFileTest : public ::testing::Test
{
protected:
    // Returns the path even when opening failed; the failed expectation is reported and the test
    // goes on.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ProfileFileTest, ReadsTheWindowsWay)
{
    const QString ini = write("Language.ini", kFixture);
    struct Case { const char16_t* section; const char16_t* key; const char16_t* expected; };
    // Each row checks one reading rule: names match in any case with surrounding blanks trimmed,
    // quotes around a value are dropped, a line without "=" reads as an empty value rather than
    // the default, a comment line is no key, a key is found only inside its own section, and an
    // unknown section gives the default.
    const Case cases[] = {
        {u"Default", u"index", u"1"},
        {u"LANGUAGE1", u"Dll", u"resources\\Chinese_TW_dll.dll"},
        {u" language1 ", u" dll ", u"resources\\Chinese_TW_dll.dll"},
        {u"Language1", u"Help", u"help\\繁体.chm"},
        {u"Language1", u"columns", u"L*, a*, b*,DE*ab"},
        {u"Language1", u"Title", u"體颜色"},
        {u"Language1", u"flag", u""},
        {u"Language1", u"; Orvela language settings", u"<default>"},
        {u"Language1", u"ncount", u"<default>"},  // belongs to another section
        {u"printset", u"0", u"L*"},
        {u"Language2", u"Dll", u"<default>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPrivateProfileString(QString::fromUtf16(c.section), QString::fromUtf16(c.key),
                                          QStringLiteral("<default>"), ini),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.section).toStdString() << "/"
            << QString::fromUtf16(c.key).toStdString();
    }
    // Trailing blanks of the default are dropped, and a small buffer cuts.
    EXPECT_EQ(GetPrivateProfileString("x", "y", "0  ", ini), "0");
    // The size counts one place for the terminating null, so 10 leaves the nine characters of
    // "resources".
    EXPECT_EQ(GetPrivateProfileString("Language1", "Dll", "", ini, 10), "resources");
}

TEST_F(ProfileFileTest, MissingFileOrSectionGivesDefaults)
{
    const QString missing = dir.filePath("none.ini");
    EXPECT_EQ(GetPrivateProfileString("Default", "Index", "0", missing), "0");
    EXPECT_EQ(GetPrivateProfileInt("printset", "ncount", 7, missing), 7);
    EXPECT_FALSE(QFile::exists(missing));
    const QString ini = write("setup.ini", kFixture);
    // The section is absent from an existing file, so both the string read and the integer read
    // fall back to their defaults.
    EXPECT_EQ(GetPrivateProfileString("DEcmc", "l", "1", ini), "1");
    EXPECT_EQ(GetPrivateProfileInt("DEcmc", "l", 1, ini), 1);
}

TEST_F(ProfileFileTest, IntegersReadLikeTheProfileFunction)
{
    struct Case { const char* text; int expected; };
    // An optional plus sign and decimal digits are read up to the first other character, with
    // surrounding blanks and quotes ignored: "12abc" gives 12 and "3.9" gives 3, while "-5" and
    // "0x10" give 0. 4294967297 is 2^32 + 1, which keeps only 1 in 32 bits.
    const Case cases[] = {
        {"12", 12}, {"+7", 7}, {"-5", 0}, {"12abc", 12}, {"abc", 0}, {" 42 ", 42},
        {"0x10", 0}, {"3.9", 3}, {"\"15\"", 15}, {"2147483647", 2147483647},
        {"4294967297", 1},  // wraps like the 32-bit conversion
        {"", 99},           // empty value: the default
    };
    // Keys k0, k1 and so on sit under a lower-case section and are read back under "PRINTSET", so
    // section names must match in any case.
    QByteArray bytes("[printset]\r\n");
    for (size_t i = 0; i < std::size(cases); ++i)
        bytes += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\r\n";
    const QString ini = write("setup.ini", bytes);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(GetPrivateProfileInt("PRINTSET", "k" + QString::number(i), 99, ini),
                  cases[i].expected)
            << cases[i].text;
    }
    EXPECT_EQ(GetPrivateProfileInt("printset", "missing", -3, ini), -3);
}

TEST_F(ProfileFileTest, WriteReplacesOneValueAndKeepsEveryOtherByte)
{
    const QString ini = write("Language.ini", kFixture);
    // Only the value text changes: the leading blanks, the blanks around "=" and the trailing
    // blanks of the original line all stay in the file.
    ASSERT_TRUE(WritePrivateProfileString("language1", "dll", "resources\\x.dll", ini));
    QByteArray expected = kFixture;
    expected.replace("resources\\Chinese_TW_dll.dll", "resources\\x.dll");
    EXPECT_EQ(read(ini), expected);

    // A Chinese value is stored in code page 936; quotes go with the old value.
    ASSERT_TRUE(WritePrivateProfileString("LANGUAGE1", "HELP", u"帮助.chm"_s, ini));
    expected.replace("\"help\\\xB7\xB1\xCC\xE5.chm\"", "\xB0\xEF\xD6\xFA.chm");
    EXPECT_EQ(read(ini), expected);

    // A key without "=" gets one.
    ASSERT_TRUE(WritePrivateProfileString("Language1", "flag", "1", ini));
    expected.replace("flag\r\n", "flag=1\r\n");
    EXPECT_EQ(read(ini), expected);
}

TEST_F(ProfileFileTest, NewKeysAndSectionsGoAtTheEnd)
{
    const QString ini = write("Language.ini", kFixture);
    ASSERT_TRUE(WritePrivateProfileString("Default", "Theme", "dark", ini));
    QByteArray expected = kFixture;
    // A new key goes right after the last key line of its section, before the blank line that ends
    // it, and is written as "key=value" without blanks.
    expected.replace("Index = 1\r\n", "Index = 1\r\nTheme=dark\r\n");
    EXPECT_EQ(read(ini), expected);

    ASSERT_TRUE(WritePrivateProfileString("Language2", "Dll", "resources\\Eglish_dll.dll", ini));
    expected += "[Language2]\r\nDll=resources\\Eglish_dll.dll\r\n";
    EXPECT_EQ(read(ini), expected);
    EXPECT_EQ(GetPrivateProfileString("language2", "DLL", "", ini), "resources\\Eglish_dll.dll");

    // A last line without line break gets one before the new line.
    const QString bare = write("bare.ini", "[a]\r\nx=1");
    ASSERT_TRUE(WritePrivateProfileString("a", "y", "2", bare));
    EXPECT_EQ(read(bare), QByteArray("[a]\r\nx=1\r\ny=2\r\n"));

    // A missing file is created in code page 936.
    const QString fresh = dir.filePath("new.ini");
    ASSERT_TRUE(WritePrivateProfileString("setup", "name", u"中"_s, fresh));
    EXPECT_EQ(read(fresh), QByteArray("[setup]\r\nname=\xD6\xD0\r\n"));
}

TEST_F(ProfileFileTest, Utf16FileWithByteOrderMark)
{
    QStringEncoder utf16(QStringConverter::Utf16LE);
    // The leading FF FE is the UTF-16 little endian byte order mark, which makes the reader decode
    // the file as UTF-16.
    const QByteArray bytes = QByteArray("\xFF\xFE")
        + utf16.encode(u"[Default]\r\nIndex=2\r\n[Names]\r\nTitle = 颜色 \r\n"_s);
    const QString ini = write("Language.ini", bytes);
    EXPECT_EQ(GetPrivateProfileString("names", "title", "", ini), u"颜色"_s);
    EXPECT_EQ(GetPrivateProfileInt("default", "index", 0, ini), 2);

    ASSERT_TRUE(WritePrivateProfileString("Default", "Index", "0", ini));
    ASSERT_TRUE(WritePrivateProfileString("Names", "Extra", u"體"_s, ini));
    // After both writes the mark and the encoding remain, the changed value sits in place, the
    // blanks of the Title line survive, and the new key follows the section's last line.
    const QByteArray expected = QByteArray("\xFF\xFE")
        + utf16.encode(u"[Default]\r\nIndex=0\r\n[Names]\r\nTitle = 颜色 \r\nExtra=體\r\n"_s);
    EXPECT_EQ(read(ini), expected);
}

TEST_F(ProfileFileTest, UnsafeWritesAreRefusedOrDefused)
{
    const QString ini = write("setup.ini", kFixture);
    // A value cannot open a new line, so it cannot add sections or keys.
    ASSERT_TRUE(WritePrivateProfileString("printset", "0", "a\r\n[evil]\r\nk=1", ini));
    EXPECT_EQ(GetPrivateProfileString("printset", "0", "", ini), "a  [evil]  k=1");
    EXPECT_EQ(GetPrivateProfileString("evil", "k", "none", ini), "none");

    const QByteArray before = read(ini);
    // A key holding "=", an empty key and a section name with a line break are each refused, and
    // the byte comparison below shows none of them touched the file.
    EXPECT_FALSE(WritePrivateProfileString("printset", "a=b", "1", ini));
    EXPECT_FALSE(WritePrivateProfileString("printset", "", "1", ini));
    EXPECT_FALSE(WritePrivateProfileString("print\nset", "k", "1", ini));
    EXPECT_EQ(read(ini), before);

    // A folder that does not exist: nothing is written, false is returned.
    EXPECT_FALSE(WritePrivateProfileString("a", "b", "c", dir.filePath("no/such/setup.ini")));
}

TEST_F(ProfileFileTest, FileNameLetterCaseDoesNotMatter)
{
    const QString real = write("Language.ini", "[Default]\r\nIndex=0\r\n");
    const QString lower = dir.filePath("language.ini");
    // The path differs from the existing file only in letter case; the write updates that file
    // instead of creating a second one.
    ASSERT_TRUE(WritePrivateProfileString("Default", "Index", "2", lower));
    EXPECT_FALSE(QFile::exists(lower));
    EXPECT_EQ(read(real), QByteArray("[Default]\r\nIndex=2\r\n"));
    EXPECT_EQ(GetPrivateProfileInt("Default", "Index", 0, lower), 2);
}

TEST_F(ProfileFileTest, ManyKeysInOneSave)
{
    // The object gathers 1200 values, 200 sections of six keys, which Save then writes in one
    // file.
    ProfileFile file;
    for (int s = 0; s < 200; ++s) {
        for (int k = 0; k < 6; ++k)
            ASSERT_TRUE(file.SetValue(QString::asprintf("BATCH_DATA %d", s), QString::number(k),
                                      QString::asprintf(" %d.50,", s * 10 + k)));
    }
    const QString path = dir.filePath("many.qtx");
    ASSERT_TRUE(file.Save(path));
    // Section 137, key 4 holds " 1374.50," since 137 * 10 + 4 = 1374; the reader trims the leading
    // blank, which the file itself keeps.
    EXPECT_EQ(GetPrivateProfileString("batch_data 137", "4", "", path), "1374.50,");
    EXPECT_TRUE(read(path).startsWith("[BATCH_DATA 0]\r\n0= 0.50,\r\n1= 1.50,\r\n"));
}
