#include "SerialPortManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QPointer>

#include <algorithm>
#include <set>

MOX_LOGGING_CATEGORY(SerialPortManagerLog, "Comms.Serial.SerialPortManager")

namespace SerialPortManagerDetail {
QMutex instanceMutex;
QPointer<SerialPortManager> instance;
bool instanceCreated = false;
} // namespace SerialPortManagerDetail

SerialPortManager *SerialPortManager::instance()
{
    QMutexLocker locker(&SerialPortManagerDetail::instanceMutex);
    if (!SerialPortManagerDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application && SerialPortManagerDetail::instanceCreated) {
            return nullptr;
        }
        SerialPortManagerDetail::instance = new SerialPortManager(PortProvider(), application);
        SerialPortManagerDetail::instanceCreated = true;
    }
    return SerialPortManagerDetail::instance;
}

SerialPortManager::SerialPortManager(PortProvider provider, QObject *parent)
    : QObject(parent)
    , _provider(provider ? std::move(provider) : PortProvider(&SerialPortManager::enumeratePlatformPorts))
{
    qRegisterMetaType<SerialPortManager::Port>("SerialPortManager::Port");
    qCDebug(SerialPortManagerLog) << this;
}

SerialPortManager::~SerialPortManager()
{
    qCDebug(SerialPortManagerLog) << this;
}

SerialPortManager::Port SerialPortManager::portFromInfo(const MOXSerialPortInfo &info)
{
    Port port;
    port.stableId = stableIdFor(info.hasVendorIdentifier() && info.hasProductIdentifier(), info.vendorIdentifier(),
                                info.productIdentifier(), info.serialNumber());
    port.description = info.description();
    port.systemLocation = info.systemLocation().trimmed();
    port.portName = info.portName().trimmed();
    port.displayName = port.portName;
    MOXSerialPortInfo::BoardClass boardClass = MOXSerialPortInfo::Unknown;
    QString boardName;
    if (info.getBoardInfo(boardClass, boardName)) {
        port.boardClass = boardClass;
        port.boardName = boardName;
        port.isBootloader = isBootloaderFor(boardClass, port.description);
    }
    return port;
}

QString SerialPortManager::stableIdFor(bool hasIds, int vendorId, int productId, const QString &serialNumber)
{
    if (!hasIds || serialNumber.isEmpty() || serialNumber == QStringLiteral("0")) {
        return QString();
    }
    return QStringLiteral("%1:%2:%3").arg(vendorId).arg(productId).arg(serialNumber);
}

bool SerialPortManager::isBootloaderFor(MOXSerialPortInfo::BoardClass boardClass, const QString &description)
{
    return boardClass == MOXSerialPortInfo::Pixhawk && description.contains(QStringLiteral("BL"), Qt::CaseSensitive);
}

QList<SerialPortManager::Port> SerialPortManager::enumeratePlatformPorts()
{
    QList<Port> ports;
    const QList<MOXSerialPortInfo> infos = MOXSerialPortInfo::availablePorts();
    ports.reserve(infos.size());
    for (const MOXSerialPortInfo &info : infos) {
        ports.append(portFromInfo(info));
    }
    return ports;
}

QList<SerialPortManager::Port> SerialPortManager::availablePorts()
{
    if (_cacheAge.isValid() && _cacheAge.elapsed() < cacheMs) {
        return _ports;
    }
    _ports = _provider();
    _cacheAge.start();

    QStringList locations;
    QStringList announced;
    locations.reserve(_ports.size());
    for (const Port &port : std::as_const(_ports)) {
        locations.append(port.systemLocation);
        announced << port.systemLocation << port.portName;
    }
    if (locations != _serialPorts) {
        _serialPorts = locations;
        emit serialPortsChanged();
    }
    emit portsEnumerated(announced);
    return _ports;
}

SerialPortManager::ReservationPtr SerialPortManager::reservePort(const QString &portName)
{
    const QString name = portName.trimmed();
    if (name.isEmpty()) {
        return ReservationPtr();
    }
    const auto existing = _reservations.constFind(name);
    if (existing != _reservations.cend() && !existing.value().expired()) {
        return ReservationPtr();
    }
    for (auto it = _reservations.begin(); it != _reservations.end();) {
        if (it.value().expired()) {
            it = _reservations.erase(it);
        } else {
            ++it;
        }
    }
    auto reservation = std::make_shared<const Reservation>(Reservation{name});
    _reservations.insert(name, reservation);
    return reservation;
}

bool SerialPortManager::isPortAvailable(const QString &portName) const
{
    const QString name = portName.trimmed();
    if (name.isEmpty()) {
        return false;
    }
    const auto it = _reservations.constFind(name);
    return it == _reservations.cend() || it.value().expired();
}

QStringList SerialPortManager::serialBaudRates()
{
    static const std::set<qint32> fixedRates = {110,   300,   600,    1200,   2400,   4800,   9600,   14400,  19200, 38400,
                                                56000, 57600, 115200, 128000, 230400, 256000, 460800, 500000, 921600};
    std::set<qint32> rates = fixedRates;
    const QList<qint32> standard = QSerialPortInfo::standardBaudRates();
    rates.insert(standard.cbegin(), standard.cend());
    QStringList result;
    for (const qint32 rate : rates) {
        result.append(QString::number(rate));
    }
    return result;
}
