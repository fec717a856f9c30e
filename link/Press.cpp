/*
 * Ends a press at most once: each end method returns false after an end, and otherwise stores its
 * result before ending.
 */
#include "Press.h"

bool CPress::Came(const Reading& reading)
{
    if (IsFinished())
        return false;
    m_reading = reading;
    return end(End::Came);
}

bool CPress::CameClarity(float clarity)
{
    if (IsFinished())
        return false;
    m_fClarity = clarity;
    return end(End::Came);
}

bool CPress::Failed(unsigned textId, bool linkLost)
{
    if (IsFinished())
        return false;
    m_nFailureText = textId;
    m_bLinkLost = linkLost;
    return end(End::Failed);
}

bool CPress::GiveUp()
{
    return !IsFinished() && end(End::GivenUp);
}

bool CPress::end(End end)
{
    // m_end is set before the signal, so a handler sees the end and a second end fails.
    m_end = end;
    emit finished();
    return true;
}
