#include "MemoryRead.h"

#include "LinkLog.h"

#include <cstring>

namespace {

constexpr int kStopBlock = 0xFFFFFF;
// What the dialog's Esc sets: the next request is the stop request.
constexpr int kBlocksWhenStopped = 2000000;
// 100 slots of 51,456 bytes. The blocks 0 to 98,952 hold all but the last 44
// bytes; block 98,953 holds those 44 and padding.
constexpr int kMemoryImageBytes = 100 * 51456;
constexpr int kPaddedBlock = CMemoryRead::kLastMemoryBlock + 1;

} // namespace

CMemoryRead::CMemoryRead(Owner& owner, LinkClock& clock, const Timings& timings)
    : m_owner(owner), m_timings(timings), m_watchdog(clock)
{
}

void CMemoryRead::request()
{
    const int block = m_bAwaitingLastBlock                   ? kPaddedBlock
                      : m_nBlocksReceived > kLastMemoryBlock ? kStopBlock
                                                             : m_nBytesReceived / kMemoryBlockSize;
    m_owner.WriteFrame(
        wire::BuildFrame(wire::kFamilyBB, 0x03, uint8_t(block >> 16), uint8_t(block >> 8), uint8_t(block)));
    m_owner.Flush();
}

void CMemoryRead::Clear()
{
    m_nBlocksReceived = 0;
    m_nBytesReceived = 0;
    m_nTransferStalls = 0;
    m_nLastBytesSeen = 0;
    m_bDoneTold = false;
    m_bAwaitingLastBlock = false;
    m_image.assign(size_t(kMemoryBufferSize), 0);
}

void CMemoryRead::Start()
{
    if (m_owner.LineTaken()) {
        if (!m_bWaiting) {
            qCInfo(lcMemory) << "memory read waits for the line";
            m_bWaiting = true;
            m_owner.Waits(true);
        }
        m_owner.FreeLine();
        return;
    }
    begin();
}

void CMemoryRead::LineMayBeFree()
{
    if (!m_bWaiting)
        return;
    if (m_owner.LineTaken()) {
        m_owner.FreeLine();
        return;
    }
    qCInfo(lcMemory) << "the line is free: the memory read starts";
    m_bWaiting = false;
    begin();
    m_owner.Waits(false);
}

void CMemoryRead::LineNotFreed()
{
    if (!m_bWaiting)
        return;
    qCWarning(lcMemory) << "memory read given up: the line was not freed";
    m_bWaiting = false;
    m_owner.Waits(false);
    m_owner.Stalled();
}

void CMemoryRead::begin()
{
    m_bRunning = true;
    m_lastBlockAt = -1;
    request();
    // The watchdog runs from the first request: a lost block 0 is asked
    // for again like any other.
    m_watchdog.After(m_timings.watchdogMs);
}

void CMemoryRead::Stop()
{
    if (m_bWaiting) {
        // Nothing was asked: nothing to stop.
        qCInfo(lcMemory) << "memory read stopped while it waited for the line";
        m_bWaiting = false;
        m_owner.Waits(false);
        return;
    }
    if (!m_bRunning)
        return;
    m_bRunning = false;
    m_bAwaitingLastBlock = false;
    m_watchdog.Stop();
    m_nBlocksReceived = kBlocksWhenStopped;
    request();
}

bool CMemoryRead::Abort()
{
    const bool running = m_bRunning || m_bWaiting;
    m_bRunning = false;
    m_bWaiting = false;
    m_bAwaitingLastBlock = false;
    m_watchdog.Stop();
    if (running)
        qCWarning(lcMemory) << "memory read ended by the loss of the link at block"
                            << m_nBytesReceived / kMemoryBlockSize;
    return running;
}

void CMemoryRead::finish()
{
    m_watchdog.Stop();
    m_bRunning = false;
    m_bAwaitingLastBlock = false;
    request();   // the stop request
    if (!m_bDoneTold) {
        m_bDoneTold = true;
        m_owner.Done();
    }
}

void CMemoryRead::OnBrokenBlock()
{
    // A block not stored: the awaited one is asked for again at once.
    if (m_bRunning)
        request();
}

void CMemoryRead::OnBlock(const uint8_t* b)
{
    const int n = b[2] << 16 | b[3] << 8 | b[4];
    if (m_bAwaitingLastBlock && m_bRunning && n > kLastMemoryBlock) {
        // The padded block: its first 44 bytes end the image. Any other
        // answer is the instrument refusing it: the read ends with what it has.
        if (n == kPaddedBlock) {
            const size_t at = size_t(kPaddedBlock) * kMemoryBlockSize;
            std::memcpy(m_image.data() + at, b + wire::kPayloadOffset, size_t(kMemoryImageBytes) - at);
            ++m_nBlocksReceived;
            m_nBytesReceived += kMemoryImageBytes - int(at);
        } else {
            qCInfo(lcMemory) << "padded block refused:" << n;
        }
        finish();
        return;
    }
    if (n == kStopBlock)
        return;
    if (n > kLastMemoryBlock) {
        qCInfo(lcMemory) << "memory block" << n << "out of range ignored";
        return;
    }
    if (m_image.size() < size_t(kMemoryBufferSize))
        return;  // no read was ever started
    std::memcpy(m_image.data() + size_t(n) * kMemoryBlockSize, b + wire::kPayloadOffset, size_t(kMemoryBlockSize));
    // Only the awaited block moves the read on; a repeated or stray one is
    // stored where it belongs and asks for nothing.
    if (!m_bRunning || n != m_nBytesReceived / kMemoryBlockSize)
        return;
    ++m_nBlocksReceived;
    m_nBytesReceived += kMemoryBlockSize;
    m_lastBlockAt = now();
    if (m_nBlocksReceived > kLastMemoryBlock) {
        // Every whole block is in: the padded one follows, watched by one
        // full watchdog interval.
        m_bAwaitingLastBlock = true;
        m_watchdog.After(m_timings.watchdogMs);
        request();
        return;
    }
    // The watchdog counts from this block: instead of being set again for
    // every block, it looks at the time of the last one when it is due.
    if (!m_watchdog.IsSet())
        m_watchdog.After(m_timings.watchdogMs);
    // The bar moves in tens of blocks.
    if (m_nBlocksReceived % 10 == 0)
        m_owner.Progress(m_nBlocksReceived / 10);
    request();
}

void CMemoryRead::Wake()
{
    m_watchdog.Rang();
    if (!m_bRunning)
        return;
    // Not yet the full interval after the last block: wait for the rest.
    if (m_lastBlockAt >= 0) {
        const int64_t since = now() - m_lastBlockAt;
        if (since < m_timings.watchdogMs) {
            m_watchdog.At(m_lastBlockAt + m_timings.watchdogMs);
            return;
        }
    }
    if (m_bAwaitingLastBlock) {
        qCInfo(lcMemory) << "padded block not answered: the read ends without it";
        finish();
        return;
    }
    if (m_nLastBytesSeen == m_nBytesReceived)
        ++m_nTransferStalls;
    if (m_nTransferStalls > 4) {
        qCWarning(lcMemory) << "memory read stalled at block" << m_nBytesReceived / kMemoryBlockSize;
        m_bRunning = false;
        m_owner.Stalled();
        return;
    }
    request();
    m_nLastBytesSeen = m_nBytesReceived;
    m_watchdog.After(m_timings.watchdogMs);
}
