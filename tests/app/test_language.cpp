// Language.ini, the texts of the chosen language and the Help command.

#include "test_doc_fixture.h"

#include "Help.h"
#include "ProfileFile.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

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
        InstallToolkitTranslation(2);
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

// The toolkit's own file dialog speaks the language of the index, as the
// program's texts do (another index: Simplified Chinese).
TEST_F(LanguageTest, TheToolkitsDialogsSpeakTheChosenLanguage)
{
    struct Case { int language; const char* lookIn; const char* save; };
    const Case cases[] = {
        {0, "查找范围：", "保存(&S)"},
        {1, "尋找於：", "儲存(&S)"},
        {2, "Look in:", "&Save"},
        {5, "查找范围：", "保存(&S)"},
        {2, "Look in:", "&Save"},   // an earlier language's texts go
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(InstallToolkitTranslation(c.language)) << c.language;
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            texts << button->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.lookIn))) << c.language << qPrintable(texts.join(u'|'));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.save))) << c.language << qPrintable(texts.join(u'|'));
    }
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

TEST_F(LanguageTest, TheInstalledLanguageIniOpensAManualInEachLanguage)
{
    // The program folder as installed: resources/ with the build's default
    // Language.ini and manuals (copies: a link would lead out of the folder).
    const QString built = QStringLiteral(ORVELA_BINARY_DIR "/resources/");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("resources/help"))));
    QStringList files{QStringLiteral("Language.ini")};
    for (const QString& f : QDir(built + QStringLiteral("help")).entryList(QDir::Files))
        files << QStringLiteral("help/") + f;
    for (const QString& f : files)
        ASSERT_TRUE(QFile::copy(built + f, path(QStringLiteral("resources/") + f))) << qPrintable(f);

    ASSERT_TRUE(InstallDefaultLanguageIni());
    const std::tuple<const char*, const char*, const char*> keys[] = {
        {"Default", "Index", "0"},
        {"Language0", "Help", "resources\\help\\Language0.html"},
        {"Language1", "Help", "resources\\help\\Language1.html"},
        {"Language2", "Help", "resources\\help\\Language2.html"},
        {"Language1", "Dll", "resources\\Chinese_TW_dll.dll"},
        {"Language2", "Dll", "resources\\Eglish_dll.dll"},
    };
    for (auto [section, key, value] : keys) {
        EXPECT_EQ(GetPrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key),
                                          QStringLiteral("missing"), LanguageIniPath(), 256),
                  QString::fromLatin1(value)) << section << " " << key;
    }

    // F1 opens the manual of the language chosen last; each is written in
    // its language and names the menus as the program does.
    const char* menus[] = {"20001", "20002", "20003", "20005", "20006", "20007", "20008"};
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(WriteLanguageIndex(language));
        opened.clear();
        ASSERT_TRUE(OpenHelpFile());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], path(QStringLiteral("resources/help/Language%1.html").arg(language)));
        const QString manual = QString::fromUtf8(ReadAll(opened[0]));
        EXPECT_TRUE(manual.contains(QStringLiteral("<img src=\"main-window.png\"")));
        for (const char* id : menus) {
            QString menu = LoadResStringOf(language, QByteArray(id).toUInt());
            menu.remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))).remove(u'&');
            ASSERT_FALSE(menu.isEmpty()) << id;
            EXPECT_TRUE(manual.contains(menu)) << qPrintable(menu);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("resources/help/main-window.png"))));
    EXPECT_TRUE(prompts.calls.empty());

    // An existing Language.ini keeps its values and gets the keys it lacks
    // (the Language menu writes the index alone).
    ASSERT_TRUE(WriteAll(LanguageIniPath(), "[Default]\r\nIndex=2\r\n[Language1]\r\nHelp=mine.html\r\n"));
    ASSERT_TRUE(InstallDefaultLanguageIni());
    EXPECT_EQ(ReadLanguageIndex(), 2);
    QString named;
    HelpFilePath(&named);
    EXPECT_EQ(named, u"resources\\help\\Language2.html");
    ASSERT_TRUE(WriteLanguageIndex(1));
    HelpFilePath(&named);
    EXPECT_EQ(named, u"mine.html");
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
