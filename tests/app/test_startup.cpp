// Start-up and shut-down: the language, the reference database, the
// single-instance lock, a file on the command line, the About box.

#include "AboutDlg.h"
#include "ColumnSections.h"
#include "CommandIds.h"
#include "Database.h"
#include "GetFileDlg.h"
#include "Help.h"
#include "KestrelApp.h"
#include "ProfileFile.h"
#include "RecordListBase.h"
#include "ReferenceColors.h"
#include "Settings.h"
#include "test_frame_support.h"
#include "user_who_may_not_write.h"
#include "../fresh_string_tables.h"

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QLockFile>
#include <QMenuBar>

#include <csignal>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace frametest;

namespace {

// Every file below a folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList topMenuTexts(CMainFrame* frame)
{
    QStringList texts;
    for (QAction* a : frame->menuBar()->actions())
        texts << a->text();
    return texts;
}

class StartupTest : public ProgramFolderTest
{
protected:
    void TearDown() override
    {
        app.reset();
        InstallToolkitTranslation(2);
        CloseReferenceDatabase();
        ProgramFolderTest::TearDown();
    }

    bool start(const QStringList& arguments = {}, const FrameTimings& timings = {})
    {
        app = std::make_unique<CKestrelApp>(timings);
        return app->InitInstance(arguments);
    }

    std::unique_ptr<CKestrelApp> app;
};

TEST_F(StartupTest, WithoutSettingsFilesStartsInSimplifiedChinese)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(start());
    // A write beyond the file-size limit fails instead of ending the program.
    struct sigaction fileSize {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &fileSize), 0);
    EXPECT_EQ(fileSize.sa_handler, SIG_IGN);
    // The toolkit's dialogs speak the language too.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("另存为"));
    CMainFrame* frame = app->MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(topMenuTexts(frame), (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("设置(&S)"),
                                                QStringLiteral("测量操作(&M)"), QStringLiteral("数据传输(&T)"),
                                                QStringLiteral("标准库(&D)"), QStringLiteral("帮助(&H)"),
                                                QStringLiteral("语言")}));
    EXPECT_TRUE(frame->Commands().Action(ID_CMD_LANG_SIMPLIFIED)->isChecked());
    EXPECT_EQ(frame->Caption(), QStringLiteral("Orvela[*]"));
    EXPECT_EQ(frame->PaneText(3), QStringLiteral("未连接"));
    EXPECT_TRUE(app->HoldsInstanceLock());
    EXPECT_TRUE(QFileInfo::exists(CKestrelApp::InstanceLockPath()));
    EXPECT_TRUE(prompts.calls.empty());
    // A missing Language.ini means language 0; start-up installs the
    // default, which names the help file of each language.
    EXPECT_EQ(ReadAll(path(QStringLiteral("Language.ini"))), ReadAll(BuildResources() + QStringLiteral("/Language.ini")));
    QString named;
    HelpFilePath(&named);
    EXPECT_EQ(named, QStringLiteral("resources\\help\\Language0.html"));
    // The data folder is there from the first run on: the dialogs that keep
    // values there do not make it.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("data"))).isDir());

    // The document was made new: its settings are in force.
    ASSERT_NE(app->Document(), nullptr);
    EXPECT_EQ(app->Document()->m_nMeasureMethod, 1);
    EXPECT_EQ(app->Document()->m_nHazeMode, 1);
    EXPECT_EQ(app->Document()->GetTitle(), QStringLiteral("Orvela"));

    // The first audit line of the run.
    const QStringList logs = filesBelow(docs.path());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(ReadAll(docs.path() + u'/' + logs[0]).contains(QByteArray("&\xBF\xAA\xC6\xF4\xCF\xB5\xCD\xB3%")));

    // The view and the document reach the window 400 ms later.
    EXPECT_EQ(frame->m_pDoc, nullptr);
    frame->OnTimer(CMainFrame::IDT_LINK_START);
    EXPECT_EQ(frame->m_pDoc, app->Document());
    EXPECT_NE(frame->m_pView, nullptr);

    // The About box.
    prompts.QueueModal([](QDialog& dlg) {
        auto* about = qobject_cast<CAboutDlg*>(&dlg);
        EXPECT_NE(about, nullptr);
        if (about) {
            EXPECT_EQ(about->Control(CAboutDlg::IDC_VERSION)->text(),
                      QStringLiteral("Orvela (V2.77.1.1.20211201)"));
            EXPECT_TRUE(about->Control(CAboutDlg::IDC_COPYRIGHT)->isHidden());
            EXPECT_EQ(about->windowTitle(), QStringLiteral("关于 Orvela"));
        }
        return IDOK;
    });
    EXPECT_TRUE(frame->ExecuteCommand(ID_APP_ABOUT));
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::Modal);

    // Shut-down gives the lock back.
    EXPECT_EQ(app->ExitInstance(), 0);
    EXPECT_FALSE(app->HoldsInstanceLock());
    QLockFile again(CKestrelApp::InstanceLockPath());
    EXPECT_TRUE(again.tryLock(0));
}

