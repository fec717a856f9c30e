#include "LinkHold.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcHold, "orvela.hold")
}

CLinkHold::CLinkHold(QObject* context, std::function<void()> giveUp)
    : m_context(context), m_giveUp(std::move(giveUp))
{
}

void CLinkHold::Deliver(Kind kind, std::function<void()> what)
{
    if (!IsHolding()) {
        what();
        return;
    }
    if (kind == Kind::Press && m_holders > 0 && m_givenUp) {
        qCInfo(lcHold) << "outcome of a press given up with its document dropped";
        return;
    }
    m_kept.push_back({kind, std::move(what)});
}

void CLinkHold::Begin()
{
    if (m_holders++ == 0)
        m_givenUp = false;
}

void CLinkHold::End()
{
    if (m_holders == 0)
        return;
    if (--m_holders > 0)
        return;
    m_givenUp = false;
    if (!m_kept.empty())
        postRunNext();
}

void CLinkHold::DocumentReplaced()
{
    if (m_holders == 0) {
        if (m_giveUp)
            m_giveUp();
        return;
    }
    if (!m_givenUp) {
        m_givenUp = true;
        if (m_giveUp)
            m_giveUp();
    }
    dropPressOutcomes();
}

void CLinkHold::dropPressOutcomes()
{
    const auto before = m_kept.size();
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [](const Piece& p) { return p.kind == Kind::Press; }),
                 m_kept.end());
    if (m_kept.size() != before)
        qCInfo(lcHold) << "outcome of a press given up with its document dropped";
}

void CLinkHold::postRunNext()
{
    if (m_posted || !m_context)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(m_context.data(), [this] { runNext(); }, Qt::QueuedConnection);
}

void CLinkHold::runNext()
{
    m_posted = false;
    if (m_holders > 0 || m_kept.empty())
        return;
    Piece next = std::move(m_kept.front());
    m_kept.pop_front();
    // The rest follows from the event loop, also when this piece opens a
    // window of its own and runs its loop.
    if (!m_kept.empty())
        postRunNext();
    next.what();
}
