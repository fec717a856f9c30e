#pragma once
// The serial port of the instrument: the six operations the link uses (open,
// line parameters, receive notification, read, write, close) over
// QSerialPort, the discovery of the instrument's port and a watcher that
// notices ports coming and going (by the system's device events where it has
// them).
//
// The instrument is the USB device 0483:5740 (serial number 00000000050C
// preferred when several are present). The environment variable ORVELA_PORT
// names a port path instead (a pseudo-terminal in tests); that path, or the
// file a symbolic link there points to, is then the instrument's port.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSerialPort;
class QSocketNotifier;

constexpr quint16 kInstrumentVendorId = 0x0483;
constexpr quint16 kInstrumentProductId = 0x5740;
constexpr char kInstrumentSerial[] = "00000000050C";

// One serial port as the system lists it.
struct PortCandidate {
    QString location;
    bool hasIds = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber;
};
// The instrument's port among these: a 0483:5740 device, the one with the
// instrument's serial number first; empty when there is none (other USB
// serial devices are never taken for it).
QString ChooseInstrumentPort(const QList<PortCandidate>& ports);

// Where the instrument's port is. It remembers the port it saw last, so
// that the instrument stays known after it was unplugged; the link keeps one.
class CInstrumentPortFinder
{
public:
    // The instrument is known: its port path goes to *pPort. With
    // ORVELA_PORT that path; else the port of a present 0483:5740 device, or
    // the one last seen. 0 when no instrument was ever seen.
    int FindUsbInstrumentPort(QString* pPort);
    // The instrument's port exists now: the port of a present 0483:5740
    // device goes to *pPort (with ORVELA_PORT: the path exists). 1 when
    // present.
    int CheckInstrumentPort(QString* pPort);

private:
    QString m_strLastSeen;
};
// What identifies the ports present now (names, and the file the ORVELA_PORT
// path leads to); two different lists mean a port came or went.
QStringList CurrentPortList();

class CSerialPort : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReadCapacity = 512;

    explicit CSerialPort(QObject* parent = nullptr);
    ~CSerialPort() override;

    // 0 when the port opened; any other value is a failure.
    int Open(const QString& path);
    // 115200 baud, 8 data bits, no parity, one stop bit, no flow control.
    void SetLineParameters();
    // From now on DataWaiting is emitted when input is waiting.
    void InstallReceiveNotification();
    // Copies up to capacity waiting bytes; the count, 0 or below when
    // nothing was read.
    int Read(uint8_t* buffer, int capacity);
    // Writes count bytes; the number written, -1 on failure.
    int Write(const uint8_t* bytes, int count);
    // Hands what was written to the device now; false when it cannot.
    bool Flush();
    void Close();
    bool IsOpen() const;
    QString Path() const { return m_path; }

signals:
    void DataWaiting();
    // The device went away under an open port: it hung up, or a read or a
    // write failed. The receiver closes the port.
    void DeviceLost();

private:
    QSerialPort* m_port = nullptr;
    QString m_path;
    bool m_bNotify = false;
};

// One source of the system's device events: a descriptor that becomes
// readable when events wait, and the events read off it.
class CDeviceEvents
{
public:
    enum class Action { Added, Removed, Other };
    virtual ~CDeviceEvents() = default;
    virtual int Descriptor() const = 0;
    // The events waiting, in order; none when nothing waits.
    virtual std::vector<Action> Take() = 0;
    // The device manager's (udev's) events for serial devices (ttys); null
    // where no device manager runs (a container without one), whose
    // subscribers would never hear of anything.
    static std::unique_ptr<CDeviceEvents> Udev();
};

// Tells when a port came or went, in place of the system's device
// notifications. Where the device manager runs, its events tell, and the
// watcher does nothing between two of them. Where none runs, one folder is
// listed at an interval (the kernel's ttys, /sys/class/tty, else /dev), and
// the port list, which walks the system's device tree, is asked for only
// when that listing changed. A port path named by ORVELA_PORT is looked at
// at the interval: whether it is there, and the file it leads to.
class CPortWatcher : public QObject
{
    Q_OBJECT
public:
    enum class Way { None, Events, Listing, PortPath };

    explicit CPortWatcher(QObject* parent = nullptr);
    ~CPortWatcher() override;
    // Starts watching the way the system allows; intervalMs for the ways
    // that look at an interval.
    void Start(int intervalMs);
    // One look: the events waiting, or the listing (and, when it changed,
    // the port list) compared with the one seen last (what the interval
    // runs).
    void Poll();
    // Forgets the ports seen: every port present at the next look counts as
    // arrived (after the link went down, so that a port back under the same
    // name between two looks is not missed).
    void Forget();
    Way way() const { return m_way; }

    // In place of what the system offers (before Start; tests): these events,
    // or this folder's listing with this port list.
    void UseEvents(std::unique_ptr<CDeviceEvents> events);
    void UseListing(const QString& folder, std::function<QStringList()> ports);

signals:
    void DeviceArrived();
    void DeviceRemoved();

private:
    void compare(const QStringList& now);
    QStringList listing() const;

    Way m_way = Way::None;
    QTimer m_timer;
    std::unique_ptr<CDeviceEvents> m_events;
    QSocketNotifier* m_pNotifier = nullptr;
    QString m_folder;
    std::function<QStringList()> m_ports;
    QStringList m_last;
    // The folder's names at the last look; none (not listed yet, or
    // forgotten): the next look asks for the port list whatever the names.
    std::optional<QStringList> m_lastListing;
};
