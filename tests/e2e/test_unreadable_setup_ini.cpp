// A setup.ini that is there but cannot be read (here a folder of that name)
// reads as the default in resources/: the result list shows the default
// value columns, and nothing is said.

#include "e2e_fixture.h"

#include <QDir>
#include <QFileInfo>

namespace e2e {
namespace {

class UnreadableSetupIniOnDesktop : public DesktopTest
{
};

TEST_F(UnreadableSetupIniOnDesktop, AFolderInPlaceOfSetupIniGivesTheDefaultColumns)
{
    ASSERT_TRUE(QDir().mkpath(homePath() + QStringLiteral("/setup.ini")));
    StartDesktop();
    StartProgram({.withInstrument = false});
    if (HasFatalFailure())
        return;
    // The first window is the main window: no message before it.
    EXPECT_TRUE(mainWindow.title.startsWith(QStringLiteral("Orvela"))) << DescribeWindows();
    EXPECT_TRUE(WaitForTexts(mainWindow.id, {QStringLiteral("DE*ab"), QStringLiteral("Total Tran")},
                             QStringLiteral("setup-ini-folder-columns")))
        << "the result list shows no value columns";
    EXPECT_TRUE(Dialogs().empty()) << "a message" << DescribeWindows();
    EXPECT_TRUE(QFileInfo(homePath() + QStringLiteral("/setup.ini")).isDir());
}

} // namespace
} // namespace e2e
