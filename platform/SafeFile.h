#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path through a temporary file in the same folder and a
// rename, so that a failure (a full disk, a folder in the way, no rights)
// leaves the old file whole. error gets the reason.
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Reads a whole regular file (not a folder or a device): false when it
// cannot be opened or read to its end.
bool ReadWholeFile(const QString& path, QByteArray* bytes);

// A write beyond the process's file-size limit (ulimit -f) fails with EFBIG
// instead of ending the process with SIGXFSZ: a save that grows too large is
// then reported like any other failed write. Called once at start-up.
void IgnoreFileSizeSignal();
