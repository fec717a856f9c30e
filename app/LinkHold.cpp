#include "LinkHold.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcHold, "orvela.hold")

bool isPressOutcome(CLinkHold::Kind kind)
{
    return kind != CLinkHold::Kind::Other;
}
} // namespace

CLinkHold::CLinkHold(QObject* context, std::function<void()> giveUp)
    : m_context(context), m_giveUp(std::move(giveUp))
{
}

bool CLinkHold::mayRun(Kind kind) const
{
    return m_holders == 0 && (m_pressHolders == 0 || !isPressOutcome(kind));
}

bool CLinkHold::anyKeptMayRun() const
{
    return std::any_of(m_kept.cbegin(), m_kept.cend(), [this](const Piece& p) { return mayRun(p.kind); });
}

void CLinkHold::Deliver(Kind kind, std::function<void()> what)
{
    // Nothing of its kind is held, and nothing that may run waits ahead of
    // it (press outcomes the memory read's list keeps do not hold the rest).
    if (mayRun(kind) && !anyKeptMayRun()) {
        what();
        return;
    }
    m_kept.push_back({kind, std::move(what)});
}

void CLinkHold::Begin(Keeps keeps)
{
    if (keeps == Keeps::Everything)
        ++m_holders;
    else
        ++m_pressHolders;
}

void CLinkHold::End(Keeps keeps)
{
    int& count = keeps == Keeps::Everything ? m_holders : m_pressHolders;
    if (count == 0)
        return;
    --count;
    if (anyKeptMayRun())
        postRunNext();
}

void CLinkHold::DocumentToBeWritten()
{
    const auto last = std::find_if(m_kept.rbegin(), m_kept.rend(),
                                   [](const Piece& p) { return isPressOutcome(p.kind); });
    if (last == m_kept.rend())
        return;
    qCInfo(lcHold) << "outcome of a press kept run before the document is written";
    // Taken off first: what the pieces deliver meanwhile goes behind the rest.
    std::deque<Piece> now(m_kept.begin(), last.base());
    m_kept.erase(m_kept.begin(), last.base());
    for (Piece& piece : now)
        piece.what();
}

bool CLinkHold::KeepsReading() const
{
    return std::any_of(m_kept.cbegin(), m_kept.cend(), [](const Piece& p) { return p.kind == Kind::Reading; });
}

void CLinkHold::DocumentReplaced()
{
    if (m_giveUp)
        m_giveUp();
    dropPressOutcomes();
}

void CLinkHold::dropPressOutcomes()
{
    const auto before = m_kept.size();
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [](const Piece& p) { return isPressOutcome(p.kind); }),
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
    const auto next = std::find_if(m_kept.begin(), m_kept.end(), [this](const Piece& p) { return mayRun(p.kind); });
    if (next == m_kept.end())
        return;
    Piece piece = std::move(*next);
    m_kept.erase(next);
    // The rest follows from the event loop, also when this piece opens a
    // window of its own and runs its loop.
    if (anyKeptMayRun())
        postRunNext();
    piece.what();
}
