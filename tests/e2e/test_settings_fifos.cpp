// A fifo in place of a settings file (setup.ini, Language.ini, a
// print-settings file under data/) is a settings file that cannot be read:
// the program starts with its defaults and says nothing of it. Nothing
// writes to the fifos, so a program that opened one would wait in the open
// for ever: the start's own wait for the main window bounds the test.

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

} // namespace
} // namespace e2e
