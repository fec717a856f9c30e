#pragma once
// A folder laid out by a test for another user to read (the user nobody, as
// whom a test run by root runs the program). Tests lay out program folders
// with links into the build, and the build may lie where that user may not
// enter (a checkout in root's home, mode 700): the folder that user is given
// holds copies, readable by all, as an install of another user does.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace anotheruser {

constexpr uid_t kNobody = 65534;

// The file or folder at from copied to to (a folder with all it holds, links
// followed), readable by all.
inline bool CopyReadable(const QString& from, const QString& to)
{
    const QFileInfo source(from);
    if (!source.isDir())
        return QFile::copy(from, to) && ::chmod(QFile::encodeName(to).constData(), 0644) == 0;
    if (!QDir().mkpath(to) || ::chmod(QFile::encodeName(to).constData(), 0755) != 0)
        return false;
    const QDir dir(from);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!CopyReadable(dir.filePath(name), to + u'/' + name))
            return false;
    return true;
}

// Every link below folder replaced by a copy of what it leads to, and the
// folder with all it holds readable by all.
inline bool MakeReadableByAll(const QString& folder)
{
    const QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = entry.filePath();
        if (entry.isSymLink()) {
            const QString target = entry.canonicalFilePath();
            if (target.isEmpty() || !QFile::remove(path) || !CopyReadable(target, path))
                return false;
        } else if (entry.isDir()) {
            if (!MakeReadableByAll(path))
                return false;
        } else {
            struct stat st{};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0
                || ::chmod(QFile::encodeName(path).constData(), (st.st_mode & 07777) | S_IROTH) != 0)
                return false;
        }
    }
    struct stat st{};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0
           && ::chmod(QFile::encodeName(folder).constData(), (st.st_mode & 07777) | S_IROTH | S_IXOTH) == 0;
}

// Why the effective user (another user a test has taken) cannot open each
// of paths for reading (a folder: enter and list it); empty when it can.
inline QString WhyUnreadable(const QStringList& paths)
{
    for (const QString& path : paths) {
        const int mode = QFileInfo(path).isDir() ? R_OK | X_OK : R_OK;
        if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) != 0)
            return QStringLiteral("the user nobody cannot read %1 (a temporary folder under a folder it may "
                                  "not enter?)")
                .arg(path);
    }
    return {};
}

// While it lives, root's process is the user nobody for the file system:
// the effective user and group are nobody's, with no other groups. Root's
// ids and groups come back at its end (the saved ids allow it). Taken() is
// false when the ids could not be taken (then nothing changed for good).
class EffectivelyNobody
{
public:
    EffectivelyNobody()
    {
        m_groups.resize(size_t(std::max(0, ::getgroups(0, nullptr))));
        if (::getgroups(int(m_groups.size()), m_groups.data()) < 0)
            m_groups.clear();
        m_taken = ::setgroups(0, nullptr) == 0 && ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~EffectivelyNobody()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(m_groups.size(), m_groups.data()) != 0)
            std::abort();   // the rest of the run would not be root's
    }
    EffectivelyNobody(const EffectivelyNobody&) = delete;
    EffectivelyNobody& operator=(const EffectivelyNobody&) = delete;

    bool Taken() const { return m_taken; }

private:
    std::vector<gid_t> m_groups;
    bool m_taken = false;
};

// Why the user nobody cannot read each of paths, looked at from root's
// process; empty when it can.
inline QString WhyNobodyCannotRead(const QStringList& paths)
{
    const EffectivelyNobody nobody;
    return nobody.Taken() ? WhyUnreadable(paths) : QStringLiteral("cannot take the user nobody");
}

} // namespace anotheruser
