#pragma once
// The bytes this process has read so far, through read() and its kin from
// any file, pipe or socket (rchar of /proc/self/io); -1 when the system does
// not say. The difference over a call tells whether the call read a file,
// whatever the machine's speed.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

inline qint64 BytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) {
            bool ok = false;
            const qint64 n = line.mid(6).trimmed().toLongLong(&ok);
            return ok ? n : -1;
        }
    return -1;
}
