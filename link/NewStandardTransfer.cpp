/*
 * Sends a record to the instrument block by block and sends the next block only when the
 * acknowledgement carrying the pending block's number arrives. m_nPending holds the block awaiting
 * an answer (-1 when there is none), and m_ack times the wait for it. end clears both, and every
 * path that finishes the transfer calls it before telling the owner.
 */
#include "NewStandardTransfer.h"

#include "LinkLog.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kLastBlock = 4;
}

CNewStandardTransfer::CNewStandardTransfer(Owner& owner, LinkClock& clock, const Timings& timings)
    : m_owner(owner), m_timings(timings), m_ack(clock)
{
}

CNewStandardTransfer::Sent CNewStandardTransfer::Send(const uint8_t* record, size_t size)
{
    // Ending first clears any earlier transfer, even when the link is down and nothing is sent.
    end();
    if (!m_owner.LineIsUp()) {
        qCInfo(lcLink) << "link down: new standard not sent";
        return Sent::LinkDown;
    }
    std::fill(std::begin(m_record), std::end(m_record), uint8_t(0));
    // At most sizeof m_record bytes are copied, and a shorter record leaves the rest zero.
    std::memcpy(m_record, record, std::min(size, sizeof m_record));
    sendBlock(0);
    return Sent::Sent;
}

void CNewStandardTransfer::sendBlock(int block)
{
    // The block number goes in byte 4, and its payload starts at 52 times that number.
    m_owner.WriteFrame(wire::BuildFrame(wire::kFamilyBB, 0x06, 0, 0, uint8_t(block), 0,
                                        m_record + wire::kPayloadSize * block, wire::kPayloadSize));
    m_nPending = block;
    m_ack.After(m_timings.ackMs);
}

void CNewStandardTransfer::end()
{
    m_nPending = -1;
    m_ack.Stop();
}

bool CNewStandardTransfer::Abort()
{
    const bool waiting = m_nPending >= 0;
    end();
    return waiting;
}

void CNewStandardTransfer::Wake()
{
    m_ack.Rang();
    if (m_nPending < 0)
        return;
    qCWarning(lcLink) << "new standard: block" << m_nPending << "not acknowledged";
    end();
    m_owner.NotAcknowledged();
}

void CNewStandardTransfer::OnAcknowledgement(const uint8_t* b)
{
    // Only the block sent last is answered; anything else (a late reply
    // after the time-out, noise) starts nothing.
    if (m_nPending < 0 || b[2] != 0) {
        qCInfo(lcLink) << "new standard: unexpected acknowledgement ignored";
        return;
    }
    // Byte 3 is the status: 0 means taken, 1 and 2 mean refused; any other value is ignored and
    // the wait keeps running.
    switch (b[3]) {
    case 0: {
        const int block = b[4];
        if (block != m_nPending) {
            qCInfo(lcLink) << "new standard: acknowledgement of block" << block << "while" << m_nPending
                           << "is outstanding";
            return;
        }
        if (block < kLastBlock) {
            sendBlock(block + 1);
            return;
        }
        end();
        m_owner.Stored();
        break;
    }
    case 1:
    case 2:
        end();
        m_owner.Refused(b[3]);
        break;
    default:
        break;
    }
}
