#include "CommsSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

namespace CommsSettingsDetail {

QVariant read(const char *key, const QVariant &defaultValue)
{
    const QSettings settings;
    return settings.value(QLatin1String(key), defaultValue);
}

uint16_t readPort(const char *key, uint16_t defaultValue)
{
    bool ok = false;
    const uint value = read(key, defaultValue).toUInt(&ok);
    return (ok && value >= 1 && value <= 65535) ? static_cast<uint16_t>(value) : defaultValue;
}

} // namespace CommsSettingsDetail

namespace CommsSettings {

bool autoConnectUDP()
{
    return CommsSettingsDetail::read(autoConnectUDPKey, true).toBool();
}

uint16_t udpListenPort()
{
    return CommsSettingsDetail::readPort(udpListenPortKey, 14550);
}

QString udpTargetHostIP()
{
    return CommsSettingsDetail::read(udpTargetHostIPKey, QString()).toString().trimmed();
}

uint16_t udpTargetHostPort()
{
    return CommsSettingsDetail::readPort(udpTargetHostPortKey, 14550);
}

bool forwardMavlink()
{
    return CommsSettingsDetail::read(forwardMavlinkKey, false).toBool();
}

QString forwardMavlinkHostName()
{
    return CommsSettingsDetail::read(forwardMavlinkHostNameKey, QStringLiteral("localhost:14445")).toString();
}

QString forwardMavlinkAPMSupportHostName()
{
    return CommsSettingsDetail::read(forwardMavlinkAPMSupportHostNameKey, QString()).toString();
}

bool telemetrySave()
{
    return CommsSettingsDetail::read(telemetrySaveKey, true).toBool();
}

bool telemetrySaveNotArmed()
{
    return CommsSettingsDetail::read(telemetrySaveNotArmedKey, false).toBool();
}

uint32_t gcsMavlinkSystemID()
{
    bool ok = false;
    const qulonglong value = CommsSettingsDetail::read(gcsMavlinkSystemIDKey, 255).toULongLong(&ok);
    return (ok && value >= 1 && value <= 0xFFFFFFFFull) ? static_cast<uint32_t>(value) : 255u;
}

bool disableAllPersistence()
{
    return CommsSettingsDetail::read(disableAllPersistenceKey, false).toBool();
}

QString savePathSubdirectory(const QString &folderName)
{
    const QString savePath = CommsSettingsDetail::read(savePathKey, QString()).toString();
    if (savePath.isEmpty() || !QFileInfo(savePath).isDir()) {
        return QString();
    }
    return QDir(savePath).filePath(folderName);
}

void setValue(const char *key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(QLatin1String(key), value);
}

} // namespace CommsSettings
