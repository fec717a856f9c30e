/*
 * A single-shot timer runs the update callback. An application-wide event filter, installed by
 * Start and removed by Stop, restarts that timer on any event when no update is pending. Updates
 * therefore run at most once per interval and only after some activity.
 */
#include "IdleCommandUpdate.h"

#include <QCoreApplication>

CIdleCommandUpdate::CIdleCommandUpdate(std::function<void()> update, int intervalMs, QObject* parent)
    : QObject(parent), m_update(std::move(update))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The flag spans the callback so that events it produces schedule no further update.
        m_bUpdating = true;
        m_update();
        m_bUpdating = false;
    });
}

void CIdleCommandUpdate::Start()
{
    // A repeated Start does not install the filter a second time.
    if (m_bStarted)
        return;
    m_bStarted = true;
    QCoreApplication::instance()->installEventFilter(this);
    // The first update is scheduled at once, even if no event arrives.
    m_timer.start();
}

void CIdleCommandUpdate::Stop()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    QCoreApplication::instance()->removeEventFilter(this);
    m_timer.stop();
}

bool CIdleCommandUpdate::eventFilter(QObject* watched, QEvent* event)
{
    // An update already due covers this event (its own time-out too).
    if (!m_bUpdating && !m_timer.isActive())
        m_timer.start();
    // The filter only watches: events always pass on to the base handling.
    return QObject::eventFilter(watched, event);
}
