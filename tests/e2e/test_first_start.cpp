// The first start of a fresh install: a program folder with resources/ only,
// no data/ and no setup.ini. What the user chooses in the first run is kept,
// and the dialogs open on what is in effect. A folder without resources/
// says so.

#include "e2e_fixture.h"
#include "textfind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace e2e {
namespace {

class FirstStartOnDesktop : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // The fixture lays out a fresh program folder for every test.
        ASSERT_FALSE(QFileInfo::exists(homePath() + QStringLiteral("/data")));
        ASSERT_FALSE(QFileInfo::exists(homePath() + QStringLiteral("/setup.ini")));
    }

    // Standard database (Alt+D), its first item.
    std::optional<Window> OpenDatabaseDialog()
    {
        if (!WaitForMainWindowFocus() || !desktop.Key({QStringLiteral("alt+d"), QStringLiteral("Return")}))
            return std::nullopt;
        return WaitForDialog();
    }

    // Start-up's word that the folder cannot be written, once, before the
    // main window: answered with Enter, and mainWindow is the main window,
    // which takes commands.
    void PassTheReadOnlyMessage(const QString& pictureName)
    {
        const Window box = mainWindow;
        ASSERT_TRUE(WaitForTexts(box.id, {QStringLiteral("程序文件夹不能写入")}, pictureName))
            << "start-up says nothing of the folder" << DescribeWindows();
        ASSERT_TRUE(WaitForFocus(box.id)) << "the message has no focus" << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForClose(box.id));
        const auto main = desktop.WaitForWindow([](const QString&) { return true; }, program.processId(), 30000);
        ASSERT_TRUE(main) << "no main window after the message";
        mainWindow = *main;
        WaitForCommands();
    }

    // 设置 > 列表选项 (Alt+S, its sixth item), 400nm added to the chosen
    // columns with "->", and 确定; the dialog's picture kept under
    // pictureName.
    void AddTheColumn400nm(const QString& pictureName)
    {
        ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("alt+s")));
        ASSERT_TRUE(desktop.Key({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                 QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
        const auto dialog = WaitForDialog();
        ASSERT_TRUE(dialog) << "no dialog" << DescribeWindows();
        ASSERT_EQ(dialog->title, QStringLiteral("列表选项"));
        bool shown = false;
        DialogPicture(*dialog, QStringLiteral("400nm"), &shown);
        ASSERT_TRUE(shown) << "the dialog offers no 400nm";
        // The focus starts on 确定; past 取消 and the three category buttons
        // lies the list of what can be chosen, whose first entry (Home) is
        // 400nm; past the tab above it, "->" (Space). Back in the list, Enter
        // is 确定.
        ASSERT_TRUE(desktop.Key({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                                 QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Down"),
                                 QStringLiteral("Up"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                                 QStringLiteral("space")}));
        // The chosen list (the column of captions that ends in Total Tran)
        // takes it.
        QImage chosen;
        EXPECT_TRUE(WaitUntil([&] {
            chosen = desktop.Grab(desktop.ClientGeometry(dialog->id));
            const auto end = FindText(chosen, QStringLiteral("Total Tran"), ListFont());
            return end && FindText(chosen, QStringLiteral("400nm"), ListFont(), QRect(end->x() - 10, end->y() + 8, 120, 30));
        })) << "400nm is not added to the chosen columns";
        KeepPicture(chosen, pictureName);
        ASSERT_TRUE(desktop.Key({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("Return")}));
        ASSERT_TRUE(WaitForClose(dialog->id)) << "the dialog stays" << DescribeWindows();
    }

    // The audit log of the month (code page 936).
    QString AuditLog() const
    {
        QString log;
        QStringDecoder gbk("GBK");
        EXPECT_TRUE(gbk.isValid());
        const QDir logs(documentsPath() + QStringLiteral("/Lumetra/SoftwareData"));
        for (const QString& name : logs.entryList({QStringLiteral("*.sd")}, QDir::Files)) {
            QFile f(logs.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            log += gbk.decode(f.readAll());
        }
        return log;
    }

    // The picture of a dialog once it shows text (it is drawn a moment
    // after it is mapped).
    QImage DialogPicture(const Window& dialog, const QString& text, bool* found = nullptr) const
    {
        QImage shot;
        const bool shown = WaitUntil([&] {
            shot = desktop.Grab(desktop.ClientGeometry(dialog.id));
            return FindText(shot, text, ListFont()).has_value();
        }, 10000);
        if (found)
            *found = shown;
        return shot;
    }
};

// Only the executable in its folder: the program says, in a text of its own,
// that its resources folder is missing and where it should be, and ends with
// a status that says the start failed; it leaves the folder as it was.
TEST_F(FirstStartOnDesktop, AFolderWithOnlyTheProgramSaysWhatIsMissingAndFails)
{
    StartDesktop();
    StartProgram({.withInstrument = false, .onlyTheExecutable = true});
    // Its one window is the message.
    const Window box = mainWindow;
    EXPECT_EQ(box.title.toStdString(), std::string("Prompt"));
    const QString folder = QDir(homePath()).canonicalPath() + QStringLiteral("/resources/");
    EXPECT_TRUE(WaitForTexts(box.id, {QStringLiteral("程序无法启动，缺少资源文件夹："), folder},
                             QStringLiteral("resources-missing")))
        << "the message does not name the missing folder " << folder.toStdString();
    ASSERT_TRUE(WaitForFocus(box.id)) << "the message has no focus" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForProgramEnd()) << "the program goes on after the message";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(QDir(homePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("orvela")});
}

// A hand-edited setup.ini whose result-list section lacks a name: the
// program starts without a word and shows the section as it stands, the
// named columns under their captions and none of the defaults.
TEST_F(FirstStartOnDesktop, AResultColumnSectionIsShownAsTheFileHoldsIt)
{
    ASSERT_TRUE(WriteFile(homePath() + QStringLiteral("/setup.ini"),
                          "[strsetbel]\r\nncount=3\r\n0=Total Tran\r\n2=a*\r\n"));
    StartDesktop();
    StartProgram({.withInstrument = false});
    // The first window is the main window: no message before it.
    EXPECT_TRUE(mainWindow.title.startsWith(QStringLiteral("Orvela"))) << DescribeWindows();
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("Total Tran"), QStringLiteral("a*")},
                             QStringLiteral("columns-as-written")))
        << "the section's columns are not shown";
    EXPECT_FALSE(FindText(MainWindowPicture(), QStringLiteral("DE*ab"), ListFont())) << "the default columns are shown";
    EXPECT_TRUE(Dialogs().empty()) << "a message" << DescribeWindows();
}

