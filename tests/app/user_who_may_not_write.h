#pragma once
// A test that runs as a user who may not write the program folder (an
// install owned by another user).

#include "AppPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace frametest {

// While it lives, the test runs as a user who may not write folder. As root,
// who may write anywhere, it takes the user and group of nobody for the file
// system (the effective ids; the saved ones give root back at the end): the
// folder stays root's, readable by all, and the user's own folders, with all
// they hold, are given to nobody. As anyone else the folder is made
// read-only. Active() is false, with why, when neither holds.
class UserWhoMayNotWrite
{
public:
    static constexpr uid_t kNobody = 65534;

    UserWhoMayNotWrite(const QString& folder, const QStringList& ownFolders) : m_folder(folder)
    {
        if (geteuid() == 0) {
            m_groups.resize(size_t(std::max(0, getgroups(0, nullptr))));
            if (getgroups(int(m_groups.size()), m_groups.data()) < 0)
                m_groups.clear();
            bool ok = ::chmod(QFile::encodeName(folder).constData(), 0755) == 0;
            for (const QString& own : ownFolders) {
                ok = ok && giveToNobody(own);
                QDirIterator below(own, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDirIterator::Subdirectories);
                while (ok && below.hasNext())
                    ok = giveToNobody(below.next());
            }
            ok = ok && setgroups(0, nullptr) == 0 && setegid(kNobody) == 0 && seteuid(kNobody) == 0;
            m_root = true;
            if (!ok)
                why = QStringLiteral("cannot take the user nobody");
        } else {
            ::chmod(QFile::encodeName(folder).constData(), 0555);
        }
        if (why.isEmpty() && FolderIsWritable(folder))
            why = QStringLiteral("this user may write a read-only folder; the test cannot change user");
    }
    ~UserWhoMayNotWrite()
    {
        if (m_root) {
            if (seteuid(0) != 0 || setegid(0) != 0
                || setgroups(m_groups.size(), m_groups.data()) != 0)
                std::abort();   // the rest of the run would not be root's
        } else {
            ::chmod(QFile::encodeName(m_folder).constData(), 0700);
        }
    }
    UserWhoMayNotWrite(const UserWhoMayNotWrite&) = delete;
    UserWhoMayNotWrite& operator=(const UserWhoMayNotWrite&) = delete;

    bool Active() const { return why.isEmpty(); }
    QString why;

private:
    static bool giveToNobody(const QString& path)
    {
        return ::lchown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
    }

    QString m_folder;
    bool m_root = false;
    std::vector<gid_t> m_groups;
};

} // namespace frametest
