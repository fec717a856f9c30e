#include "KestrelApp.h"

#include "AboutDlg.h"
#include "AppPaths.h"
#include "AuditLog.h"
#include "CommandIds.h"
#include "CommandRegistry.h"
#include "CommandTable.h"
#include "KestrelDoc.h"
#include "Language.h"
#include "MainFrm.h"
#include "Prompt.h"
#include "ReferenceColors.h"
#include "SafeFile.h"
#include "Settings.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

QString g_strAppFolder;

CKestrelApp::CKestrelApp(const FrameTimings& frameTimings) : m_frameTimings(frameTimings) {}

CKestrelApp::~CKestrelApp()
{
    // The window goes before the document it shows.
    m_pMainFrame.reset();
    if (m_pDoc) {
        m_pDoc->SetViewServices(nullptr);
        m_pDoc->SetFrameServices(nullptr);
    }
    m_pDoc.reset();
    ReleaseInstanceResources();
}

QString CKestrelApp::InstanceLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("Lumetra.lock"));
}

QString CKestrelApp::AlreadyRunningText(int language)
{
    // Fixed texts: they are shown before any string table of the language
    // is in use.
    switch (language) {
    case 0: return QStringLiteral("该软件已经在运行！");
    case 1: return QStringLiteral("該軟件已經在運行！");
    default: return QStringLiteral("The software is already running!");
    }
}

QString CKestrelApp::StringTableFaultText(int language, const StringTableCheck& check)
{
    if (check.IsSound())
        return QString();
    struct Texts {
        const char16_t* heading;
        const char16_t* noTables;
        const char16_t* missing;
        const char16_t* unreadable;
        const char16_t* faulty;
        const char16_t* separator;
    };
    static const Texts texts[3] = {
        {u"以下文字表缺失或已损坏，部分菜单、标题和提示可能为空；程序将以现有的文字继续运行。", u"没有任何文字表。",
         u"缺失：", u"不能读取：", u"有损坏的行：", u"、"},
        {u"以下文字表缺失或已損壞，部分菜單、標題和提示可能為空；程序將以現有的文字繼續運行。", u"沒有任何文字表。",
         u"缺失：", u"不能讀取：", u"有損壞的行：", u"、"},
        {u"These string tables are missing or damaged; some menus, titles and messages may be empty. "
         u"The program goes on with the texts it has.",
         u"No string table at all.", u"Missing: ", u"Cannot be read: ", u"Faulty lines: ", u", "},
    };
    const Texts& t = texts[language >= 0 && language <= 2 ? language : 2];
    const QString separator = QString::fromUtf16(t.separator);
    QStringList lines{QString::fromUtf16(t.heading), QDir::toNativeSeparators(check.folder)};
    if (check.noTables)
        lines << QString::fromUtf16(t.noTables);
    if (!check.missing.isEmpty())
        lines << QString::fromUtf16(t.missing) + check.missing.join(separator);
    if (!check.unreadable.isEmpty())
        lines << QString::fromUtf16(t.unreadable) + check.unreadable.join(separator);
    if (!check.faultyLines.isEmpty()) {
        // A table saved in another code page is faulty on every line: the
        // first few name it.
        constexpr int kNamed = 8;
        QString faulty = QStringList(check.faultyLines.mid(0, kNamed)).join(separator);
        if (check.faultyLines.size() > kNamed)
            faulty += separator + QStringLiteral("…");
        lines << QString::fromUtf16(t.faulty) + faulty;
    }
    return lines.join(u'\n');
}

QString CKestrelApp::MissingResourcesText(int language)
{
    struct Texts {
        const char16_t* folder;
        const char16_t* file;
    };
    static const Texts texts[3] = {
        {u"程序无法启动，缺少资源文件夹：", u"程序无法启动，缺少文件："},
        {u"程序無法啟動，缺少資源文件夾：", u"程序無法啟動，缺少文件："},
        {u"The program cannot start: its resources folder is missing:", u"The program cannot start: a file is missing:"},
    };
    // Another index shows the Simplified Chinese texts, as the tables do.
    const Texts& t = texts[language >= 0 && language <= 2 ? language : 0];
    const QString folder = ResourcesFolder();
    if (!QFileInfo(folder).isDir())
        return QString::fromUtf16(t.folder) + u'\n' + QDir::toNativeSeparators(folder);
    // A missing reference database is named by the string tables when they
    // are there (with the other reasons it cannot be opened), else here.
    const QString database = ReferenceDatabasePath();
    if (!QFileInfo(database).isFile() && LoadResString(IDS_DB_CONNECT_ERROR).isEmpty())
        return QString::fromUtf16(t.file) + u'\n' + QDir::toNativeSeparators(database);
    return QString();
}

bool CKestrelApp::HoldsInstanceLock() const
{
    return m_hMutex && m_hMutex->isLocked();
}

bool CKestrelApp::acquireInstanceLock()
{
    auto lock = std::make_unique<QLockFile>(InstanceLockPath());
    // A lock is stale only when the copy that took it is gone (the lock
    // file is also held with a kernel lock, which ends with the process),
    // never by its age: a copy may run for weeks.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_hMutex = std::move(lock);
        return true;
    }
    // Only a lock held by another copy means "already running"; a runtime
    // folder that cannot be written leaves the program unguarded rather
    // than claiming a copy that does not exist.
    return lock->error() != QLockFile::LockFailedError;
}

