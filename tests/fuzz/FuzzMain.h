#pragma once
// Shared by the fuzz harnesses: the input as a QByteArray, a scratch file for
// the readers that take a path, a Qt application object for those that need
// one, and the seed inputs. With ORVELA_FUZZ_SEEDS=<folder> a harness writes
// its seeds (made by the program's own writers) there and exits.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A file of this process in the temporary folder, removed at exit.
inline QString ScratchPath(const QString& name)
{
    static std::vector<QString> paths;
    if (paths.empty())
        std::atexit([] {
            for (const QString& p : paths) {
                QFile::remove(p);
                QFile::remove(p + QStringLiteral("-wal"));   // SQLite's side files
                QFile::remove(p + QStringLiteral("-shm"));
            }
        });
    paths.push_back(QDir::tempPath() + QStringLiteral("/orvela-fuzz-%1-").arg(getpid()) + name);
    return paths.back();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "orvela-fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

inline void WriteSeedsIfAsked(const std::vector<QByteArray>& seeds)
{
    const QString folder = qEnvironmentVariable("ORVELA_FUZZ_SEEDS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    for (size_t i = 0; i < seeds.size(); ++i)
        WriteFile(folder + QStringLiteral("/seed-%1").arg(i), seeds[i]);
    std::exit(0);
}

// A broken promise of a reader: stops the run as a crash would.
inline void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace fuzz
