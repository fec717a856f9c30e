// The menus and the toolbar are brought up to date after what the program
// handled, once per interval at most, and nothing is set to run while
// nothing happens (an idle program has no wake-up of theirs).

#include "IdleCommandUpdate.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until done() holds (bounded by a guard timer, which
// is itself an event).
bool RunUntil(const std::function<bool()>& done)
{
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(20000);
    while (!done() && guard.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

TEST(IdleCommandUpdate, OneUpdateFollowsWhatHappenedAndNothingWaitsWhileNothingHappens)
{
    testsupport::EnsureApplication();
    QObject target;
    int updates = 0;
    CIdleCommandUpdate idle(
        [&] {
            ++updates;
            // What the update itself sends asks for no update of its own.
            QEvent own(QEvent::User);
            QCoreApplication::sendEvent(&target, &own);
        },
        5);
    idle.Start();
    ASSERT_TRUE(RunUntil([&] { return updates == 1; }));
    // Every event the update caused has been handled: nothing is due.
    QCoreApplication::processEvents();
    EXPECT_FALSE(idle.IsDue()) << "an update is due with nothing happening";

    // Something happens: one update follows, however many events it took.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_TRUE(idle.IsDue());
    ASSERT_TRUE(RunUntil([&] { return !idle.IsDue(); }));
    EXPECT_EQ(updates, 2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(idle.IsDue());

    // Stopped, it asks for nothing more.
    idle.Stop();
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_FALSE(idle.IsDue());
    EXPECT_EQ(updates, 2);
}

} // namespace