// F1 hands the manual to the desktop's opener, which may wait for the
// browser it started: the browser closed a moment later with status 1 is no
// failure and says nothing. An opener that answers at once that no program
// can show the manual (status 3: no web browser) is one: the program says it
// cannot open the manual, naming its file.
TEST_F(FirstStartOnDesktop, F1SaysNothingWhenTheBrowserClosesAndSaysSoWithoutABrowser)
{
    QTemporaryDir bin;
    const QString opener = bin.path() + QStringLiteral("/xdg-open");
    const QByteArray calls = QFile::encodeName(bin.path() + QStringLiteral("/calls"));
    const QString closed = bin.path() + QStringLiteral("/browser-closed");
    // The first call is a browser shown and closed half a second later; the
    // next one finds no browser.
    ASSERT_TRUE(WriteFile(opener, "#!/bin/sh\necho \"$1\" >> '" + calls + "'\n"
                                  "if [ \"$(wc -l < '" + calls + "')\" = 1 ]; then\n"
                                  "  /bin/sleep 0.5; echo closed > '" + QFile::encodeName(closed) + "'; exit 1\n"
                                  "fi\n"
                                  "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"));
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    StartDesktop();
    StartProgram({.withInstrument = false, .pathFirst = bin.path()});
    // The manual as installed: a file of the program folder (the fixture's
    // link to the build's manuals leads out of it, which F1 refuses).
    const QString help = homePath() + QStringLiteral("/resources/help");
    ASSERT_TRUE(QFile::remove(help) && QDir().mkpath(help));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/help/Language0.html"),
                            help + QStringLiteral("/Language0.html")));

    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("F1")));
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(closed); }, 20000)) << "the opener was not started";
    // No word of it: F1 again reaches the main window and the opener.
    ASSERT_TRUE(WaitForMainWindowFocus()) << "a window after the browser closed" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("F1")));
    const auto message = WaitForDialog();
    ASSERT_TRUE(message) << "F1 without a browser shows nothing" << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(message->id, {QStringLiteral("无法打开帮助文件"), QStringLiteral("Language0.html")},
                             QStringLiteral("help-without-browser")))
        << "the message does not say that the manual cannot be opened";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    EXPECT_TRUE(WaitForClose(message->id));
    EXPECT_TRUE(Dialogs().empty()) << "a second message" << DescribeWindows();
    QFile given(QFile::decodeName(calls));
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    const QByteArray manual = QFile::encodeName(QDir::cleanPath(homePath()) + QStringLiteral("/resources/help/Language0.html"));
    EXPECT_EQ(given.readAll(), (manual + '\n').repeated(2)) << "the opener was not called twice with the manual";
    EXPECT_TRUE(ProgramRunning());
}

