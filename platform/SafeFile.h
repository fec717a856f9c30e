#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path through a temporary file in the same folder and a
// rename, so that a failure (a full disk, a folder in the way, no rights)
// leaves the old file whole. error gets the reason.
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);