TEST_F(StartupTest, LanguageIndexTwoStartsInEnglish)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                          QStringLiteral("2"), path(QStringLiteral("Language.ini"))));
    ASSERT_TRUE(start());
    CMainFrame* frame = app->MainFrame();
    EXPECT_EQ(topMenuTexts(frame).first(), QStringLiteral("&File"));
    EXPECT_EQ(frame->Commands().Action(ID_CMD_NEW)->text(), QStringLiteral("&New\tCtrl+N"));
    EXPECT_EQ(frame->ToolbarButtonText(7), QStringLiteral("Haze Cal."));
    EXPECT_EQ(frame->PaneText(3), QStringLiteral("Not connected"));
    EXPECT_TRUE(frame->Commands().Action(ID_CMD_LANG_ENGLISH)->isChecked());
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Save As"));
}

// A documents folder that cannot hold the audit log, a program folder that
// cannot take the settings and a data folder that cannot be made are each
// named once at start-up; the program starts all the same.
TEST_F(StartupTest, FoldersThatCannotBeWrittenAreNamedOnce)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    ASSERT_TRUE(WriteAll(docs.path() + QStringLiteral("/plain"), "x"));
    const QString unusableDocs = docs.path() + QStringLiteral("/plain/Documents");
    documentsFolder.Set(unusableDocs);
    ASSERT_TRUE(start());
    EXPECT_TRUE(app->MainFrame()->isVisible());
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(prompts.MessageTexts()[0],
              QStringLiteral("文档文件夹不能使用，审计日志不会写入：\n") + unusableDocs + QStringLiteral("/Lumetra/SoftwareData/"));
    EXPECT_EQ(prompts.calls[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    app.reset();

    // A data folder that cannot be made (a file of that name) is named on
    // its own.
    documentsFolder.Set(docs.path());
    prompts.calls.clear();
    ASSERT_TRUE(QDir(path(QStringLiteral("data"))).removeRecursively());
    ASSERT_TRUE(WriteAll(path(QStringLiteral("data")), "x"));
    ASSERT_TRUE(start());
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_EQ(prompts.MessageTexts()[0], QStringLiteral("数据文件夹不能建立或写入，对话框在两次运行之间保留的设置"
                                                        "（如上次打开的标准数据库）不会保存：\n")
                                             + QDir(home.path()).absolutePath() + QStringLiteral("/data/"));
    app.reset();
    QFile::remove(path(QStringLiteral("data")));

    // The program folder: its permissions hold for everyone but root.
    if (geteuid() == 0)
        return;
    prompts.calls.clear();
    ASSERT_TRUE(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool started = start();
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(started);
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_TRUE(prompts.MessageTexts()[0].startsWith(QStringLiteral("程序文件夹不能写入")));
    EXPECT_TRUE(prompts.MessageTexts()[0].endsWith(QDir(home.path()).absolutePath() + u'/'));
}

// A program folder the user may not write (an install of another user):
// start-up says once that settings and data will not be saved, and every
// settings file it could not make is read from its default in resources/:
// the result-list and print columns, the language, the manual of the
// language. Nothing is made in the folder.
TEST_F(StartupTest, AProgramFolderTheUserMayNotWriteReadsTheDefaultSettings)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    // The default names English; the manuals are files of the folder (a
    // link would lead out of it).
    const QString resources = path(QStringLiteral("resources/"));
    ASSERT_TRUE(QFile::remove(resources + QStringLiteral("Language.ini")));
    QByteArray language = ReadAll(BuildResources() + QStringLiteral("/Language.ini"));
    language.replace("Index=0", "Index=2");
    ASSERT_TRUE(WriteAll(resources + QStringLiteral("Language.ini"), language));
    ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("help")));
    for (const char* manual : {"Language0.html", "Language2.html"})
        ASSERT_TRUE(QFile::copy(BuildResources() + QStringLiteral("/help/") + QLatin1String(manual),
                                resources + QStringLiteral("help/") + QLatin1String(manual)));
    testsupport::StubDesktopOpener opener;
    ASSERT_TRUE(opener.IsValid());
    QStringList before;
    {
        UserWhoMayNotWrite user(home.path(), {docs.path(), runtime.path(), opener.Folder()});
        if (!user.Active())
            GTEST_SKIP() << user.why.toStdString();
        before = filesBelow(home.path());
        const bool started = start();
        EXPECT_TRUE(started);
        if (started) {
            EXPECT_EQ(prompts.MessageTexts(),
                      std::vector<QString>{LoadResString(IDS_PROGRAM_FOLDER_READ_ONLY)
                                               .arg(QDir::toNativeSeparators(AppFolder()))});
            EXPECT_EQ(g_nLanguage, 2);
            EXPECT_EQ(ReadColumnSection(SetupIniPath(), ResultColumnSection(1286)),
                      ReadColumnSection(resources + QStringLiteral("setup.ini"), QStringLiteral("strsetbel")));
            EXPECT_EQ(ReadColumnSection(SetupIniPath(), ResultColumnSection(1286)).size(), 16);
            CMainFrame* frame = app->MainFrame();
            EXPECT_EQ(frame->m_nPrintParamCount, 7);
            EXPECT_EQ(frame->m_strPrintParams[0], QStringLiteral("L*"));
            prompts.calls.clear();
            EXPECT_TRUE(frame->ExecuteCommand(ID_HELP_FINDER));
            EXPECT_EQ(opener.Opened(), QStringList{resources + QStringLiteral("help/Language2.html")});
            EXPECT_TRUE(prompts.calls.empty());
        }
        app.reset();
    }
    EXPECT_EQ(filesBelow(home.path()), before);
}