bool CKestrelApp::InitInstance(const QStringList& arguments)
{
    g_strAppFolder = AppFolder();
    // A save beyond the file-size limit fails and is reported; it does not
    // end the program and take the unsaved measurements with it.
    IgnoreFileSizeSignal();

    // What start-up made so far goes again when it cannot go on; the exit
    // code then says that the start failed.
    m_nExitCode = 0;
    const auto fail = [this] {
        m_pMainFrame.reset();
        m_pDoc.reset();
        ReleaseInstanceResources();
        m_nExitCode = 1;
        return false;
    };

    // Without resources/ or the reference colours the program does not
    // start. A missing one is named in a text of the program's own: the
    // string tables lie in that folder too.
    const QString missing = MissingResourcesText(ReadLanguageIndex());
    if (!missing.isEmpty()) {
        Prompts().MessageBox(missing, QStringLiteral("Prompt"), MB_OK | MB_ICONSTOP);
        return fail();
    }
    if (!OpenReferenceDatabaseAtStartup())
        return fail();
    m_bReferenceDatabaseOpened = true;

    // The language of this run (and its string tables); on the first run
    // the default Language.ini names the help files.
    InstallDefaultLanguageIni();
    InitLanguage();
    InstallToolkitTranslation(g_nLanguage);
    // Tables that are missing or damaged leave empty menus and messages:
    // they are named once, and the program goes on with what it has.
    const QString tableFaults = StringTableFaultText(g_nLanguage, CheckStringTables(QString(), g_nLanguage));
    if (!tableFaults.isEmpty())
        AfxMessageBox(tableFaults, MB_OK | MB_ICONEXCLAMATION);

    // One copy at a time.
    if (!acquireInstanceLock()) {
        AfxMessageBox(AlreadyRunningText(g_nLanguage));
        fail();
        m_nExitCode = 0;   // not a failure: the other copy runs
        return false;
    }

    const bool logged = LogInfo(LoadResString(IDS_LOG_START)) != 0;

    // The default settings beside the program on the first run, before the
    // main window reads its print columns from them; and the data folder,
    // where the dialogs keep their values (the remembered standard database
    // among them) and which they do not make themselves.
    InstallDefaultSetupIni();
    const bool dataFolderUsable = EnsureDataFolder() && FolderIsWritable(DataFolder());

    // Settings and the audit log are later written without a word on
    // failure; a folder that cannot take them is named once, here, and the
    // program goes on without them.
    QStringList unusable;
    if (!FolderIsWritable(AppFolder()))
        unusable << LoadResString(IDS_PROGRAM_FOLDER_READ_ONLY).arg(QDir::toNativeSeparators(AppFolder()));
    else if (!dataFolderUsable)
        unusable << LoadResString(IDS_DATA_FOLDER_UNUSABLE).arg(QDir::toNativeSeparators(DataFolder()));
    if (!logged)
        unusable << LoadResString(IDS_LOG_FOLDER_UNUSABLE).arg(QDir::toNativeSeparators(LogFolder()));
    if (!unusable.isEmpty())
        AfxMessageBox(unusable.join(QStringLiteral("\n\n")), MB_OK | MB_ICONEXCLAMATION);

    // Document, main window and view.
    m_pDoc = std::make_unique<CKestrelDoc>();
    m_pMainFrame = std::make_unique<CMainFrame>(nullptr, nullptr, m_frameTimings);
    if (m_pMainFrame->OnCreate() != 0)
        return fail();
    m_pMainFrame->Commands().SetHandler(ID_APP_ABOUT, [this] { OnAppAbout(); });

    ViewParts view;
    if (m_viewFactory)
        view = m_viewFactory(m_pMainFrame.get());
    if (!view.widget)
        view.widget = new QWidget(m_pMainFrame.get());
    if (!view.services) {
        m_pBlankViewServices = std::make_unique<IViewServices>();
        view.services = m_pBlankViewServices.get();
    }
    m_pMainFrame->setCentralWidget(view.widget);
    m_pMainFrame->SetActiveView(view.services);
    m_pMainFrame->SetActiveDocument(m_pDoc.get());
    m_pDoc->SetViewServices(view.services);
    m_pDoc->SetFrameServices(m_pMainFrame.get());
    m_pDoc->SetTitle(QString());

    // Every start begins with a new document; a file named on the command
    // line is then read as the Open command reads one. It never becomes the
    // document's path, so Save cannot overwrite it with what the document
    // holds.
    if (!m_pDoc->OnNewDocument())
        return fail();
    for (const QString& arg : arguments) {
        if (arg.isEmpty() || arg.startsWith(u'-'))
            continue;  // switches of the command line are not used
        m_pMainFrame->OpenFileAtStartup(QDir::current().absoluteFilePath(arg));
        break;
    }

    m_pMainFrame->showMaximized();
    return true;
}

int CKestrelApp::ExitInstance()
{
    ReleaseInstanceResources();
    return m_nExitCode;
}

void CKestrelApp::ReleaseInstanceResources()
{
    if (m_hMutex) {
        m_hMutex->unlock();
        m_hMutex.reset();
    }
    if (m_bReferenceDatabaseOpened) {
        CloseReferenceDatabase();
        m_bReferenceDatabaseOpened = false;
    }
}

void CKestrelApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainFrame.get());
    Prompts().RunModal(dlg);
}
