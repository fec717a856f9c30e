/*
 * Finds the instrument's serial port, drives it through QSerialPort and watches ports come and go.
 * Discovery turns the system's port list into PortCandidate values and lets ChooseInstrumentPort
 * pick one. A path named by ORVELA_PORT overrides this in the finder, in CurrentPortList and in
 * the watcher's choice of way. CSerialPort turns QSerialPort signals into DataWaiting, which is
 * emitted only after InstallReceiveNotification, and into DeviceLost. CPortWatcher picks one way
 * at Start: udev events read when their socket becomes readable, or a timer that compares a folder
 * listing or port list with the one seen last. Removal is reported before arrival.
 */
#include "SerialPort.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>
#include <QSocketNotifier>

#include <libudev.h>

namespace {

// Empty when ORVELA_PORT is unset or set to an empty value, and every caller treats empty as no
// override.
QString overridePath()
{
    return qEnvironmentVariable("ORVELA_PORT");
}

// The present 0483:5740 port, the one with the known serial number first.
QString presentInstrumentPort()
{
    QList<PortCandidate> ports;
    // Every listed port goes in, including those without USB ids; the filtering is left to
    // ChooseInstrumentPort.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortCandidate c;
        c.location = info.systemLocation();
        // Both ids must be reported. A port with only one of them is never matched, even though
        // the missing id keeps its default of 0.
        c.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        c.vendorId = info.vendorIdentifier();
        c.productId = info.productIdentifier();
        c.serialNumber = info.serialNumber();
        ports << c;
    }
    return ChooseInstrumentPort(ports);
}

} // namespace

// Scans once in list order. A case-insensitive match on kInstrumentSerial returns at once;
// otherwise the first device with the right ids is kept. Example: A (right ids, other serial) then
// B (right ids, kInstrumentSerial) gives B. Without B it gives A. With no matching ids it gives an
// empty string.
QString ChooseInstrumentPort(const QList<PortCandidate>& ports)
{
    QString first;
    for (const PortCandidate& p : ports) {
        if (!p.hasIds || p.vendorId != kInstrumentVendorId || p.productId != kInstrumentProductId)
            continue;
        if (p.serialNumber.compare(QLatin1String(kInstrumentSerial), Qt::CaseInsensitive) == 0)
            return p.location;
        // Only the first id match is kept as the fallback; later matches without the serial are
        // passed over.
        if (first.isEmpty())
            first = p.location;
    }
    return first;
}

// Returns 1 whenever some port is known, even if that device is gone now. On 0, *pPort is left
// untouched. With ORVELA_PORT the path is handed out without checking that it exists.
int CInstrumentPortFinder::FindUsbInstrumentPort(QString* pPort)
{
    const QString path = overridePath();
    if (!path.isEmpty()) {
        *pPort = path;
        return 1;
    }
    const QString present = presentInstrumentPort();
    // Only a found port overwrites the memory, so an unplugged instrument keeps its last path.
    if (!present.isEmpty())
        m_strLastSeen = present;
    if (m_strLastSeen.isEmpty())
        return 0;
    *pPort = m_strLastSeen;
    return 1;
}

// Unlike FindUsbInstrumentPort, this answers only for what exists now. With the override it writes
// the path even when returning 0. Without the override, a 0 result leaves both *pPort and
// m_strLastSeen as they were.
int CInstrumentPortFinder::CheckInstrumentPort(QString* pPort)
{
    const QString path = overridePath();
    if (!path.isEmpty()) {
        *pPort = path;
        // A symbolic link counts only when the file it leads to exists.
        return QFileInfo::exists(path) ? 1 : 0;
    }
    const QString present = presentInstrumentPort();
    if (present.isEmpty())
        return 0;
    m_strLastSeen = present;
    *pPort = present;
    return 1;
}

// With the override the list has at most one entry: the path and its canonical target joined by "
// -> ". A link re-pointed at another file therefore changes the list, and a missing path gives an
// empty list. Otherwise the list holds every port's location, sorted so that enumeration order
// never makes two lists differ.
QStringList CurrentPortList()
{
    QStringList list;
    const QString path = overridePath();
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.exists())
            list << path + QLatin1String(" -> ") + info.canonicalFilePath();
        return list;
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        list << info.systemLocation();
    list.sort();
    return list;
}

// --- CSerialPort ----------------------------------------------------------------

CSerialPort::CSerialPort(QObject* parent) : QObject(parent) {}