// Start-up says nothing of the result-list sections of setup.ini: a
// hand-edited count or a name that is no column is shown as it stands.
TEST_F(StartupTest, ResultColumnSectionsAreShownAsTheyStandWithoutAWord)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    ASSERT_TRUE(WriteAll(path(QStringLiteral("setup.ini")),
                         "[strsetbel]\r\nncount=99999\r\n[strsetnor]\r\nncount=2\r\n0=Haze\r\n1=Hase\r\n"));
    ASSERT_TRUE(start());
    EXPECT_TRUE(prompts.calls.empty()) << prompts.MessageTexts().size();
    EXPECT_EQ(ReadColumnSection(SetupIniPath(), QStringLiteral("strsetnor")),
              (QStringList{QStringLiteral("Haze"), QStringLiteral("Hase")}));
}

// The reference database missing, not an SQLite file, damaged, locked by
// another program or without its table: the message names the file and why,
// and start-up stops before anything is written.
TEST_F(StartupTest, AnUnusableReferenceDatabaseIsNamedWithItsReasonAndStopsStartUp)
{
    CDbConnection::SetBusyTimeout(30);
    QByteArray damaged = ReadAll(BuildResources() + QStringLiteral("/DatabaseII.mdb"));
    ASSERT_GT(damaged.size(), 4200);
    damaged.replace(100, 4000, QByteArray(4000, '\xA5'));
    enum Kind { Missing, Access, Damaged, Locked, NoTable };
    const struct { Kind kind; const char* reason; const char* detail; } cases[] = {
        {Missing, "数据库文件不存在。", nullptr},
        {Access, "该文件不是本程序所用的数据库。", "an SQLite file is needed"},
        {Damaged, "数据库文件已损坏。", "malformed"},
        {Locked, "数据库文件正被其他程序使用，请稍后再试。", "database is locked"},
        {NoTable, "该文件不是本程序所用的数据库。", "no table database1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QTemporaryDir folder;
        programFolder.Set(folder.path());
        ASSERT_TRUE(LayOutProgramFolder(folder.path(), false));
        const QString db = folder.path() + QStringLiteral("/resources/DatabaseII.mdb");
        CDbConnection holder;
        QString error;
        switch (c.kind) {
        case Missing: break;
        case Access: ASSERT_TRUE(WriteAll(db, QByteArray("\0\1\0\0Standard Jet DB\0 not really", 31))); break;
        case Damaged: ASSERT_TRUE(WriteAll(db, damaged)); break;
        case Locked:
            ASSERT_TRUE(QFile::copy(BuildResources() + QStringLiteral("/DatabaseII.mdb"), db));
            QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
            ASSERT_TRUE(holder.Open(db, &error)) << error.toStdString();
            ASSERT_TRUE(holder.Execute(QStringLiteral("BEGIN EXCLUSIVE"), {}, &error)) << error.toStdString();
            break;
        case NoTable:
            ASSERT_TRUE(QFile::copy(BuildResources() + QStringLiteral("/DatabaseII.mdb"), db));
            QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
            ASSERT_TRUE(holder.Open(db, &error));
            ASSERT_TRUE(holder.Execute(QStringLiteral("ALTER TABLE database1 RENAME TO colours"), {}, &error));
            holder.Close();
            break;
        }
        const QStringList before = filesBelow(folder.path());
        prompts.calls.clear();

        EXPECT_FALSE(start());
        EXPECT_EQ(app->MainFrame(), nullptr);
        ASSERT_EQ(prompts.MessageTexts().size(), 1u);
        const QStringList lines = prompts.MessageTexts()[0].split(u'\n');
        ASSERT_GE(lines.size(), 3) << prompts.MessageTexts()[0].toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("数据库连接错误"));
        EXPECT_EQ(lines[1], QStringLiteral("文件：") + QDir::toNativeSeparators(db));
        EXPECT_EQ(lines[2], QString::fromUtf8(c.reason));
        if (c.detail) {
            ASSERT_EQ(lines.size(), 4);
            EXPECT_TRUE(lines[3].startsWith(QStringLiteral("详细信息："))) << lines[3].toStdString();
            EXPECT_TRUE(lines[3].contains(QString::fromUtf8(c.detail))) << lines[3].toStdString();
        }
        // A start that failed says so to whoever started the program.
        EXPECT_EQ(app->ExitInstance(), 1);
        holder.Close();

        // Nothing written: no settings, no audit line, no lock.
        EXPECT_EQ(filesBelow(folder.path()), before);
        EXPECT_TRUE(filesBelow(docs.path()).isEmpty());
        EXPECT_TRUE(filesBelow(runtime.path()).isEmpty());
        app.reset();
    }
    CDbConnection::SetBusyTimeout(5000);
}