// An install the user may not write (a program folder of another user):
// after start-up's word that settings will not be saved, F5 and F6 file
// readings that the result list shows under the default columns, and F1
// opens the manual that the default Language.ini names. Nothing is made in
// the folder.
TEST_F(FirstStartOnDesktop, AFolderTheUserMayNotWriteShowsTheValuesAndTheManual)
{
    QTemporaryDir bin;
    const QString opener = bin.path() + QStringLiteral("/xdg-open");
    const QString opened = documentsPath() + QStringLiteral("/opened");
    ASSERT_TRUE(WriteFile(opener, "#!/bin/sh\necho \"$1\" > '" + QFile::encodeName(opened) + "'\n"));
    const auto readAndRun = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(opener, readAndRun));
    ASSERT_TRUE(QFile::setPermissions(bin.path(), readAndRun));
    StartDesktop();
    StartInstrument(1286);
    StartProgram({.pathFirst = bin.path(), .userWhoMayNotWrite = true});
    if (IsSkipped() || HasFatalFailure())
        return;
    const QStringList before = QDir(homePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    PassTheReadOnlyMessage(QStringLiteral("folder-read-only-message"));
    if (HasFatalFailure())
        return;

    WaitForHandshake();
    AnswerInstrumentInformation(false);
    Measure("F5");
    Measure("F6");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("DE*ab"), QStringLiteral("Total Tran")},
                             QStringLiteral("folder-read-only-values")))
        << "the result list shows no value columns";

    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("F1")));
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(opened).size() > 0; }, 20000))
        << "F1 opened nothing" << DescribeWindows();
    QFile given(opened);
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    EXPECT_EQ(given.readAll(),
              QFile::encodeName(QDir::cleanPath(homePath()) + QStringLiteral("/resources/help/Language0.html")) + '\n');
    EXPECT_TRUE(Dialogs().empty()) << DescribeWindows();
    EXPECT_EQ(QDir(homePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_TRUE(ProgramRunning());
}

// An install the user may not write: 设置 > 列表选项, 400nm added with "->"
// and 确定. The result list shows the column chosen (setup.ini could not
// take it), and the audit log has the column added but no line that the
// settings were saved.
TEST_F(FirstStartOnDesktop, AFolderTheUserMayNotWriteShowsTheColumnChosen)
{
    StartDesktop();
    ProgramOptions options;
    options.withInstrument = false;
    options.userWhoMayNotWrite = true;
    StartProgram(options);
    if (IsSkipped() || HasFatalFailure())
        return;
    PassTheReadOnlyMessage(QStringLiteral("columns-read-only-message"));
    if (HasFatalFailure())
        return;
    // The result list's last default column, and the row of its captions.
    QImage before;
    std::optional<QPoint> last;
    ASSERT_TRUE(WaitUntil([&] {
        before = MainWindowPicture();
        last = FindText(before, QStringLiteral("Total Tran"), ListFont());
        return last.has_value();
    })) << "the result list shows no default columns";
    const QRect rightOfTheCaptions(last->x() + 60, last->y() - 8, before.width() - last->x() - 60, 30);
    ASSERT_FALSE(FindText(before, QStringLiteral("400nm"), ListFont(), rightOfTheCaptions));

    AddTheColumn400nm(QStringLiteral("folder-read-only-column-added"));
    if (HasFatalFailure())
        return;

    QImage after;
    EXPECT_TRUE(WaitUntil([&] {
        after = MainWindowPicture();
        return FindText(after, QStringLiteral("400nm"), ListFont(), rightOfTheCaptions).has_value();
    })) << "the result list shows no 400nm column";
    KeepPicture(after, QStringLiteral("folder-read-only-column-chosen"));

    const QString log = AuditLog();
    EXPECT_TRUE(log.contains(QStringLiteral("增加显示或打印参数：400nm"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("设置保存成功"))) << log.toStdString();
    EXPECT_TRUE(ProgramRunning());
}

// setup.ini cannot be written while 列表选项 adds 400nm (the column is
// shown for the run, nothing is written); then it can again (a share back,
// a disk with room again): 打印选项 and 确定 store every setting in force,
// 400nm included, and only then does the audit log say 设置保存成功.
TEST_F(FirstStartOnDesktop, AColumnKeptForTheRunIsStoredByTheNextSave)
{
    StartDesktop();
    StartProgram({.withInstrument = false, .userWhoMayNotWrite = true});
    if (IsSkipped() || HasFatalFailure())
        return;
    PassTheReadOnlyMessage(QStringLiteral("kept-column-read-only-message"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(WaitUntil([&] { return FindText(MainWindowPicture(), QStringLiteral("Total Tran"), ListFont()).has_value(); }))
        << "the result list is not shown";
    AddTheColumn400nm(QStringLiteral("kept-column-added"));
    if (HasFatalFailure())
        return;
    const QString setupIni = homePath() + QStringLiteral("/setup.ini");
    ASSERT_FALSE(QFileInfo::exists(setupIni));
    EXPECT_FALSE(AuditLog().contains(QStringLiteral("设置保存成功")));

    // The folder the program's user may write: given to that user (nobody,
    // when the test runs as root), or made writable.
    const QByteArray folder = QFile::encodeName(homePath());
    if (geteuid() == 0)
        ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
    else
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);

    // 设置 > 打印选项 (its seventh item), 确定 (where the focus starts).
    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("alt+s")));
    ASSERT_TRUE(desktop.Key({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                             QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                             QStringLiteral("Return")}));
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog) << "no dialog" << DescribeWindows();
    ASSERT_EQ(dialog->title, QStringLiteral("打印选项"));
    bool shown = false;
    KeepPicture(DialogPicture(*dialog, QStringLiteral("DE*ab"), &shown), QStringLiteral("kept-column-print-options"));
    ASSERT_TRUE(shown) << "the dialog shows no print columns";
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(dialog->id)) << "the dialog stays" << DescribeWindows();

    // setup.ini holds the result list's columns as shown, 400nm last, which
    // the next start reads; and the log says that the settings were saved.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(setupIni); })) << "setup.ini is not written";
    QFile file(setupIni);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> columns;   // [strsetbel]
    QString section;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(u'['))
            section = text;
        else if (section == QStringLiteral("[strsetbel]") && text.contains(u'='))
            columns.insert(text.section(u'=', 0, 0), text.section(u'=', 1));
    }
    EXPECT_EQ(columns.value(QStringLiteral("ncount")), QStringLiteral("17"));
    EXPECT_EQ(columns.value(QStringLiteral("15")), QStringLiteral("Total Tran"));
    EXPECT_EQ(columns.value(QStringLiteral("16")), QStringLiteral("400nm"));
    EXPECT_TRUE(AuditLog().contains(QStringLiteral("设置保存成功")));
    EXPECT_TRUE(ProgramRunning());
}

