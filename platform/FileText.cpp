/*
 * Holds a whole file's bytes in a private anonymous mapping whose size is rounded up to 2 MiB
 * pieces and advised for huge pages. Read and Assign both go through allocate, which first unmaps
 * any earlier buffer. Release then hands back whole pieces from the front as a reader moves on,
 * and m_released records how far that has gone.
 */
#include "FileText.h"

#include "SafeFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// The unit of rounding, 2 MiB: a size of 1 byte maps 2 MiB, and a size of 3 MiB maps 4 MiB.
constexpr size_t kLargePage = size_t(2) << 20;

} // namespace

FileText::~FileText()
{
    free();
}

void FileText::free()
{
    if (m_data)
        munmap(m_data, m_room);
    m_data = nullptr;
    m_room = 0;
    m_size = 0;
    m_released = 0;
}

void FileText::allocate(qsizetype size)
{
    free();
    // A size of 0 still maps one piece, so Data() is not null after a read of an empty file.
    const size_t room = (size_t(std::max<qsizetype>(size, 1)) + kLargePage - 1) / kLargePage * kLargePage;
    void* p = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // Only a hint to the kernel; its result is not checked.
    madvise(p, room, MADV_HUGEPAGE);
    m_data = static_cast<char*>(p);
    m_room = room;
    m_size = size;
}

bool FileText::Read(const QString& path)
{
    QFile file(path);
    if (!OpenRegularFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    allocate(qsizetype(file.size()));
    qsizetype got = 0;
    while (got < m_size) {
        const qint64 n = file.read(m_data + got, m_size - got);
        if (n <= 0)
            return false;
        got += qsizetype(n);
    }
    // A file that grew while it was read is not read whole.
    char extra;
    return file.read(&extra, 1) == 0;
}

void FileText::Assign(const QByteArray& bytes)
{
    allocate(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(m_data, bytes.constData(), size_t(bytes.size()));
}

void FileText::Release(qsizetype offset)
{
    // Rounds down to a whole piece and stays within the mapping: an offset of 5 MiB releases up to
    // 4 MiB, and pages given back read as zeros afterwards.
    const size_t end = std::min(size_t(std::max<qsizetype>(offset, 0)), m_room) / kLargePage * kLargePage;
    // Release only moves forward; an offset at or behind what is already released does nothing.
    if (end <= m_released)
        return;
    madvise(m_data + m_released, end - m_released, MADV_DONTNEED);
    m_released = end;
}
