// The watcher of ports coming and going: with the system's device events it
// reads them as they come and looks at nothing in between; without them it
// lists one folder at its interval and asks for the port list (which walks
// the whole device tree) only when that listing changed.

#include "EventLoopWait.h"
#include "SerialPort.h"
#include "test_support.h"
#include "../scoped_env.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using Action = CDeviceEvents::Action;

// Device events written by the test to one end of a socket pair; the
// watcher reads the other. An event is one byte: a (added), r (removed),
// anything else another action.
class PairEvents final : public CDeviceEvents
{
public:
    PairEvents(int* takes, int* writeEnd) : m_takes(takes)
    {
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds);
        *writeEnd = m_fds[1];
    }
    ~PairEvents() override
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    int Descriptor() const override { return m_fds[0]; }
    std::vector<Action> Take() override
    {
        ++*m_takes;
        std::vector<Action> actions;
        char c;
        while (::read(m_fds[0], &c, 1) == 1)
            actions.push_back(c == 'a' ? Action::Added : c == 'r' ? Action::Removed : Action::Other);
        return actions;
    }

private:
    int* m_takes;
    int m_fds[2] = {-1, -1};
};

class PortWatcherTest : public ::testing::Test
{
protected:
    // The watcher chooses its way by ORVELA_PORT: not set here.
    ScopedEnvVar port{"ORVELA_PORT"};
    PortWatcherTest() { qunsetenv("ORVELA_PORT"); }
    // The events come through the application's event loop.
    static void SetUpTestSuite() { testsupport::EnsureApplication(); }
};

TEST_F(PortWatcherTest, DeviceEventsAreToldAsTheyComeAndNothingIsLookedAtBetweenThem)
{
    // What is told, in order: A arrived, R removed.
    struct Case {
        const char* name;
        QByteArray events;
        QString told;
    };
    const Case cases[] = {
        {"a port added", "a", QStringLiteral("A")},
        {"a port removed", "r", QStringLiteral("R")},
        {"a replug read at once", "ra", QStringLiteral("RA")},
        {"several ports added", "aaa", QStringLiteral("A")},
        {"another action of a tty", "c", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int takes = 0, writeEnd = -1, portLists = 0;
        CPortWatcher watcher;
        watcher.UseEvents(std::make_unique<PairEvents>(&takes, &writeEnd));
        watcher.UseListing(QStringLiteral("/nonexistent"), [&] {
            ++portLists;
            return QStringList();
        });
        QString told;
        QObject::connect(&watcher, &CPortWatcher::DeviceArrived, [&] { told += u'A'; });
        QObject::connect(&watcher, &CPortWatcher::DeviceRemoved, [&] { told += u'R'; });
        // An interval that would look often, were there any looking.
        watcher.Start(1);
        ASSERT_EQ(watcher.way(), CPortWatcher::Way::Events);
        ASSERT_EQ(::write(writeEnd, c.events.constData(), size_t(c.events.size())), c.events.size());
        ASSERT_TRUE(WaitUntil([&] { return takes > 0; }, 10000));
        EXPECT_EQ(told, c.told);
        // The events were read once, when they came; the port list was
        // never asked for.
        EXPECT_EQ(takes, 1);
        EXPECT_EQ(portLists, 0);
    }
}

TEST_F(PortWatcherTest, WithoutDeviceEventsOnlyAChangedListingAsksForThePortList)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto add = [&](const char* name) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    QStringList ports{QStringLiteral("/dev/ttyS0")};
    int portLists = 0;
    CPortWatcher watcher;
    watcher.UseListing(folder.path(), [&] {
        ++portLists;
        return ports;
    });
    QSignalSpy arrived(&watcher, &CPortWatcher::DeviceArrived);
    QSignalSpy removed(&watcher, &CPortWatcher::DeviceRemoved);
    // The test looks when it says (Poll), the interval never comes.
    watcher.Start(3600 * 1000);
    ASSERT_EQ(watcher.way(), CPortWatcher::Way::Listing);
    EXPECT_EQ(portLists, 1);

    // Nothing changed in the folder: the port list is not asked for.
    for (int i = 0; i < 5; ++i)
        watcher.Poll();
    EXPECT_EQ(portLists, 1);

    // A port came: one look at the port list tells it.
    add("ttyACM0");
    ports << QStringLiteral("/dev/ttyACM0");
    watcher.Poll();
    watcher.Poll();
    EXPECT_EQ(portLists, 2);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(removed.count(), 0);

    // It went.
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("ttyACM0"))));
    ports.removeLast();
    watcher.Poll();
    EXPECT_EQ(portLists, 3);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(removed.count(), 1);

    // The folder changed, the ports did not: nothing is told.
    add("console2");
    watcher.Poll();
    EXPECT_EQ(portLists, 4);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(removed.count(), 1);

    // After the link went down the ports seen are forgotten: a port back
    // under its name between two looks, the listing as it was, arrives at
    // the next look.
    ports << QStringLiteral("/dev/ttyACM0");
    watcher.Forget();
    watcher.Poll();
    EXPECT_EQ(portLists, 5);
    EXPECT_EQ(arrived.count(), 2);
    watcher.Poll();
    EXPECT_EQ(portLists, 5);
}

TEST_F(PortWatcherTest, APortPathIsLookedAtWhereverTheSystemTells)
{
    // The tests' pseudo-terminal: its path is looked at, whether or not the
    // system has device events.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("port"));
    port.Set(path);
    int takes = 0, writeEnd = -1;
    CPortWatcher watcher;
    watcher.UseEvents(std::make_unique<PairEvents>(&takes, &writeEnd));
    QSignalSpy arrived(&watcher, &CPortWatcher::DeviceArrived);
    QSignalSpy removed(&watcher, &CPortWatcher::DeviceRemoved);
    watcher.Start(3600 * 1000);
    ASSERT_EQ(watcher.way(), CPortWatcher::Way::PortPath);
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("tty1")), path));
    QFile(folder.filePath(QStringLiteral("tty1"))).open(QIODevice::WriteOnly);
    watcher.Poll();
    EXPECT_EQ(arrived.count(), 1);
    // Behind the same path, another file: the one before went, one came.
    ASSERT_TRUE(QFile::remove(path));
    QFile(folder.filePath(QStringLiteral("tty2"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("tty2")), path));
    watcher.Poll();
    EXPECT_EQ(arrived.count(), 2);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(takes, 0);
}

} // namespace