// A program folder without resources/, or whose resources/ holds neither the
// reference database nor a string table that could name it: a text of the
// program's own, in the language of the Language.ini beside the program,
// names what is missing and where; the start fails with exit code 1 and
// nothing is written.
TEST_F(StartupTest, MissingResourcesAreNamedInTheProgramsOwnTextAndTheStartFails)
{
    struct Case {
        const char* index;      // Language.ini beside the program; null: none
        bool folder;            // an empty resources/ is there
        const char16_t* text;   // the first line; the path follows
    };
    const Case cases[] = {
        {nullptr, false, u"程序无法启动，缺少资源文件夹："},
        {"1", false, u"程序無法啟動，缺少資源文件夾："},
        {"2", false, u"The program cannot start: its resources folder is missing:"},
        {"5", false, u"程序无法启动，缺少资源文件夹："},
        {"0", true, u"程序无法启动，缺少文件："},
        {"2", true, u"The program cannot start: a file is missing:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index ? c.index : "none") + (c.folder ? ", empty resources/" : ""));
        QTemporaryDir folder;
        programFolder.Set(folder.path());
        if (c.index) {
            ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                                  QString::fromLatin1(c.index),
                                                  folder.path() + QStringLiteral("/Language.ini")));
        }
        if (c.folder) {
            ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("resources")));
        }
        // The tables are those of this folder: none.
        ASSERT_TRUE(ForgetStringTables());
        const QStringList before = filesBelow(folder.path());
        prompts.calls.clear();

        EXPECT_FALSE(start());
        EXPECT_EQ(app->MainFrame(), nullptr);
        ASSERT_EQ(prompts.calls.size(), 1u);
        const QString missing = folder.path() + (c.folder ? QStringLiteral("/resources/DatabaseII.mdb")
                                                          : QStringLiteral("/resources/"));
        EXPECT_EQ(prompts.calls[0].text, QString::fromUtf16(c.text) + u'\n' + QDir::toNativeSeparators(missing));
        EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("Prompt"));
        EXPECT_EQ(prompts.calls[0].type & MB_ICONMASK, MB_ICONSTOP);
        EXPECT_EQ(app->ExitInstance(), 1);
        app.reset();
        EXPECT_EQ(filesBelow(folder.path()), before);
        EXPECT_TRUE(filesBelow(docs.path()).isEmpty());
        EXPECT_TRUE(filesBelow(runtime.path()).isEmpty());
    }
}

