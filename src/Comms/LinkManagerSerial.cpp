// The link manager's serial side (the port lists for the link editor, the baud rates and the
// serial auto-connection step of the one-second tick) and the start of a log replay.

#include "AutoConnectSettings.h"
#include "LinkManager.h"
#include "LogReplayLink.h"
#include "SerialAutoConnect.h"
#include "SerialPortManager.h"
#include "SettingsManager.h"

#include <QtCore/QFileInfo>

QStringList LinkManager::serialBaudRates() const
{
    return SerialPortManager::serialBaudRates();
}

void LinkManager::_refreshSerialPortLists()
{
    SerialPortManager *manager = SerialPortManager::instance();
    if (!manager) {
        return;
    }
    QStringList names;
    QStringList displayNames;
    for (const SerialPortManager::Port &port : manager->cachedPorts()) {
        names.append(port.systemLocation);
        displayNames.append(port.displayName.isEmpty() ? port.portName : port.displayName);
    }
    if (names != _serialPortNames) {
        _serialPortNames = names;
        emit commPortsChanged();
    }
    if (displayNames != _serialPortDisplayNames) {
        _serialPortDisplayNames = displayNames;
        emit commPortStringsChanged();
    }
}

void LinkManager::_serialAutoConnectTick(const QList<SerialPortManager::Port> &ports)
{
    if (!_serialAutoConnect) {
        return;
    }
    bool enabled[3] = {true, true, true};
    if (SettingsManager *settings = SettingsManager::instance()) {
        if (AutoConnectSettings *group = settings->autoConnectSettings()) {
            enabled[0] = group->autoConnectPixhawk()->rawValue().toBool();
            enabled[1] = group->autoConnectSiKRadio()->rawValue().toBool();
            enabled[2] = group->autoConnectLibrePilot()->rawValue().toBool();
        }
    }
    _serialAutoConnect->update(ports, enabled);
}

LogReplayLink *LinkManager::startLogReplay(const QString &logFile)
{
    auto *config = new LogReplayConfiguration(tr("Log Replay"));
    config->setLogFilename(logFile);
    config->setName(QFileInfo(logFile).fileName());
    const SharedLinkConfigurationPtr shared = addConfiguration(config);
    if (!createConnectedLink(shared)) {
        // A refused replay (a vehicle is connected, the file cannot be read) leaves no link behind
        // in the list or in the settings.
        _removeConfiguration(shared.get());
        return nullptr;
    }
    return qobject_cast<LogReplayLink *>(shared->link());
}
