/*
 * Checks where the program finds its folders: next to the executable by default, under ORVELA_HOME
 * when set, or at a folder set through ScopedProgramFolder; the log folder lies under the
 * documents folder.
 */
#include "AppPaths.h"
#include "../scoped_env.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Resolves symlinks and relative parts, so two spellings of one folder compare equal.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

TEST(AppPaths, ProgramFolder)
{
    // The tests run from the build's bin folder, beside the program.
    EXPECT_EQ(canonical(AppFolder()), canonical(ORVELA_BINARY_DIR));
    EXPECT_TRUE(AppFolder().endsWith('/'));
    EXPECT_EQ(ResourcesFolder(), AppFolder() + "resources/");

    QTemporaryDir home;
    qputenv("ORVELA_HOME", home.path().toLocal8Bit());
    EXPECT_EQ(AppFolder(), home.path() + "/");
    EXPECT_EQ(DataFolder(), home.path() + "/data/");
    // A backslash in the argument comes back as "/".
    EXPECT_EQ(AppFilePath("resources\\Chinese_TW_dll.dll"),
              home.path() + "/resources/Chinese_TW_dll.dll");
    // DataFolder only names the folder; EnsureDataFolder creates it.
    EXPECT_FALSE(QFileInfo::exists(DataFolder()));
    EXPECT_TRUE(EnsureDataFolder());
    EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
    // Unset so later tests see the default folder again.
    qunsetenv("ORVELA_HOME");

    QTemporaryDir other;
    ScopedProgramFolder programFolder(other.path());
    EXPECT_EQ(AppFolder(), other.path() + "/");
    // An empty folder goes back to the executable's folder.
    programFolder.Set(QString());  // empty: the executable's folder
    EXPECT_EQ(canonical(AppFolder()), canonical(ORVELA_BINARY_DIR));
}

TEST(AppPaths, LogFolderIsInTheDocuments)
{
    QTemporaryDir docs;
    ScopedDocumentsFolder documents(docs.path());
    EXPECT_EQ(LogFolder(), docs.path() + "/Lumetra/SoftwareData/");
    documents.Set(QString());  // empty: the user's documents
    EXPECT_TRUE(LogFolder().endsWith("/Lumetra/SoftwareData/"));
    EXPECT_TRUE(QDir::isAbsolutePath(LogFolder()));
}