// String tables that are missing, cannot be read or hold damaged lines are
// named in one message at start-up, in the language of the run; the program
// starts with the texts it has.
TEST_F(StartupTest, MissingOrDamagedStringTablesAreNamedAndTheProgramGoesOn)
{
    const QString built = BuildResources() + QStringLiteral("/strings");
    const QString strings = path(QStringLiteral("resources/strings"));
    struct Case {
        const char* index;                  // Language.ini
        std::function<void()> spoil;
        QStringList shown;                  // what the message says, in order
        QString firstMenu;
    };
    const auto remove = [&](const QString& rel) { return QFile::remove(strings + u'/' + rel); };
    // A copy of the build's tables in place of the link to them, to spoil.
    const auto copyTables = [&] {
        QFile::remove(strings);
        for (const char* lang : {"zh_CN", "zh_TW", "en"}) {
            const QString from = built + u'/' + QLatin1String(lang), to = strings + u'/' + QLatin1String(lang);
            ASSERT_TRUE(QDir().mkpath(to));
            for (const QString& f : QDir(from).entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(from + u'/' + f, to + u'/' + f));
        }
    };
    const QString zhCN = QDir::toNativeSeparators(strings + QStringLiteral("/zh_CN"));
    const QString en = QDir::toNativeSeparators(strings + QStringLiteral("/en"));
    const Case cases[] = {
        {"0",
         [&] {
             ASSERT_TRUE(remove(QStringLiteral("zh_CN/print.txt")));
             ASSERT_TRUE(remove(QStringLiteral("zh_CN/view.txt")));
             QFile f(strings + QStringLiteral("/zh_CN/core.txt"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("no tab here\n41999\t\xC4\xE3\xBA\xC3\n");
         },
         {QStringLiteral("以下文字表缺失或已损坏，部分菜单、标题和提示可能为空；程序将以现有的文字继续运行。"), zhCN,
          QStringLiteral("缺失：print.txt、view.txt"), QStringLiteral("有损坏的行：core.txt:")},
         QStringLiteral("文件(&F)")},
        // A language without any table: the program speaks Simplified Chinese.
        {"2", [&] { ASSERT_TRUE(QDir(strings + QStringLiteral("/en")).removeRecursively()); },
         {QStringLiteral("These string tables are missing or damaged; some menus, titles and messages may be "
                         "empty. The program goes on with the texts it has."),
          en, QStringLiteral("No string table at all.")},
         QStringLiteral("文件(&F)")},
        {"1", [&] { ASSERT_TRUE(QDir(strings).removeRecursively()); },
         {QStringLiteral("以下文字表缺失或已損壞，部分菜單、標題和提示可能為空；程序將以現有的文字繼續運行。"),
          QDir::toNativeSeparators(strings + QStringLiteral("/zh_TW")), QStringLiteral("沒有任何文字表。")},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        app.reset();
        QDir(home.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home.path()));
        ASSERT_TRUE(LayOutProgramFolder(home.path()));
        copyTables();
        c.spoil();
        ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                              QString::fromLatin1(c.index), path(QStringLiteral("Language.ini"))));
        prompts.calls.clear();
        ASSERT_TRUE(start());
        ASSERT_TRUE(app->MainFrame() && app->MainFrame()->isVisible());
        EXPECT_EQ(topMenuTexts(app->MainFrame()).first(), c.firstMenu);
        ASSERT_EQ(prompts.MessageTexts().size(), 1u);
        const QStringList lines = prompts.MessageTexts()[0].split(u'\n');
        ASSERT_EQ(lines.size(), c.shown.size()) << prompts.MessageTexts()[0].toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.shown[i])) << lines[i].toStdString();
        EXPECT_EQ(prompts.calls[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    }

    // A table that cannot be read (permissions hold for everyone but root).
    if (geteuid() == 0)
        return;
    app.reset();
    QDir(strings).removeRecursively();
    copyTables();
    ASSERT_TRUE(QFile::setPermissions(strings + QStringLiteral("/zh_CN/frame.txt"), QFileDevice::Permissions()));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"), QStringLiteral("0"),
                                          path(QStringLiteral("Language.ini"))));
    prompts.calls.clear();
    ASSERT_TRUE(start());
    ASSERT_EQ(prompts.MessageTexts().size(), 1u);
    EXPECT_TRUE(prompts.MessageTexts()[0].endsWith(QStringLiteral("\n不能读取：frame.txt")))
        << prompts.MessageTexts()[0].toStdString();
}