// An install the user may not write: 设置 > 光源设置, D65 for set 1 and 确定,
// then 新建 (Ctrl+N) and a file loaded. The results are computed under D65,
// the illuminant chosen, though setup.ini could not take it.
TEST_F(FirstStartOnDesktop, AFolderTheUserMayNotWriteKeepsTheIlluminantChosenThroughNew)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(2)));
    StartDesktop();
    StartProgram({.withInstrument = false, .userWhoMayNotWrite = true});
    if (IsSkipped() || HasFatalFailure())
        return;
    PassTheReadOnlyMessage(QStringLiteral("illuminant-read-only-message"));
    if (HasFatalFailure())
        return;
    // The commands act once the window shows its result list.
    ASSERT_TRUE(WaitUntil([&] { return FindText(MainWindowPicture(), QStringLiteral("Total Tran"), ListFont()).has_value(); }))
        << "the result list is not shown";

    const auto dialog = OpenIlluminantDialog();
    ASSERT_TRUE(dialog) << "no illuminant dialog" << DescribeWindows();
    // The focus starts in set 1's illuminant list (left of the first "10"
    // from the top), whose last entry is D65.
    ASSERT_TRUE(desktop.Key(QStringLiteral("End")));
    QImage shot;
    EXPECT_TRUE(WaitUntil([&] {
        shot = desktop.Grab(desktop.ClientGeometry(dialog->id));
        const auto observer = FindText(shot, QStringLiteral("10"), ListFont());
        return observer
               && FindText(shot, QStringLiteral("D65"), ListFont(), QRect(0, observer->y() - 8, observer->x() - 10, 28));
    }, 10000)) << "set 1 does not show D65";
    KeepPicture(shot, QStringLiteral("folder-read-only-d65-chosen"));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(dialog->id)) << "the dialog stays" << DescribeWindows();

    ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("ctrl+n")));
    OpenArchive(archive);
    if (HasFatalFailure())
        return;
    QImage after;
    EXPECT_TRUE(WaitUntil([&] {
        after = MainWindowPicture();
        return FindText(after, QStringLiteral("D65/10°"), ListFont()).has_value();
    })) << "the results are not computed under D65" << DescribeWindows();
    KeepPicture(after, QStringLiteral("folder-read-only-d65-after-new"));
    EXPECT_FALSE(FindText(after, QStringLiteral("A/10°"), ListFont())) << "the results are computed under A";
    EXPECT_TRUE(ProgramRunning());
}

