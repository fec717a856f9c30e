#pragma once
// The process's resident memory, for benchmarks that report the peak of a
// step: reset the peak, note the resident size, run the step, read the peak.

#include <QByteArray>
#include <QFile>

// Resident memory of the process in kB: "VmRSS:" now, or "VmHWM:", the peak
// since the last reset; -1 when it cannot be read.
inline long ResidentKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resets the peak (VmHWM) to the resident size now; false where the kernel
// does not allow it.
inline bool ResetResidentPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