TEST_F(StartupTest, SecondCopyShowsTheMessageOfItsLanguageAndLeavesTheLock)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    QLockFile first(CKestrelApp::InstanceLockPath());
    ASSERT_TRUE(first.tryLock(0));
    const QByteArray lockBytes = ReadAll(CKestrelApp::InstanceLockPath());

    struct Case {
        const char* index;
        const char* message;
    };
    for (const Case& c : {Case{"0", "该软件已经在运行！"}, Case{"1", "該軟件已經在運行！"},
                          Case{"2", "The software is already running!"},
                          Case{"5", "The software is already running!"}}) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                              QString::fromLatin1(c.index), path(QStringLiteral("Language.ini"))));
        const QStringList before = filesBelow(home.path());
        prompts.calls.clear();
        EXPECT_FALSE(start());
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.calls[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("Prompt"));
        EXPECT_EQ(app->MainFrame(), nullptr);
        EXPECT_EQ(app->ExitInstance(), 0);
        app.reset();
        EXPECT_EQ(filesBelow(home.path()), before);
        EXPECT_TRUE(filesBelow(docs.path()).isEmpty());
    }
    EXPECT_TRUE(first.isLocked());
    EXPECT_EQ(ReadAll(CKestrelApp::InstanceLockPath()), lockBytes);
}