// The database opened in the first run is the one the dialog opens on
// the next time.
TEST_F(FirstStartOnDesktop, TheStandardDatabaseOpenedIsRemembered)
{
    const QString database = documentsPath() + QStringLiteral("/films.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb"), database));
    StartDesktop();
    StartProgram({.withInstrument = false});

    auto dialog = OpenDatabaseDialog();
    ASSERT_TRUE(dialog) << "no standard database dialog" << DescribeWindows();
    bool shown = false;
    const QImage first = DialogPicture(*dialog, QStringLiteral("打开标准"), &shown);
    ASSERT_TRUE(shown) << "the dialog shows no open button";
    const auto button = FindText(first, QStringLiteral("打开标准"), ListFont());
    ASSERT_TRUE(desktop.Click(desktop.ClientGeometry(dialog->id).topLeft() + *button + QPoint(20, 6)));
    const auto files = WaitForDialog({dialog->id});
    ASSERT_TRUE(files) << "no file dialog" << DescribeWindows();
    ASSERT_TRUE(desktop.Type(database));
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(files->id)) << "the file dialog stays";
    DialogPicture(*dialog, QStringLiteral("films.mdb"), &shown);
    ASSERT_TRUE(shown) << "the database is not shown as open";

    // Closed with the window's close button (Alt+F4 through the window
    // manager), then opened again. The window manager acts on the key once
    // the dialog has the focus back and the file dialog's list of
    // completions (which holds the keyboard) is gone.
    ASSERT_TRUE(WaitForFocus(dialog->id)) << "the dialog does not get the focus back" << DescribeWindows();
    ASSERT_TRUE(desktop.Key(QStringLiteral("alt+F4")));
    ASSERT_TRUE(WaitForClose(dialog->id)) << "the dialog stays" << DescribeWindows();
    dialog = OpenDatabaseDialog();
    ASSERT_TRUE(dialog) << "the dialog does not open again" << DescribeWindows();
    const QImage again = DialogPicture(*dialog, QStringLiteral("films.mdb"), &shown);
    KeepPicture(again, QStringLiteral("first-start-database-remembered"));
    EXPECT_TRUE(shown) << "the dialog asks for a database again";
    // The red request for a database is not there.
    EXPECT_EQ(CountPixels(again, qRgb(200, 0, 0)), 0);
    EXPECT_TRUE(QFileInfo(homePath() + QStringLiteral("/data")).isDir());
    EXPECT_TRUE(ProgramRunning());
}

