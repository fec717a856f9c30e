#pragma once
// The read of the instrument's memory (BB 03): one 52-byte block at a time,
// each asked for when the one before came, into an image of the memory.
// Each reply is stored at the block number it carries; only the awaited
// block moves the read on, so that a late reply and the watchdog's repeated
// request never count a block twice. After the last whole block the padded
// one (the memory's last 44 bytes) is asked for; an error or no answer
// within one watchdog interval ends the read with what it has. A watchdog
// asks for the awaited block again when none came for an interval; after
// five such stalls the read fails. The user may stop the read: the stop
// request goes out and nothing waits.
//
// The instrument answers in order: a block asked while the line is taken (a
// reading or a clarity on its way, a handshake on its way, the reply to a
// reading given up still owed) would be answered only after that, and the
// watchdog would count the wait as stalls. So a read started then waits,
// asking nothing and with no watchdog, until the line is free, and starts
// from there; stopped meanwhile, it ends with nothing asked. When the line
// cannot be freed (the instrument answers nothing that would tell that a
// reply owed came), the read fails as a stalled one does.
//
// The read keeps no timer: it reads the time from its clock and asks it for
// a wake-up call when the watchdog is due (LinkClock.h).

#include "LinkClock.h"
#include "LinkProtocol.h"

#include <cstdint>
#include <vector>

class CMemoryRead
{
public:
    static constexpr int kMemoryBufferSize = 8388608;
    static constexpr int kLastMemoryBlock = 98952;
    static constexpr int kMemoryBlockSize = 52;

    struct Timings {
        int watchdogMs = 500;   // a block not come within it is asked for again
    };

    // What the read asks of the link it belongs to, and tells it.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void WriteFrame(const CommandFrame& frame) = 0;
        // The request leaves at once: the read is paced by its round trip.
        virtual void Flush() = 0;
        // The bar moved (in tens of blocks).
        virtual void Progress(int position) = 0;
        // The image is complete (once per read).
        virtual void Done() = 0;
        // Five stalls: the read ended without the image.
        virtual void Stalled() = 0;
        // The line is taken by something the instrument answers first.
        virtual bool LineTaken() const = 0;
        // The read waits for the line: what of it only waits to be told
        // that it is over (a reply owed) is asked to end.
        virtual void FreeLine() = 0;
        // The read waits for the line (true), or waits no more (false: it
        // started, or it was stopped).
        virtual void Waits(bool waits) = 0;
    };

    CMemoryRead(Owner& owner, LinkClock& clock, const Timings& timings);
    CMemoryRead(const CMemoryRead&) = delete;
    CMemoryRead& operator=(const CMemoryRead&) = delete;

    void SetClock(LinkClock& clock) { m_watchdog.SetClock(clock); }

    // Every read starts afresh: counters, stalls and the image.
    void Clear();
    // Asks for block 0 and starts the watchdog; while the line is taken, the
    // read waits for it instead.
    void Start();
    // The line may be free now: a read that waits for it starts.
    void LineMayBeFree();
    // The line could not be freed: a read that waits for it fails as a
    // stalled one.
    void LineNotFreed();
    // Ends a running read: the stop request goes out, nothing waits. A read
    // that waits for the line ends with nothing asked.
    void Stop();
    // The link was lost: a running or waiting read ends without a word; true
    // when one ran or waited.
    bool Abort();
    // A block (BB 03), and a block that failed its check (asked again).
    void OnBlock(const uint8_t* b);
    void OnBrokenBlock();
    // The watchdog's interval is over (the clock's call).
    void Wake();

    // It runs, or waits for the line to start.
    bool IsRunning() const { return m_bRunning || m_bWaiting; }
    bool IsWaiting() const { return m_bWaiting; }
    // The image (empty until a read is started) and the read's counters (the
    // counters are a seam for tests: the program reads only the image).
    const std::vector<uint8_t>& Image() const { return m_image; }
    int BlocksReceived() const { return m_nBlocksReceived; }
    int BytesReceived() const { return m_nBytesReceived; }
    int Stalls() const { return m_nTransferStalls; }

private:
    // The read begins: block 0 asked, the watchdog running from it.
    void begin();
    void request();
    void finish();
    int64_t now() const { return m_watchdog.Now(); }

    Owner& m_owner;
    const Timings& m_timings;
    LinkAlarm m_watchdog;
    std::vector<uint8_t> m_image;
    int m_nBlocksReceived = 0;
    int m_nBytesReceived = 0;
    int m_nTransferStalls = 0;
    int m_nLastBytesSeen = 0;
    bool m_bRunning = false;
    // Started, and waiting for the line before it asks anything.
    bool m_bWaiting = false;
    bool m_bDoneTold = false;
    // The padded block after the last whole one is asked for.
    bool m_bAwaitingLastBlock = false;
    // When the last block of the read came (-1: none yet).
    int64_t m_lastBlockAt = -1;
};