// A record list that only notes what it was asked to read.
struct NotingRecordList : CRecordListBase
{
    QStringList* read;
    explicit NotingRecordList(QStringList* r) : read(r) {}
    void OnInitDialog() override {}
    void OnMemoryReadProgress(int) override {}
    void OnMemoryReadWaits(bool) override {}
    void OnMemoryReadDone() override {}
    bool LoadArchiveFile(const QString& p) override { return read->append(QStringLiteral("lus:") + p), true; }
    bool LoadJsonFile(const QString& p) override { return read->append(QStringLiteral("cpx:") + p), true; }
};

TEST_F(StartupTest, FileOnTheCommandLineIsNeverTakenOverBySave)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    const QString file = path(QStringLiteral("old results.LUS"));
    const QByteArray content("\xF1\0\0\0\x01\0\0\0 stored measurements", 28);
    ASSERT_TRUE(WriteAll(file, content));

    ASSERT_TRUE(start({QStringLiteral("-x"), file}));
    CMainFrame* frame = app->MainFrame();
    CKestrelDoc* doc = app->Document();
    // A new document with its settings, not the file's path.
    EXPECT_EQ(doc->GetPathName(), QString());
    EXPECT_EQ(doc->m_nMeasureMethod, 1);
    EXPECT_TRUE(prompts.calls.empty());

    // Once the window has its document, the file is read into the record
    // list as the Open command reads a chosen one (the upper-case extension
    // too); the document itself is not loaded.
    QStringList read;
    frame->m_fnCreateRecordList = [&read] { return std::make_unique<NotingRecordList>(&read); };
    frame->OnTimer(CMainFrame::IDT_LINK_START);
    EXPECT_EQ(read, QStringList{QStringLiteral("lus:") + file});
    EXPECT_EQ(doc->m_strOpenPath, file);
    EXPECT_EQ(doc->GetPathName(), QString());

    // Save (Ctrl+S) has nothing to save and leaves the file alone; with a
    // standard it asks for a name instead of writing over the file.
    prompts.calls.clear();
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE));
    doc->SetHazeStandard(1.0f, 91.0f, 0);
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE));
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(ReadAll(file), content);
    EXPECT_FALSE(frame->Caption().contains(file));
}

// A file named at start that cannot be read (missing, a folder), whatever
// its extension, is told so in the language of the run, as the open
// command tells it: not as damaged. A file no reader takes is damaged. The
// program runs on with its new document.
TEST_F(StartupTest, AFileNamedAtStartThatCannotBeReadIsToldSoInEachLanguage)
{
    ASSERT_TRUE(LayOutProgramFolder(home.path()));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.cpx"))));
    ASSERT_TRUE(WriteAll(path(QStringLiteral("notes.txt")), "x"));
    const char* cannotRead[] = {"无法读取文件：\n", "無法讀取文件：\n", "The file cannot be read:\n"};
    for (int language = 0; language < 3; ++language) {
        ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                              QString::number(language), path(QStringLiteral("Language.ini"))));
        for (const char* name : {"gone", "folder", "gone.lus", "folder.cpx", "notes.txt"}) {
            const QString file = path(QString::fromLatin1(name));
            SCOPED_TRACE(file.toStdString() + " in language " + std::to_string(language));
            prompts.calls.clear();
            // The link-start timer runs here, after the record list is set.
            ASSERT_TRUE(start({file}, FrameTimings{60000, 900}));
            app->MainFrame()->m_fnCreateRecordList = CreateRecordListDialog;
            app->MainFrame()->OnTimer(CMainFrame::IDT_LINK_START);
            ASSERT_EQ(prompts.calls.size(), 1u);
            EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::MessageBox);
            EXPECT_EQ(prompts.calls[0].text, file.endsWith(u".txt")
                                                 ? LoadResString(IDS_FILE_DAMAGED).arg(file)
                                                 : QString::fromUtf8(cannotRead[language]) + file);
            EXPECT_TRUE(app->Document()->m_strOpenPath.isEmpty());
            EXPECT_TRUE(app->MainFrame()->isVisible());
            app.reset();
        }
    }
}

} // namespace
