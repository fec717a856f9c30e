// Language.ini, the texts of the chosen language and the Help command.

#include "test_doc_fixture.h"

#include "Help.h"
#include "ProfileFile.h"

#include <QFile>
#include <QFileInfo>

using namespace doctest;

namespace {

class LanguageTest : public DocFixture
{
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        SetHelpOpenerForTesting([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    void TearDown() override
    {
        SetHelpOpenerForTesting({});
        LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), 0);
        DocFixture::TearDown();
    }
    void writeLanguageIni(const char* text)
    {
        ASSERT_TRUE(WriteAll(LanguageIniPath(), QByteArray(text)));
    }
    QStringList opened;
};

TEST_F(LanguageTest, TheIndexChoosesTheTextsOfTheLanguage)
{
    // The string tables of the build, as resources/strings of the program folder.
    ASSERT_TRUE(QDir().mkpath(ResourcesFolder()));
    ASSERT_TRUE(QFile::link(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"),
                            ResourcesFolder() + QStringLiteral("strings")));

    EXPECT_EQ(InitLanguage(), 0);   // no Language.ini
    EXPECT_EQ(LoadResString(IDS_SAVE_SUCCESS), u"保存成功");

    const std::tuple<const char*, int, const char*> cases[] = {
        {"[Default]\r\nIndex=2\r\n", 2, "Saved successfully"},
        {"[default]\r\nINDEX = 1\r\n", 1, "另存為"},
        {"[Default]\r\nIndex=-1\r\n", -1, "另存为"},  // a negative index stays another index
        {"[Default]\r\nIndex=5\r\n", 5, "另存为"},   // another index: Simplified Chinese texts
    };
    for (auto [ini, language, text] : cases) {
        writeLanguageIni(ini);
        EXPECT_EQ(InitLanguage(), language) << ini;
        EXPECT_EQ(g_nLanguage, language);
        const unsigned id = language == 2 ? IDS_SAVE_SUCCESS : IDS_SAVE_AS_TITLE;
        EXPECT_EQ(LoadResString(id), QString::fromUtf8(text)) << ini;
    }

    ASSERT_TRUE(WriteLanguageIndex(2));
    EXPECT_EQ(ReadLanguageIndex(), 2);
    EXPECT_EQ(g_nLanguage, 5);   // the running language stays until the next start
}

TEST_F(LanguageTest, HelpOpensTheFileOfTheLanguageChosenLast)
{
    ASSERT_TRUE(WriteAll(path(QStringLiteral("help/zh_tw.html")), "help"));
    writeLanguageIni("[Default]\r\nIndex=1\r\n[Language1]\r\nHelp=help\\zh_tw.html\r\n");
    EXPECT_TRUE(OpenHelpFile());
    EXPECT_EQ(opened, QStringList{path(QStringLiteral("help/zh_tw.html"))});
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(LanguageTest, HelpOpensNothingOutsideTheProgramFolder)
{
    QTemporaryDir outside;
    ASSERT_TRUE(WriteAll(outside.path() + QStringLiteral("/evil.sh"), "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/evil.sh"), path(QStringLiteral("link.html"))));
    const QString relativeOut = QDir(folder.path()).relativeFilePath(outside.path() + QStringLiteral("/evil.sh"));

    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("..\\..\\etc\\passwd"), "帮助文件不在程序文件夹内"},
        {relativeOut, "帮助文件不在程序文件夹内"},
        {outside.path() + QStringLiteral("/evil.sh"), "帮助文件不在程序文件夹内"},
        {QStringLiteral("C:\\Windows\\notepad.exe"), "帮助文件不在程序文件夹内"},
        {QStringLiteral("link.html"), "帮助文件不在程序文件夹内"},
        {QStringLiteral("missing.html"), "找不到帮助文件"},
        {QStringLiteral("help"), "找不到帮助文件"},   // a folder is no help file
        {QString(), "找不到帮助文件"},                // "Help=" names no file
    };
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("help"))));
    for (const auto& [name, message] : cases) {
        writeLanguageIni(QByteArray("[Default]\r\nIndex=0\r\n[Language0]\r\nHelp=") + name.toUtf8()
                         + "\r\n");
        prompts.calls.clear();
        EXPECT_FALSE(OpenHelpFile()) << qPrintable(name);
        ASSERT_EQ(prompts.MessageTexts().size(), 1u) << qPrintable(name);
        EXPECT_TRUE(prompts.MessageTexts()[0].startsWith(QString::fromUtf8(message))) << qPrintable(name);
    }
    EXPECT_TRUE(opened.isEmpty());

    // Without a Help key the name is "0".
    writeLanguageIni("[Default]\r\nIndex=2\r\n");
    QString named;
    EXPECT_EQ(HelpFilePath(&named), path(QStringLiteral("0")));
    EXPECT_EQ(named, u"0");
}

TEST_F(LanguageTest, HelpInAProgramFolderAtTheRoot)
{
    SetAppFolderForTesting(QStringLiteral("/"));
    const std::pair<const char*, const char*> cases[] = {
        {"help\\orvela-help.html", "/help/orvela-help.html"},
        {"orvela-help.html", "/orvela-help.html"},
        {".", ""},
    };
    for (auto [name, expected] : cases)
        EXPECT_EQ(ResolveInsideAppFolder(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
    SetAppFolderForTesting(folder.path());
}

} // namespace
