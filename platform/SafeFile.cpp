#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>

ReplacingFile::ReplacingFile(const QString& path) : m_path(path) {}

ReplacingFile::~ReplacingFile()
{
    if (m_file)
        m_file->cancelWriting();
}

bool ReplacingFile::Open()
{
    if (QFileInfo(m_path).isDir()) {
        m_error = QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(m_path));
        m_failed = true;
        return false;
    }
    m_file = std::make_unique<QSaveFile>(m_path);
    // Unbuffered, so that a short write (a full disk) shows in the count
    // here: a buffered write is flushed by commit(), which takes a short
    // flush for success and would put a cut file in place of the old one.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = m_file->errorString();
        m_failed = true;
        return false;
    }
    return true;
}

bool ReplacingFile::Write(const char* data, qint64 size)
{
    if (m_failed || !m_file)
        return m_failed = true, false;
    // A short write is continued: the write that then fails names the
    // reason (a full disk, the file-size limit).
    qint64 written = 0;
    while (written < size) {
        const qint64 n = m_file->write(data + written, size - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != size) {
        m_error = m_file->error() != QFileDevice::NoError
                      ? m_file->errorString()
                      : QStringLiteral("%1 could not be written in full (disk full?)")
                            .arg(QDir::toNativeSeparators(m_path));
        m_failed = true;
    }
    return !m_failed;
}

bool ReplacingFile::Commit()
{
    if (m_failed || !m_file)
        return false;
    if (!m_file->commit()) {
        m_error = m_file->errorString();
        m_failed = true;
        m_file.reset();
        return false;
    }
    m_file.reset();
    return true;
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    ReplacingFile file(path);
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (!ok && error)
        *error = file.Error();
    return ok;
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool OpenRegularFile(QFile& file, QIODevice::OpenMode mode)
{
    return QFileInfo(file.fileName()).isFile() && file.open(mode);
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize)
{
    QFile file(path);
    if (!OpenRegularFile(file))
        return false;
    if (maxSize < 0) {
        *bytes = file.readAll();
        return file.error() == QFileDevice::NoError;
    }
    if (file.size() > maxSize)
        return false;
    // What is there, no buffer of the bound's size; more than the bound: the
    // file grew meanwhile.
    *bytes = file.readAll();
    if (bytes->size() > maxSize || file.error() != QFileDevice::NoError) {
        bytes->clear();
        return false;
    }
    return true;
}
