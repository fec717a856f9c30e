#pragma once
// A whole file in memory of its own, for the readers of big files: mapped
// anonymously and in large pages where the system offers them, so that a
// file of many megabytes costs few page faults, and given back a piece at a
// time as a reader goes through it.

#include <QByteArray>
#include <QString>

#include <cstddef>

class FileText
{
public:
    FileText() = default;
    ~FileText();
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    // Reads the whole file; false when it is no file or cannot be read to
    // its end. Throws std::bad_alloc when there is no room for it.
    bool Read(const QString& path);
    // Holds a copy of bytes (same as reading a file of them).
    void Assign(const QByteArray& bytes);

    char* Data() { return m_data; }
    qsizetype Size() const { return m_size; }
    // The bytes as a QByteArray that does not copy them (valid while this
    // object lives).
    QByteArray View() const { return QByteArray::fromRawData(m_data, m_size); }
    // Gives back the memory of the bytes before offset, which are read no
    // more.
    void Release(qsizetype offset);

private:
    void allocate(qsizetype size);
    void free();

    char* m_data = nullptr;
    size_t m_room = 0;
    qsizetype m_size = 0;
    size_t m_released = 0;
};
