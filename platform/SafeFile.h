#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class QFile;
class QSaveFile;

// A file written piece by piece through a temporary file in the same folder,
// renamed over path by Commit: until then, and after any failure, the old
// file stays whole. Destroyed without a Commit, the temporary file goes.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the file cannot be made (a folder in the way, no rights).
    bool Open();
    // Appends bytes; false once a write has failed (later writes do nothing).
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Puts the file in place; false, leaving the old file, after any failure.
    bool Commit();
    // Why it failed.
    QString Error() const { return m_error; }

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
    bool m_failed = false;
};

// Writes bytes to path through a temporary file in the same folder and a
// rename, so that a failure (a full disk, a folder in the way, no rights)
// leaves the old file whole. error gets the reason.
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Opens file (its name set) in mode when its name is that of a regular
// file: a folder, a fifo or a device is not opened (opening a fifo waits
// for a writer). False when it is none or cannot be opened.
bool OpenRegularFile(QFile& file, QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Reads a whole regular file (OpenRegularFile): false when there is none,
// it cannot be opened or read to its end, or it holds more than maxSize
// bytes (when maxSize is not negative).
bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize = -1);

// A write beyond the process's file-size limit (ulimit -f) fails with EFBIG
// instead of ending the process with SIGXFSZ: a save that grows too large is
// then reported like any other failed write. Called once at start-up.
void IgnoreFileSizeSignal();
