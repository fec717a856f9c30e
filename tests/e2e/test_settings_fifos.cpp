// A fifo in place of a settings file (setup.ini, Language.ini, a
// print-settings file under data/, what a dialog remembers there) is a
// settings file that cannot be read: the program starts, and the dialog
// opens, with its defaults and says nothing of it. Nothing writes to the
// fifos, so a program that opened one would wait in the open for ever: the
// start's own wait for the main window, and the wait for each dialog, bound
// the test.

#include "e2e_fixture.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace e2e {
namespace {

class SettingsFifosOnDesktop : public DesktopTest
{
protected:
    // Fifos at these paths of the program folder, then the program started
    // in language; its status bar shows notConnected, in the language of the
    // run, and no message comes.
    void StartWithFifos(const QStringList& names, int language, const QString& notConnected)
    {
        ASSERT_TRUE(QDir().mkpath(homePath() + QStringLiteral("/data")));
        for (const QString& name : names)
            ASSERT_EQ(::mkfifo(QFile::encodeName(homePath() + u'/' + name).constData(), 0644), 0) << qPrintable(name);
        StartDesktop();
        StartProgram({.language = language, .withInstrument = false});
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(mainWindow.title.startsWith(QStringLiteral("Orvela"))) << DescribeWindows();
        EXPECT_TRUE(WaitForTexts(mainWindow.id, {notConnected}, QStringLiteral("settings-fifos-%1").arg(language)))
            << DescribeWindows();
        EXPECT_TRUE(Dialogs().empty()) << "a message" << DescribeWindows();
        for (const QString& name : names) {
            struct stat st {};
            EXPECT_TRUE(::lstat(QFile::encodeName(homePath() + u'/' + name).constData(), &st) == 0
                        && S_ISFIFO(st.st_mode))
                << qPrintable(name) << " is no longer a fifo";
        }
    }
};

// Language.ini a fifo: the language is the default, Simplified Chinese,
// whose print settings are the Chinese file.
TEST_F(SettingsFifosOnDesktop, FifosInPlaceOfSetupIniLanguageIniAndTheChinesePrintSettings)
{
    StartWithFifos({QStringLiteral("setup.ini"), QStringLiteral("Language.ini"),
                    QStringLiteral("data/chineseprintsettings.def")},
                   0, QStringLiteral("未连接"));
}

// English from the installed Language.ini: its print settings are the
// English file.
TEST_F(SettingsFifosOnDesktop, FifosInPlaceOfSetupIniAndTheEnglishPrintSettings)
{
    StartWithFifos({QStringLiteral("setup.ini"), QStringLiteral("data/englishprintsettings.def")}, 2,
                   QStringLiteral("Not connected"));
}

// What the tolerance dialog, 手动输入标样 and 标准库 remember: each opens from
// its menu and closes with Escape, writing its file in place of the fifo.
TEST_F(SettingsFifosOnDesktop, FifosInPlaceOfWhatTheDialogsRemember)
{
    StartWithFifos({QStringLiteral("data/newnormdlg.def"), QStringLiteral("data/entertargetdlg.def"),
                    QStringLiteral("data/standarddatabaseinitializeparameter.def")},
                   0, QStringLiteral("未连接"));
    if (HasFatalFailure())
        return;
    const struct
    {
        const char* what;
        QStringList keys;
        QString title;
    } dialogs[] = {
        // Settings (Alt+S) opens on its first item.
        {"tolerance", {QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("Return")},
         QStringLiteral("容差设置")},
        {"manual entry",
         {QStringLiteral("alt+s"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Down"), QStringLiteral("Return")},
         QStringLiteral("输入标样")},
        {"standard database", {QStringLiteral("alt+d"), QStringLiteral("Return")}, QStringLiteral("标准数据库")},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
        ASSERT_TRUE(desktop.Key(d.keys));
        const auto dialog = WaitForDialog();
        ASSERT_TRUE(dialog) << "no dialog" << DescribeWindows();
        EXPECT_EQ(dialog->title, d.title) << DescribeWindows();
        ASSERT_TRUE(desktop.Key(QStringLiteral("Escape")));
        ASSERT_TRUE(WaitForClose(dialog->id)) << DescribeWindows();
    }
    EXPECT_TRUE(WaitForMainWindowFocus()) << DescribeWindows();
    EXPECT_TRUE(Dialogs().empty()) << "a message" << DescribeWindows();
}

} // namespace
} // namespace e2e
