// Language.ini, the texts of the chosen language and the Help command.

#include "test_doc_fixture.h"

#include "CommandTable.h"
#include "Help.h"
#include "ProfileFile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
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
        ASSERT_TRUE(opener.IsValid());
    }
    void TearDown() override
    {
        InstallToolkitTranslation(2);
        LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), 0);
        DocFixture::TearDown();
    }
    void writeLanguageIni(const char* text)
    {
        ASSERT_TRUE(WriteAll(LanguageIniPath(), QByteArray(text)));
    }
    testsupport::StubDesktopOpener opener;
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

// Every string id the program loads is in each language's tables: the ids
// named in its sources (IDS_..., AFX_IDS_..., kId... = n, in constants and
// enums), the numbers it passes to LoadResString itself, and the texts of the
// command and toolbar tables. A missing one would show as an empty caption,
// menu item or message in that language only.
TEST(StringIds, EveryIdTheProgramLoadsIsInEachTable)
{
    const QString root = QStringLiteral(ORVELA_SOURCE_DIR);
    std::map<unsigned, QString> loaded;   // id -> where it was found
    const QRegularExpression named(QStringLiteral(R"(\b((?:AFX_)?IDS_\w+|kId\w+)\s*=\s*(\d+)u?\b)"));
    const QRegularExpression literal(
        QStringLiteral(R"(\bLoadResString(?:Of)?\s*\(\s*(?:[^,()]+,\s*)?(\d+)u?\s*\))"));
    int namedCount = 0;
    for (const char* folder : {"platform", "records", "link", "document", "instrument", "charts", "export",
                               "view", "print", "stddb", "transfer", "app"}) {
        QDirIterator it(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString text = QString::fromUtf8(ReadAll(file));
            const QString rel = QDir(root).relativeFilePath(file);
            for (auto m = named.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                loaded.emplace(match.captured(2).toUInt(), rel + u' ' + match.captured(1));
                ++namedCount;
            }
            for (auto m = literal.globalMatch(text); m.hasNext();)
                loaded.emplace(m.next().captured(1).toUInt(), rel);
        }
    }
    // The scan finds what it looks for (the program names some 450 ids).
    EXPECT_GT(namedCount, 400);
    for (const CommandDef& c : MainCommandTable())
        if (c.textId != 0)
            loaded.emplace(c.textId, QStringLiteral("MainCommandTable"));
    for (const ToolbarButtonDef& b : MainToolbarTable())
        if (b.textId != 0)
            loaded.emplace(b.textId, QStringLiteral("MainToolbarTable"));

    for (const char* language : {"zh_CN", "zh_TW", "en"}) {
        const StringFolderContents table =
            ReadStringFolder(root + QStringLiteral("/resources/strings/") + QLatin1String(language));
        for (const auto& [id, where] : loaded) {
            if (id != 0) {
                EXPECT_TRUE(table.texts.count(id))
                    << "id " << id << " (" << where.toStdString() << ") is not in " << language;
            }
        }
    }
}

TEST_F(LanguageTest, HelpOpensTheFileOfTheLanguageChosenLast)
{
    ASSERT_TRUE(WriteAll(path(QStringLiteral("help/zh_tw.html")), "help"));
    writeLanguageIni("[Default]\r\nIndex=1\r\n[Language1]\r\nHelp=help\\zh_tw.html\r\n");
    EXPECT_TRUE(OpenHelpFile());
    EXPECT_EQ(opener.Opened(), QStringList{path(QStringLiteral("help/zh_tw.html"))});
    EXPECT_TRUE(prompts.calls.empty());
}

// The desktop's opener, xdg-open, as it ends. Two ends are failures, said
// with the manual's path: it cannot be started, or it answers at once that
// no program can show the manual (status 3: no web browser). Any other end
// says nothing: where xdg-open waits for the browser it started, its status
// is the browser's, given when the user closes the manual (status 1 after a
// while), and an opener ended by a signal has shown what it could.
TEST_F(LanguageTest, HelpSaysOnlyThatTheOpenerCannotStartOrFindsNoProgram)
{
    const QString manual = path(QStringLiteral("help/zh_cn.html"));
    ASSERT_TRUE(WriteAll(manual, "help"));
    writeLanguageIni("[Default]\r\nIndex=0\r\n[Language0]\r\nHelp=help\\zh_cn.html\r\n");
    QTemporaryDir bin;
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const QString failed = LoadResString(IDS_HELP_OPEN_FAILED).arg(manual);
    const struct {
        const char* script;   // the stub xdg-open; null: none on the path
        QString message;
    } cases[] = {
        {"exit 3", failed},
        {nullptr, failed},
        {"/bin/sleep 0.3; exit 1", QString()},
        {"exit 4", QString()},
        {"kill -9 $$", QString()},
        {"exit 0", QString()},
    };
    const QString fake = bin.path() + QStringLiteral("/xdg-open");
    const QString given = bin.path() + QStringLiteral("/given");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "no xdg-open");
        QFile::remove(fake);
        QFile::remove(given);
        if (c.script) {
            ASSERT_TRUE(WriteAll(fake, QByteArray("#!/bin/sh\necho \"$#:$1\" > \"") + QFile::encodeName(given)
                                           + "\"\n" + c.script + "\n"));
            ASSERT_TRUE(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        prompts.calls.clear();
        ASSERT_TRUE(OpenHelpFile());
        // Until the opener has ended and is gone.
        testsupport::WaitForStartedProcesses();
        EXPECT_EQ(prompts.MessageTexts(), c.message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.message});
        // It was given the manual's path and nothing else.
        if (c.script) {
            EXPECT_EQ(ReadAll(given), "1:" + QFile::encodeName(manual) + "\n");
        }
    }
    qputenv("PATH", savedPath);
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
    EXPECT_TRUE(opener.Opened().isEmpty());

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
        opener.Clear();
        ASSERT_TRUE(OpenHelpFile());
        const QStringList opened = opener.Opened();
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
    programFolder.Set(QStringLiteral("/"));
    const std::pair<const char*, const char*> cases[] = {
        {"help\\orvela-help.html", "/help/orvela-help.html"},
        {"orvela-help.html", "/orvela-help.html"},
        {".", ""},
    };
    for (auto [name, expected] : cases)
        EXPECT_EQ(ResolveInsideAppFolder(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
    programFolder.Set(folder.path());
}

} // namespace
