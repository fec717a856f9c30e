#pragma once
// Helpers shared by the test fixtures of this folder.

#include "../scoped_env.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

// Qt Sql loads its driver through the application object, and the window
// tests need one: one is made for the whole test program when none exists.
inline void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes beyond this many bytes fail (as on a full disk), also for root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Runs the event loop until the processes the program started (the Help
// command's opener) have ended and are gone, however long they take (one
// that never ends is the test run's time-out).
inline void WaitForStartedProcesses()
{
    while (!qApp->findChildren<QProcess*>().isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// While it lives, the desktop's opener the Help command starts (xdg-open,
// found on PATH) is a script first on PATH that notes the path it is given
// and ends well.
class StubDesktopOpener
{
public:
    StubDesktopOpener()
    {
        const QString script = m_bin.path() + QStringLiteral("/xdg-open");
        m_valid = m_bin.isValid()
                  && WriteAll(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + QFile::encodeName(record())
                                          + "\"\n")
                  && QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = QFile::decodeName(qgetenv("PATH"));
        m_path.Set(path.isEmpty() ? m_bin.path() : m_bin.path() + u':' + path);
    }
    StubDesktopOpener(const StubDesktopOpener&) = delete;
    StubDesktopOpener& operator=(const StubDesktopOpener&) = delete;

    bool IsValid() const { return m_valid; }
    // The folder of the script (a test that changes user gives it away).
    QString Folder() const { return m_bin.path(); }

    // The paths given to the opener so far, once every opener has ended.
    QStringList Opened() const
    {
        WaitForStartedProcesses();
        return QFile::decodeName(ReadAll(record())).split(u'\n', Qt::SkipEmptyParts);
    }
    // Forgets the paths given so far.
    void Clear() const
    {
        Opened();
        QFile::remove(record());
    }

private:
    QString record() const { return m_bin.path() + QStringLiteral("/given"); }

    QTemporaryDir m_bin;
    ScopedEnvVar m_path{"PATH"};
    bool m_valid = false;
};

} // namespace testsupport