CSerialPort::~CSerialPort()
{
    Close();
}

int CSerialPort::Open(const QString& path)
{
    // A port already open is closed first, so the object holds at most one QSerialPort.
    Close();
    m_port = new QSerialPort(this);
    m_port->setPortName(path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        delete m_port;
        m_port = nullptr;
        // On failure the new port is deleted at once and m_path stays empty. Line parameters are
        // not set here; SetLineParameters must follow a successful Open.
        return -1;
    }
    m_path = path;
    // readyRead is forwarded only while m_bNotify is set. Close clears the flag, so a reopened
    // port stays silent until InstallReceiveNotification is called again.
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        if (m_bNotify)
            emit DataWaiting();
    });
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A device that hung up (pulled, even if plugged in again at once on
        // another tty) keeps its port readable with nothing to read: the
        // read comes back empty and Qt reports a read error, over and over
        // while the port stays open. That, and any other failed read or
        // write, is the device gone.
        switch (error) {
        case QSerialPort::ResourceError:
        case QSerialPort::PermissionError:
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
            emit DeviceLost();
            break;
        // Other errors, such as timeouts, do not count as the device being lost.
        default:
            break;
        }
    });
    return 0;
}

void CSerialPort::SetLineParameters()
{
    // Does nothing without an open port, so calling it before Open has no effect.
    if (!m_port)
        return;
    m_port->setBaudRate(QSerialPort::Baud115200);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
}

void CSerialPort::InstallReceiveNotification()
{
    m_bNotify = true;
}

int CSerialPort::Read(uint8_t* buffer, int capacity)
{
    // Returns 0 without a port or without room; otherwise the count from QSerialPort::read,
    // bounded by capacity.
    if (!m_port || capacity <= 0)
        return 0;
    return int(m_port->read(reinterpret_cast<char*>(buffer), capacity));
}

int CSerialPort::Write(const uint8_t* bytes, int count)
{
    if (!m_port)
        return -1;
    // QSerialPort buffers the bytes; they go out from the event loop or on Flush.
    return int(m_port->write(reinterpret_cast<const char*>(bytes), count));
}

bool CSerialPort::Flush()
{
    return m_port && m_port->isOpen() && m_port->flush();
}

void CSerialPort::Close()
{
    // Can run with no port at all: then only the flag and the path are reset.
    m_bNotify = false;
    if (m_port) {
        // Disconnecting before close keeps the close itself from emitting DataWaiting or
        // DeviceLost to this object.
        m_port->disconnect(this);
        m_port->close();
        // deleteLater rather than delete, because Close may run inside a handler of this port's
        // own errorOccurred signal: DeviceLost's receiver closes the port.
        m_port->deleteLater();
        m_port = nullptr;
    }
    m_path.clear();
}

bool CSerialPort::IsOpen() const
{
    return m_port && m_port->isOpen();
}

// --- device events -------------------------------------------------------------

namespace {

// udev's monitor of the tty subsystem: an event for every serial port the
// kernel adds or removes, after the device manager made its node.
class UdevEvents final : public CDeviceEvents
{
public:
    UdevEvents(udev* context, udev_monitor* monitor) : m_context(context), m_monitor(monitor) {}
    // Each object owns one reference to each handle; the monitor is released before the context it
    // was made from.
    ~UdevEvents() override
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_context);
    }
    int Descriptor() const override { return udev_monitor_get_fd(m_monitor); }
    std::vector<Action> Take() override
    {
        std::vector<Action> actions;
        // The socket does not block: every event waiting is read.
        while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
            const char* action = udev_device_get_action(device);
            const QByteArray a = action ? QByteArray(action) : QByteArray();
            // "add" and "remove" map to their actions. Any other action, or a device without one,
            // counts as Other, which the watcher ignores.
            actions.push_back(a == "add" ? Action::Added : a == "remove" ? Action::Removed : Action::Other);
            udev_device_unref(device);
        }
        return actions;
    }

private:
    udev* m_context;
    udev_monitor* m_monitor;
};

} // namespace

std::unique_ptr<CDeviceEvents> CDeviceEvents::Udev()
{
    // The device manager makes its control socket when it runs; without it
    // (a container) its monitor would hear nothing, ever.
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control")))
        return nullptr;
    udev* context = udev_new();
    if (!context)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    // Only the tty subsystem is matched, with any devtype. Receiving must be enabled before the
    // descriptor reports anything.
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        // Each failing step releases what was made so far; null makes the watcher fall back to
        // listing.
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevEvents>(context, monitor);
}

