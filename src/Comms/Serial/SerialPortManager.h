#pragma once

// The process-wide owner of what the station knows about its serial ports: it enumerates the
// ports with their board class (cached for one second; while the device directory stays
// unchanged, for up to ten seconds), tells when the set of ports changed,
// hands out exclusive reservations of ports by name and offers the baud-rate list. Every user
// of a serial port (serial links, the GNSS receiver) reserves the port first and owns it for
// as long as it holds the reservation.

#include "MOXLoggingCategory.h"
#include "MOXSerialPortInfo.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

MOX_DECLARE_LOGGING_CATEGORY(SerialPortManagerLog)

class SerialPortManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Managed by Aerivon")
    Q_PROPERTY(QStringList serialPorts READ serialPorts NOTIFY serialPortsChanged)
    Q_PROPERTY(QStringList serialBaudRates READ serialBaudRates CONSTANT)

public:
    struct Port
    {
        QString systemLocation;  ///< trimmed; the name every other part uses for the port
        QString portName;        ///< trimmed
        MOXSerialPortInfo::BoardClass boardClass = MOXSerialPortInfo::Unknown;
        QString boardName;
        bool isBootloader = false;
        QString stableId;        ///< "vendor:product:serial", empty without a usable serial number
        QString description;
        QString displayName;
    };

    struct Reservation
    {
        QString portName;
    };
    using ReservationPtr = std::shared_ptr<const Reservation>;

    using PortProvider = std::function<QList<Port>()>;
    /// A value that changes whenever a device node may have come or gone.
    using ChangeStamp = std::function<qint64()>;
    /// Monotonic milliseconds.
    using Clock = std::function<qint64()>;

    static SerialPortManager *instance();

    /// A manager whose enumeration is the given function (the platform's ports when empty).
    explicit SerialPortManager(PortProvider provider = PortProvider(), QObject *parent = nullptr);
    /// A manager that enumerates again only when the stamp has changed (and for settleMs after
    /// that, while the device database catches up), or at the latest every fullRescanMs.
    SerialPortManager(PortProvider provider, ChangeStamp stamp, Clock clock, QObject *parent = nullptr);
    ~SerialPortManager() override;

    /// The cached ports, enumerated anew when the cache is older than cacheMs (with a change
    /// stamp: and the stamp moved recently, or the cache is older than fullRescanMs).
    QList<Port> availablePorts();
    /// The ports of the last enumeration, without enumerating.
    QList<Port> cachedPorts() const { return _ports; }
    QStringList serialPorts() const { return _serialPorts; }

    /// An exclusive reservation of the trimmed name; empty when the name is empty or taken.
    ReservationPtr reservePort(const QString &portName);
    bool isPortAvailable(const QString &portName) const;

    static QStringList serialBaudRates();

    /// The platform's ports as Port records.
    static QList<Port> enumeratePlatformPorts();
    /// One Port record from a port description (board class, boot loader mark, stable id).
    static Port portFromInfo(const MOXSerialPortInfo &info);
    /// "vendor:product:serial" when the port has both identifiers and a serial number other
    /// than empty or "0"; empty otherwise.
    static QString stableIdFor(bool hasIds, int vendorId, int productId, const QString &serialNumber);
    /// A Pixhawk whose description contains "BL" (case-sensitive) is in its boot loader.
    static bool isBootloaderFor(MOXSerialPortInfo::BoardClass boardClass, const QString &description);

    static constexpr int cacheMs = 1000;
    static constexpr int settleMs = 3000;
    /// With a change stamp, the device directory tells of every port that comes or goes; the
    /// full rescan only catches what it cannot tell (a description changed in place), and each
    /// costs tens of milliseconds of the GUI thread in the device database.
    static constexpr int fullRescanMs = 60000;

    /// The modification time of /dev in nanoseconds (device nodes appear and vanish there);
    /// -1 when it cannot be read.
    static qint64 deviceDirectoryStamp();

signals:
    void serialPortsChanged();
    /// After each enumeration: system location and port name of every port, in order.
    void portsEnumerated(const QStringList &availablePorts);

private:
    bool _rescanDue(qint64 nowMs);

    PortProvider _provider;
    ChangeStamp _stamp;
    Clock _clock;
    QList<Port> _ports;
    QStringList _serialPorts;
    bool _enumerated = false;
    qint64 _enumeratedAtMs = 0;
    qint64 _lastStamp = 0;
    qint64 _lastStampChangeMs = 0;
    QHash<QString, std::weak_ptr<const Reservation>> _reservations;
};

Q_DECLARE_METATYPE(SerialPortManager::Port)