// The illuminant dialog opens on the illuminant and observer every result
// is computed under; OK without a change changes no value.
TEST_F(FirstStartOnDesktop, TheIlluminantDialogOpensOnTheSetInEffect)
{
    const QString archive = documentsPath() + QStringLiteral("/film.cpx");
    ASSERT_TRUE(WriteFile(archive, ColourArchive(2)));
    StartDesktop();
    StartProgram({.withInstrument = false});
    OpenArchive(archive);
    if (HasFatalFailure())
        return;
    // The window once it shows what was loaded: the results listed under
    // A/10°, the trend plotting both samples (their names under its axis,
    // below its caption), and two pictures alike.
    const auto trendShowsTheSamples = [](const QImage& picture) {
        const auto caption = FindText(picture, QStringLiteral("DHaze:"), ListFont());
        if (!caption)
            return false;
        const QRect below(0, caption->y() + 10, picture.width(), picture.height() - caption->y() - 10);
        return FindText(picture, QStringLiteral("S1"), ListFont(), below).has_value()
               && FindText(picture, QStringLiteral("S2"), ListFont(), below).has_value();
    };
    QImage before, previous;
    ASSERT_TRUE(WaitUntil([&] {
        previous = std::exchange(before, MainWindowPicture());
        return before == previous && FindText(before, QStringLiteral("A/10°"), ListFont()).has_value()
               && trendShowsTheSamples(before);
    })) << "the results are not listed under A/10° with their trend";
    KeepPicture(before, QStringLiteral("first-start-illuminant-before"));

    const auto dialog = OpenIlluminantDialog();
    ASSERT_TRUE(dialog) << "no illuminant dialog" << DescribeWindows();
    bool shown = false;
    const QImage shot = DialogPicture(*dialog, QStringLiteral("10"), &shown);
    KeepPicture(shot, QStringLiteral("first-start-illuminant-dialog"));
    ASSERT_TRUE(shown) << "the dialog is not drawn";
    // Set 1's illuminant list: left of its observer list, the first "10"
    // from the top (those of sets 2 and 3 are greyed out).
    const auto observer = FindText(shot, QStringLiteral("10"), ListFont());
    const QRect list1(0, observer->y() - 8, observer->x() - 10, 28);
    EXPECT_TRUE(FindText(shot, QStringLiteral("A"), ListFont(), list1)) << "set 1 does not show A";
    EXPECT_FALSE(FindText(shot, QStringLiteral("C"), ListFont(), list1)) << "set 1 shows C";

    // OK (the default button): the list shows what it showed.
    ASSERT_TRUE(desktop.Key(QStringLiteral("Return")));
    ASSERT_TRUE(WaitForClose(dialog->id)) << "the dialog stays";
    QImage after;
    const bool same = WaitUntil([&] { return (after = MainWindowPicture()) == before; });
    KeepPicture(after, QStringLiteral("first-start-after-illuminant-ok"));
    EXPECT_TRUE(same) << "the results changed";
    EXPECT_FALSE(FindText(after, QStringLiteral("C/10°"), ListFont())) << "the results moved to C/10°";
}

} // namespace
} // namespace e2e