// --- CPortWatcher ---------------------------------------------------------------

CPortWatcher::CPortWatcher(QObject* parent) : QObject(parent)
{
    // The timer drives Poll in the listing and path ways; in the events way it is never started.
    connect(&m_timer, &QTimer::timeout, this, &CPortWatcher::Poll);
}

CPortWatcher::~CPortWatcher() = default;

void CPortWatcher::UseEvents(std::unique_ptr<CDeviceEvents> events)
{
    m_events = std::move(events);
}

void CPortWatcher::UseListing(const QString& folder, std::function<QStringList()> ports)
{
    m_folder = folder;
    m_ports = std::move(ports);
}

void CPortWatcher::Start(int intervalMs)
{
    // Start may be called again: the timer is stopped first, and the way is chosen anew.
    m_timer.stop();
    if (!overridePath().isEmpty()) {
        m_way = Way::PortPath;
    } else {
        // A listing supplied through UseListing keeps udev from being tried; without events or a
        // listing, udev is tried and listing is the fallback.
        if (!m_events && !m_ports)
            m_events = CDeviceEvents::Udev();
        m_way = m_events ? Way::Events : Way::Listing;
    }
    if (m_way == Way::Events) {
        if (!m_pNotifier) {
            // Made once and kept; a later Start in the events way reuses it.
            m_pNotifier = new QSocketNotifier(qintptr(m_events->Descriptor()), QSocketNotifier::Read, this);
            connect(m_pNotifier, &QSocketNotifier::activated, this, &CPortWatcher::Poll);
        }
        return;
    }
    if (m_way == Way::Listing) {
        if (m_folder.isEmpty())
            m_folder = QFileInfo(QStringLiteral("/sys/class/tty")).isDir() ? QStringLiteral("/sys/class/tty")
                                                                           : QStringLiteral("/dev");
        if (!m_ports)
            m_ports = CurrentPortList;
        // The baseline is taken now, so ports present at Start never count as arrived, until
        // Forget clears it.
        m_lastListing = listing();
        m_last = m_ports();
    } else {
        m_last = CurrentPortList();
    }
    m_timer.start(intervalMs);
}

QStringList CPortWatcher::listing() const
{
    // The names alone: one read of the folder, no file opened in it.
    return QDir(m_folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                    QDir::Name);
}

void CPortWatcher::Poll()
{
    switch (m_way) {
    // Before Start the way is None and a look does nothing.
    case Way::None:
        return;
    case Way::Events: {
        // Several waiting events collapse into at most one DeviceRemoved, then one DeviceArrived.
        // A port replaced between two looks therefore reads as leaving, then arriving.
        bool arrived = false, removed = false;
        for (CDeviceEvents::Action a : m_events->Take()) {
            arrived = arrived || a == CDeviceEvents::Action::Added;
            removed = removed || a == CDeviceEvents::Action::Removed;
        }
        if (removed)
            emit DeviceRemoved();
        if (arrived)
            emit DeviceArrived();
        return;
    }
    case Way::Listing: {
        QStringList now = listing();
        // An unchanged folder skips the costlier port list. After Forget, m_lastListing holds no
        // value, which never equals a list, so the next look queries.
        if (now == m_lastListing)
            return;
        m_lastListing = std::move(now);
        compare(m_ports());
        return;
    }
    case Way::PortPath:
        compare(CurrentPortList());
        return;
    }
}

void CPortWatcher::Forget()
{
    // With m_last empty, compare sees every present port as new. The events way uses neither
    // field.
    m_last.clear();
    m_lastListing.reset();
}

// Set differences, so order does not matter. Example: last {ttyACM0, ttyS0}, now {ttyACM1, ttyS0}:
// ttyACM0 left and ttyACM1 came, so DeviceRemoved then DeviceArrived. m_last is updated before
// emitting, so a receiver that calls Poll sees the new list.
void CPortWatcher::compare(const QStringList& now)
{
    if (now == m_last)
        return;
    const QSet<QString> before(m_last.begin(), m_last.end());
    const QSet<QString> after(now.begin(), now.end());
    m_last = now;
    if (!(before - after).isEmpty())
        emit DeviceRemoved();
    if (!(after - before).isEmpty())
        emit DeviceArrived();
}
