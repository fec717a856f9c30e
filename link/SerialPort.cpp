#include "SerialPort.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSet>

namespace {

QString overridePath()
{
    return qEnvironmentVariable("ORVELA_PORT");
}

// The present 0483:5740 port, the one with the known serial number first.
QString presentInstrumentPort()
{
    QList<PortCandidate> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortCandidate c;
        c.location = info.systemLocation();
        c.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        c.vendorId = info.vendorIdentifier();
        c.productId = info.productIdentifier();
        c.serialNumber = info.serialNumber();
        ports << c;
    }
    return ChooseInstrumentPort(ports);
}

} // namespace

QString ChooseInstrumentPort(const QList<PortCandidate>& ports)
{
    QString first;
    for (const PortCandidate& p : ports) {
        if (!p.hasIds || p.vendorId != kInstrumentVendorId || p.productId != kInstrumentProductId)
            continue;
        if (p.serialNumber.compare(QLatin1String(kInstrumentSerial), Qt::CaseInsensitive) == 0)
            return p.location;
        if (first.isEmpty())
            first = p.location;
    }
    return first;
}

int CInstrumentPortFinder::FindUsbInstrumentPort(QString* pPort)
{
    const QString path = overridePath();
    if (!path.isEmpty()) {
        *pPort = path;
        return 1;
    }
    const QString present = presentInstrumentPort();
    if (!present.isEmpty())
        m_strLastSeen = present;
    if (m_strLastSeen.isEmpty())
        return 0;
    *pPort = m_strLastSeen;
    return 1;
}

int CInstrumentPortFinder::CheckInstrumentPort(QString* pPort)
{
    const QString path = overridePath();
    if (!path.isEmpty()) {
        *pPort = path;
        return QFileInfo::exists(path) ? 1 : 0;
    }
    const QString present = presentInstrumentPort();
    if (present.isEmpty())
        return 0;
    m_strLastSeen = present;
    *pPort = present;
    return 1;
}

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
    Close();
    m_port = new QSerialPort(this);
    m_port->setPortName(path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        delete m_port;
        m_port = nullptr;
        return -1;
    }
    m_path = path;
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
        default:
            break;
        }
    });
    return 0;
}

void CSerialPort::SetLineParameters()
{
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
    if (!m_port || capacity <= 0)
        return 0;
    return int(m_port->read(reinterpret_cast<char*>(buffer), capacity));
}

int CSerialPort::Write(const uint8_t* bytes, int count)
{
    if (!m_port)
        return -1;
    return int(m_port->write(reinterpret_cast<const char*>(bytes), count));
}

bool CSerialPort::Flush()
{
    return m_port && m_port->isOpen() && m_port->flush();
}

void CSerialPort::Close()
{
    m_bNotify = false;
    if (m_port) {
        m_port->disconnect(this);
        m_port->close();
        m_port->deleteLater();
        m_port = nullptr;
    }
    m_path.clear();
}

bool CSerialPort::IsOpen() const
{
    return m_port && m_port->isOpen();
}

// --- CPortWatcher ---------------------------------------------------------------

CPortWatcher::CPortWatcher(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &CPortWatcher::Poll);
}

void CPortWatcher::Start(int intervalMs)
{
    m_last = CurrentPortList();
    m_timer.start(intervalMs);
}

void CPortWatcher::Poll()
{
    const QStringList now = CurrentPortList();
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
