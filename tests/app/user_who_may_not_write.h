#pragma once
// A test that runs as a user who may not write the program folder (an
// install owned by another user).

#include "AppPaths.h"
#include "../folder_for_another_user.h"

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace frametest {

// While it lives, the test runs as a user who may not write folder. As root,
// who may write anywhere, it takes the user and group of nobody for the file
// system (the effective ids; the saved ones give root back at the end): the
// folder stays root's, its links into the build replaced by copies and all
// of it readable by all (folder_for_another_user.h), and the user's own
// folders, with all they hold, are given to nobody. As anyone else the
// folder is made read-only. Active() is false, with why, when neither holds.
class UserWhoMayNotWrite
{
public:
    static constexpr uid_t kNobody = anotheruser::kNobody;

    UserWhoMayNotWrite(const QString& folder, const QStringList& ownFolders) : m_folder(folder)
    {
        if (geteuid() == 0) {
            if (!anotheruser::MakeReadableByAll(folder)
                || ::chmod(QFile::encodeName(folder).constData(), 0755) != 0)
                why = QStringLiteral("cannot lay out %1 for the user nobody").arg(folder);
            bool ok = true;
            for (const QString& own : ownFolders) {
                ok = ok && giveToNobody(own);
                QDirIterator below(own, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDirIterator::Subdirectories);
                while (ok && below.hasNext())
                    ok = giveToNobody(below.next());
            }
            m_nobody.emplace();
            if (!ok || !m_nobody->Taken())
                why = QStringLiteral("cannot take the user nobody");
            if (why.isEmpty())
                why = anotheruser::WhyUnreadable(QStringList{folder} + ownFolders);
        } else {
            ::chmod(QFile::encodeName(folder).constData(), 0555);
        }
        if (why.isEmpty() && FolderIsWritable(folder))
            why = QStringLiteral("this user may write a read-only folder; the test cannot change user");
    }
    ~UserWhoMayNotWrite()
    {
        if (!m_nobody)
            ::chmod(QFile::encodeName(m_folder).constData(), 0700);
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
    std::optional<anotheruser::EffectivelyNobody> m_nobody;   // as root
};

} // namespace frametest
