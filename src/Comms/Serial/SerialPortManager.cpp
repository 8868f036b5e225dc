/*
 * Answers which serial ports exist and who holds them. availablePorts serves a cached list and
 * asks _rescanDue whether it has aged enough to call the provider again; a change stamp, when
 * given, lets most of those calls end with one look at a directory. A new enumeration replaces the
 * cache first and announces it afterwards. Reservations are kept apart from the enumeration: the
 * table holds weak pointers, so a port is free again as soon as its holder drops the last
 * ReservationPtr. Only instance() takes a lock; the caches and the reservation table have none.
 */
#include "SerialPortManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QPointer>

#include <sys/stat.h>

#include <algorithm>
#include <set>

MOX_LOGGING_CATEGORY(SerialPortManagerLog, "Comms.Serial.SerialPortManager")

namespace SerialPortManagerDetail {
// Counts from the first call, so readings start near 0 and only their differences mean anything.
// That is why _enumerated, not a zero time, marks a manager that has never enumerated.
qint64 steadyMilliseconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid()) {
        timer.start();
    }
    return timer.elapsed();
}

QMutex instanceMutex;
// A QPointer, because the application owns the manager as its parent and deletes it; the pointer
// then turns null instead of dangling.
QPointer<SerialPortManager> instance;
bool instanceCreated = false;
} // namespace SerialPortManagerDetail

SerialPortManager *SerialPortManager::instance()
{
    QMutexLocker locker(&SerialPortManagerDetail::instanceMutex);
    if (!SerialPortManagerDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        // Without an application, a manager that existed before is not replaced, so late callers
        // during shutdown get null and must check for it. If none was ever created, one is made
        // without a parent.
        if (!application && SerialPortManagerDetail::instanceCreated) {
            return nullptr;
        }
        SerialPortManagerDetail::instance =
            new SerialPortManager(PortProvider(), &SerialPortManager::deviceDirectoryStamp, Clock(), application);
        SerialPortManagerDetail::instanceCreated = true;
    }
    return SerialPortManagerDetail::instance;
}

// With no stamp, _rescanDue falls back to age alone and enumerates whenever the cache is at least
// cacheMs old.
SerialPortManager::SerialPortManager(PortProvider provider, QObject *parent)
    : SerialPortManager(std::move(provider), ChangeStamp(), Clock(), parent)
{
}

SerialPortManager::SerialPortManager(PortProvider provider, ChangeStamp stamp, Clock clock, QObject *parent)
    : QObject(parent)
    , _provider(provider ? std::move(provider) : PortProvider(&SerialPortManager::enumeratePlatformPorts))
    , _stamp(std::move(stamp))
    , _clock(clock ? std::move(clock) : Clock(&SerialPortManagerDetail::steadyMilliseconds))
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
    // Without board information the port keeps the defaults, an unknown class and no boot loader
    // mark.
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
    // Both identifiers are written in decimal: 1155, 22336 and "A1" give "1155:22336:A1". The
    // serial number is filled in last, so a percent sign in it is not taken for a placeholder.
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

qint64 SerialPortManager::deviceDirectoryStamp()
{
    struct stat status {};
    // A lasting failure yields the same -1 each time, which looks like an unchanged directory and
    // leaves only the periodic full rescan.
    if (::stat("/dev", &status) != 0) {
        return -1;
    }
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// Has a side effect: a changed stamp is recorded here, so a caller that gets true must enumerate
// or that change is lost. Suppose the stamp moves at 10000 ms and availablePorts is called each
// second: 10000, 11000 and 12000 enumerate, 13000 does not because 3000 is no longer below
// settleMs, and the list of 12000 then serves until 72000 unless the stamp moves again.
bool SerialPortManager::_rescanDue(qint64 nowMs)
{
    if (!_enumerated) {
        return true;
    }
    const qint64 age = nowMs - _enumeratedAtMs;
    if (age < cacheMs) {
        return false;
    }
    if (!_stamp) {
        return true;
    }
    // Enumerating goes through the device database for every port, which costs far more than
    // looking at one directory; a port appears or vanishes with its device node.
    const qint64 stamp = _stamp();
    if (stamp != _lastStamp) {
        _lastStamp = stamp;
        _lastStampChangeMs = nowMs;
        return true;
    }
    // The node comes before its description (vendor, product, serial number) is complete.
    if (nowMs - _lastStampChangeMs < settleMs) {
        return true;
    }
    return age >= fullRescanMs;
}

QList<SerialPortManager::Port> SerialPortManager::availablePorts()
{
    const qint64 now = _clock();
    if (!_rescanDue(now)) {
        return _ports;
    }
    // The first stamp is taken before enumerating, so a node that appears meanwhile shows up as a
    // change next time. Dating the change back by settleMs keeps the first call from opening a
    // settling period.
    if (!_enumerated && _stamp) {
        _lastStamp = _stamp();
        _lastStampChangeMs = now - settleMs;
    }
    _ports = _provider();
    _enumerated = true;
    _enumeratedAtMs = now;

    QStringList locations;
    QStringList announced;
    locations.reserve(_ports.size());
    for (const Port &port : std::as_const(_ports)) {
        locations.append(port.systemLocation);
        announced << port.systemLocation << port.portName;
    }
    // The comparison includes the order, but not descriptions or board data, so a change in those
    // alone reaches listeners only through portsEnumerated.
    if (locations != _serialPorts) {
        _serialPorts = locations;
        emit serialPortsChanged();
    }
    emit portsEnumerated(announced);
    return _ports;
}

// Names are compared as trimmed text, so all users must pass the same spelling of a port; the port
// itself need not exist.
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
    // Expired entries are swept only here, which keeps the table from growing with every name ever
    // used.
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

// Looks only at reservations: an absent port counts as available, and a blank name does not.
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
    // The set removes rates found in both lists and sorts by number before the conversion to text,
    // so 9600 comes before 14400.
    std::set<qint32> rates = fixedRates;
    const QList<qint32> standard = QSerialPortInfo::standardBaudRates();
    rates.insert(standard.cbegin(), standard.cend());
    QStringList result;
    for (const qint32 rate : rates) {
        result.append(QString::number(rate));
    }
    return result;
}
