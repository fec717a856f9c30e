#pragma once
// The menus and the toolbar follow the program's state as the framework keeps
// them: brought up to date once the program has handled what happened, at
// most once an interval, and not at all while nothing happens, so that an
// idle program wakes for nothing of theirs.

#include <QObject>
#include <QTimer>

#include <functional>

class CIdleCommandUpdate final : public QObject
{
public:
    CIdleCommandUpdate(std::function<void()> update, int intervalMs, QObject* parent = nullptr);
    // From now on (until Stop) every event the application handles asks for
    // an update, which runs at the end of the interval it starts.
    void Start();
    void Stop();
    // An update is due.
    bool IsDue() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_update;
    QTimer m_timer;
    bool m_bStarted = false;
    // What the update itself sends asks for no update of its own.
    bool m_bUpdating = false;
};
