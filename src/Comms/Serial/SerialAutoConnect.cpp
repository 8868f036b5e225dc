/*
 * Each scan first brings three maps, all keyed by system location, into line with the port list,
 * then walks the ports in list order. A port that passes the filters starts or continues its
 * settling wait, gets a configuration once the wait is over, or has its existing configuration
 * retried. Links are not kept here: the callback is asked for them, and a later scan asks the
 * configuration whether it has one.
 */
#include "SerialAutoConnect.h"
#include "SerialLink.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>

MOX_LOGGING_CATEGORY(SerialAutoConnectLog, "Comms.Serial.SerialAutoConnect")

namespace SerialAutoConnectDetail {

qint64 monotonicMicroseconds()
{
    // Time counts from the first call, so the values are meaningful as differences and not as a
    // time of day.
    static QElapsedTimer timer;
    if (!timer.isValid()) {
        timer.start();
    }
    return timer.nsecsElapsed() / 1000;
}

template<typename Map>
void eraseAbsent(Map &map, const QSet<QString> &present)
{
    for (auto it = map.begin(); it != map.end();) {
        if (!present.contains(it->first)) {
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace SerialAutoConnectDetail

SerialAutoConnect::SerialAutoConnect(SerialPortManager &portManager, CreateLink createLink)
    : _portManager(portManager)
    , _createLink(std::move(createLink))
    , _clock(&SerialAutoConnectDetail::monotonicMicroseconds)
{
    qCDebug(SerialAutoConnectLog) << this;
}

SerialAutoConnect::~SerialAutoConnect()
{
    qCDebug(SerialAutoConnectLog) << this;
}

std::shared_ptr<LinkConfiguration> SerialAutoConnect::configurationFor(const QString &systemLocation) const
{
    const auto it = _autoConfigs.find(systemLocation);
    return it == _autoConfigs.end() ? std::shared_ptr<LinkConfiguration>() : it->second;
}

void SerialAutoConnect::update(const QList<SerialPortManager::Port> &ports, const bool enabled[3])
{
    QSet<QString> present;
    for (const SerialPortManager::Port &port : ports) {
        present.insert(port.systemLocation);
    }

    SerialAutoConnectDetail::eraseAbsent(_portSignatures, present);
    for (const SerialPortManager::Port &port : ports) {
        const auto it = _portSignatures.find(port.systemLocation);
        if (it != _portSignatures.end()
            && (it->second.stableId != port.stableId || it->second.boardClass != port.boardClass || it->second.isBootloader != port.isBootloader)) {
            // Another device, or the same board entering or leaving its boot loader.
            _autoConfigs.erase(port.systemLocation);
            _pendingPorts.erase(port.systemLocation);
        }
        // Recorded before any filter, so a change of device is noticed even while its class is
        // disabled or the port is in use.
        _portSignatures[port.systemLocation] = Signature{port.stableId, port.boardClass, port.isBootloader};
    }
    SerialAutoConnectDetail::eraseAbsent(_autoConfigs, present);
    SerialAutoConnectDetail::eraseAbsent(_pendingPorts, present);

    QSet<QString> seenStableIds;
    for (const SerialPortManager::Port &port : ports) {
        const int classIndex = static_cast<int>(port.boardClass);
        // The range test has to come first: RtkGps (3) and Unknown (4) would index past the three
        // entries of enabled.
        if (classIndex > MOXSerialPortInfo::OpenPilot || !enabled[classIndex]) {
            continue;
        }
        if (port.isBootloader) {
            continue;
        }
        // Of several ports with the same id the first in the list wins. The id is noted before the
        // availability check, so a taken first port does not let its sibling connect instead.
        // Ports without an id are not compared.
        if (!port.stableId.isEmpty()) {
            if (seenStableIds.contains(port.stableId)) {
                continue;
            }
            seenStableIds.insert(port.stableId);
        }
        if (!_portManager.isPortAvailable(port.systemLocation)) {
            continue;
        }

        const auto configIt = _autoConfigs.find(port.systemLocation);
        if (configIt != _autoConfigs.end()) {
            std::shared_ptr<LinkConfiguration> config = configIt->second;
            if (config->link()) {
                continue;
            }
            if (!config->userDisconnected() && config->retryDue()) {
                // Scheduled before the attempt, so an attempt that fails already has its next time
                // set.
                config->scheduleRetry();
                qCDebug(SerialAutoConnectLog) << "Retrying" << config->name();
                _createLink(config);
            }
            continue;
        }

        const qint64 now = _clock();
        const auto pendingIt = _pendingPorts.find(port.systemLocation);
        if (pendingIt == _pendingPorts.end()) {
            _pendingPorts[port.systemLocation] = now + settleMicroseconds;
            continue;
        }
        // With a first sighting at 10 s the stored deadline is 16 s: a scan at 15.9 s skips the
        // port, one at exactly 16 s connects it.
        if (now < pendingIt->second) {
            continue;
        }
        _pendingPorts.erase(pendingIt);
        _createConfiguration(port);
    }
}

void SerialAutoConnect::_createConfiguration(const SerialPortManager::Port &port)
{
    auto *serial = new SerialConfiguration(
        QCoreApplication::translate("LinkManager", "%1 on %2 (AutoConnect)").arg(port.boardName, port.portName));
    // These two flags decide what SerialLink::isSecureConnection and isRadioLink answer.
    serial->setUsbDirect(port.boardClass == MOXSerialPortInfo::Pixhawk);
    serial->setRadio(port.boardClass == MOXSerialPortInfo::SiKRadio);
    serial->setBaud(port.boardClass == MOXSerialPortInfo::SiKRadio ? 57600 : 115200);
    serial->setDynamic(true);
    serial->setPortName(port.systemLocation);
    serial->setAutoConnect(true);
    std::shared_ptr<LinkConfiguration> config(serial);
    // Stored before the callback runs, so the next scan finds the entry and takes the retry path
    // instead of settling again.
    _autoConfigs[port.systemLocation] = config;
    config->scheduleRetry();
    qCDebug(SerialAutoConnectLog) << "New auto-connect configuration" << config->name();
    _createLink(config);
}
