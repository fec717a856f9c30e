/*
 * Builds the program's folders from the executable's location, or from ORVELA_HOME and
 * ORVELA_DOCUMENTS, passing every result through withSlash so callers can append relative names
 * directly.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString withSlash(const QString& folder)
{
    // A relative folder resolves against the current directory, and cleanPath drops ".." and
    // doubled slashes. Example: "a/../b" from /opt gives /opt/b/.
    QString f = QDir::cleanPath(QDir(folder).absolutePath());
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // No application object yet (early start-up, tests): ask the kernel.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.canonicalFilePath();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

} // namespace

QString AppFolder()
{
    const QString home = qEnvironmentVariable("ORVELA_HOME");
    if (!home.isEmpty())
        return withSlash(home);
    // Computed once and cached, while ORVELA_HOME is checked first on every call.
    static const QString exeFolder = withSlash(executableFolder());
    return exeFolder;
}

QString ResourcesFolder() { return AppFolder() + QStringLiteral("resources/"); }

QString DataFolder() { return AppFolder() + QStringLiteral("data/"); }

bool EnsureDataFolder()
{
    const QString folder = DataFolder();
    // isDir confirms that a folder, and not some other file, is there afterwards.
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

QString DocumentsFolder()
{
    const QString env = qEnvironmentVariable("ORVELA_DOCUMENTS");
    if (!env.isEmpty())
        return withSlash(env);
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    return withSlash(docs);
}

QString LogFolder() { return DocumentsFolder() + QStringLiteral("Lumetra/SoftwareData/"); }

bool FolderIsWritable(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    // QTemporaryFile removes the probe when it goes out of scope; the random suffix avoids
    // clashing with existing files.
    return probe.open();
}

QString AppFilePath(const QString& relative)
{
    QString rel = relative;
    rel.replace(u'\\', u'/');
    // Leading slashes are dropped so the path stays below the program folder: "\\data\\x" becomes
    // AppFolder() + "data/x".
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    return AppFolder() + rel;
}
