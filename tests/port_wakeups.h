#pragma once
// How often the instrument's port woke the program: the activations of the
// socket notifiers of every port opened below the link's CSerialPort (input
// waiting, the line hung up, output possible) while the watch lives. A
// device that hung up under an open port keeps it readable with nothing to
// read: a program that does not close it wakes for it over and over, as
// often as the machine lets it (thousands of times a second); one that
// closes it at the first failure wakes once or twice. The count does not
// depend on the machine's speed, where the processor time does
// (bench/bench_link_away.cpp has that figure).

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class PortWakeups : public QObject
{
public:
    // port: the link's port object (CInstrumentLink::Port()).
    explicit PortWakeups(const QObject* port) : m_port(port)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PortWakeups() override { QCoreApplication::instance()->removeEventFilter(this); }
    PortWakeups(const PortWakeups&) = delete;
    PortWakeups& operator=(const PortWakeups&) = delete;

    // What a hang-up costs a program that closes the port at once: the
    // read notification of the hang-up, and one the port may have had
    // queued beside it.
    static constexpr int kOfAHangUp = 2;

    int Count() const { return m_count; }
    void Reset() { m_count = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::SockAct) {
            for (const QObject* o = watched; o; o = o->parent())
                if (o == m_port) {
                    ++m_count;
                    break;
                }
        }
        return false;
    }

private:
    const QObject* m_port;
    int m_count = 0;
};
