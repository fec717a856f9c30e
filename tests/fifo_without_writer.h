#pragma once
// A fifo that no program writes to. Opening it to read waits for a writer:
// a thread of the test stands in as one, so that a reader that opens it
// gets a byte and the end of the file instead of waiting for ever, and the
// test can tell that it was opened. It serves one open.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

class FifoWithoutWriter
{
public:
    explicit FifoWithoutWriter(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0644) == 0;
        if (!m_made)
            return;
        m_writer = std::thread([this] {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            const int fd = ::open(m_path.constData(), O_WRONLY);   // until a reader opens it
            if (fd < 0)
                return;
            if (!m_releasing)
                m_openedByReader = true;
            [[maybe_unused]] const ssize_t n = ::write(fd, "x", 1);
            ::close(fd);
        });
    }
    ~FifoWithoutWriter() { Release(); }
    FifoWithoutWriter(const FifoWithoutWriter&) = delete;
    FifoWithoutWriter& operator=(const FifoWithoutWriter&) = delete;

    bool Made() const { return m_made; }
    // Whether a reader other than the test opened it so far.
    bool OpenedByReader() const { return m_openedByReader; }
    // Whether it is still a fifo (not replaced by a file).
    bool StillAFifo() const
    {
        struct stat st {};
        return ::lstat(m_path.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    // Lets the writer go: the test opens it to read.
    void Release()
    {
        if (!m_writer.joinable())
            return;
        m_releasing = true;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_releasing{false};
    std::atomic<bool> m_openedByReader{false};
    std::thread m_writer;
};
