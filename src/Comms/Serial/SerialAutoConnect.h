#pragma once

// Opens links by itself to recognised boards on serial ports (Pixhawk flight controllers, SiK
// radios, OpenPilot boards). The link manager's one-second tick hands it the current port
// list; an eligible port is connected six seconds after it was first seen eligible, with
// settings chosen by its board class, and reconnected with the configuration's back-off while
// it stays the same device and the operator has not disconnected it.

#include "LinkConfiguration.h"
#include "MOXLoggingCategory.h"
#include "SerialPortManager.h"

#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>

MOX_DECLARE_LOGGING_CATEGORY(SerialAutoConnectLog)

class SerialAutoConnect
{
public:
    using CreateLink = std::function<void(std::shared_ptr<LinkConfiguration> &)>;
    using Clock = std::function<qint64()>;  ///< monotonic microseconds

    SerialAutoConnect(SerialPortManager &portManager, CreateLink createLink);
    ~SerialAutoConnect();

    /// One scan; enabled is indexed by board class: Pixhawk, SiK radio, OpenPilot.
    void update(const QList<SerialPortManager::Port> &ports, const bool enabled[3]);

    /// Replaces the monotonic clock (tests).
    void setClock(Clock clock) { _clock = std::move(clock); }
    /// The configuration made for a port, empty when none.
    std::shared_ptr<LinkConfiguration> configurationFor(const QString &systemLocation) const;

    static constexpr qint64 settleMicroseconds = 6000000;

private:
    struct Signature
    {
        QString stableId;
        MOXSerialPortInfo::BoardClass boardClass = MOXSerialPortInfo::Unknown;
        bool isBootloader = false;
    };

    void _createConfiguration(const SerialPortManager::Port &port);

    SerialPortManager &_portManager;
    CreateLink _createLink;
    Clock _clock;
    std::map<QString, Signature> _portSignatures;
    std::map<QString, qint64> _pendingPorts;
    std::map<QString, std::shared_ptr<LinkConfiguration>> _autoConfigs;
};
