#pragma once
// A new standard on its way to the instrument's memory (BB 06): a 256-byte
// record in five 52-byte blocks, each sent when the instrument has taken the
// one before. The instrument answers a block taken, a name it holds already
// or a memory that is full; a block it does not answer within the
// acknowledgement's wait ends the transfer. Nothing is sent on a link that
// is down: the transfer then ends at once. A link lost or opened leaves no
// transfer waiting.
//
// The transfer keeps no timer: it reads the time from its clock and asks it
// for a wake-up call when the acknowledgement's wait is due (LinkClock.h).

#include "LinkClock.h"
#include "LinkProtocol.h"

#include <cstddef>
#include <cstdint>

class CNewStandardTransfer
{
public:
    struct Timings {
        int ackMs = 5000;   // an unacknowledged block ends the transfer
    };

    // What the transfer asks of the link it belongs to, and tells it.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual bool LineIsUp() const = 0;
        virtual void WriteFrame(const CommandFrame& frame) = 0;
        // The record is stored whole.
        virtual void Stored() = 0;
        // 1 a standard of that name exists, 2 the memory is full.
        virtual void Refused(int reason) = 0;
        // A block not acknowledged within the wait.
        virtual void NotAcknowledged() = 0;
    };

    CNewStandardTransfer(Owner& owner, LinkClock& clock, const Timings& timings);
    CNewStandardTransfer(const CNewStandardTransfer&) = delete;
    CNewStandardTransfer& operator=(const CNewStandardTransfer&) = delete;

    void SetClock(LinkClock& clock) { m_ack.SetClock(clock); }

    enum class Sent { Sent, LinkDown };
    // Sends a record (up to 256 bytes, the rest zero): block 0 now, the
    // others as the instrument takes each. LinkDown: nothing is written and
    // nothing waits (the owner tells the user). A transfer already on its
    // way is replaced.
    Sent Send(const uint8_t* record, size_t size);
    // The instrument's answer (BB 06).
    void OnAcknowledgement(const uint8_t* b);
    // The link was lost or opened: a transfer that waits ends without a
    // word; true when one waited.
    bool Abort();
    // The acknowledgement's wait is over (the clock's call).
    void Wake();

    // The block sent last and not yet acknowledged; -1: no transfer.
    int PendingBlock() const { return m_nPending; }

private:
    void sendBlock(int block);
    void end();

    Owner& m_owner;
    const Timings& m_timings;
    LinkAlarm m_ack;
    // The record (256 bytes) and the four zero bytes of the fifth block.
    uint8_t m_record[5 * wire::kPayloadSize] = {};
    int m_nPending = -1;
};
