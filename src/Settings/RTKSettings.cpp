/*
 * Converts older receiver settings to the present RTK group, then hands out a fact for each
 * setting. The migration runs in the constructor and works directly on the store, so the accessors
 * find converted values when they create their facts. It covers three things in turn: the former
 * receiver family, the former auto-connect switch and the former NMEA input. The last step depends
 * on the outcome of the second, so their order matters.
 */
#include "RTKSettings.h"

#include <QtCore/QSettings>

RTKSettings::RTKSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("RTK"), QStringLiteral("RTK"), parent)
{
    // Has to come before any accessor is used, as the migration changes the store and not the
    // facts.
    _migrateOldSettings();
}

void RTKSettings::_migrateOldSettings()
{
    const QString rtk = _settingsGroup + QLatin1Char('/');
    const QString autoConnect = QStringLiteral("AutoConnect/");
    QSettings settings;

    // Receiver family 7 of older versions meant a passive receiver.
    if (!settings.contains(rtk + QStringLiteral("manufacturerMigrated"))) {
        // A role that is already stored shows that the newer settings are in use, so the
        // manufacturer is left alone. Otherwise the old number is dropped whatever it was: 7
        // leaves role 1 behind, while 3 leaves no role and the default applies.
        if (!settings.contains(rtk + QStringLiteral("receiverRole"))) {
            if (settings.value(rtk + QStringLiteral("baseReceiverManufacturers")).toInt() == 7) {
                settings.setValue(rtk + QStringLiteral("receiverRole"), 1);
            }
            settings.remove(rtk + QStringLiteral("baseReceiverManufacturers"));
        }
        // Set even when nothing was converted. Without this marker, a manufacturer chosen later
        // could be removed at the next start.
        settings.setValue(rtk + QStringLiteral("manufacturerMigrated"), true);
    }

    // Read before the code below may write a device itself. A name made only of spaces counts as
    // none.
    const bool noSerialDevice = settings.value(rtk + QStringLiteral("serialDevice")).toString().trimmed().isEmpty();

    const QString oldAutoConnectKey = autoConnect + QStringLiteral("autoConnectRTKGPS");
    // Presence and value are both saved before the key is removed, because the NMEA decision
    // further down still needs them.
    const bool hadOldAutoConnect = settings.contains(oldAutoConnectKey);
    const QVariant oldAutoConnect = settings.value(oldAutoConnectKey);
    settings.remove(oldAutoConnectKey);
    // A value under the new key wins; the old key is gone in either case.
    if (hadOldAutoConnect && !settings.contains(rtk + QStringLiteral("autoConnect"))) {
        settings.setValue(rtk + QStringLiteral("autoConnect"), oldAutoConnect);
    }

    // The former NMEA input of the auto-connect settings.
    const QString port = settings.value(autoConnect + QStringLiteral("autoConnectNmeaPort")).toString().trimmed();
    // Kind 0 means no input, 1 means UDP and 2 means a serial port.
    int kind = 0;
    // A stored source number takes precedence. Only without one is the kind worked out from the
    // port text, where anything but the special entries is taken as a device name: "ttyUSB0" gives
    // 2.
    if (settings.contains(autoConnect + QStringLiteral("nmeaSource"))) {
        kind = settings.value(autoConnect + QStringLiteral("nmeaSource")).toInt();
    } else if (port.isEmpty() || port == QLatin1String("Disabled") || port == QLatin1String("Serial <none available>")) {
        kind = 0;
    } else if (port == QLatin1String("UDP Port")) {
        kind = 1;
    } else {
        kind = 2;
    }
    const QVariant baud = settings.value(autoConnect + QStringLiteral("autoConnectNmeaBaud"), 4800);
    // Noted separately so that a missing port is not written as an empty value; the new udpPort
    // setting then keeps its default.
    const bool hasUdpPort = settings.contains(autoConnect + QStringLiteral("nmeaUdpPort"));
    const QVariant udpPort = settings.value(autoConnect + QStringLiteral("nmeaUdpPort"));
    // The old keys go even if their values are not used below, so this conversion happens once.
    // Everything needed from them must be read before this loop.
    for (const char *key : { "nmeaSource", "autoConnectNmeaPort", "autoConnectNmeaBaud", "nmeaUdpPort" }) {
        settings.remove(autoConnect + QLatin1String(key));
    }

    // A stored source number can say serial while the port text is empty, and then there is no
    // device to carry over.
    const bool usable = kind == 1 || (kind == 2 && !port.isEmpty());
    const bool oldAutoConnectOn = hadOldAutoConnect && oldAutoConnect.toBool();
    // The NMEA input is taken over only if no RTK receiver was set up, neither by a device name
    // nor by the old auto-connect switch. Otherwise it would overwrite the connection of that
    // receiver.
    if (noSerialDevice && !oldAutoConnectOn && usable) {
        settings.setValue(rtk + QStringLiteral("receiverRole"), 1);
        settings.setValue(rtk + QStringLiteral("forwardReceiverRtcm"), false);
        // Replaces what was moved above: an old switch stored as false was copied as false, but an
        // NMEA input that used to connect on its own must go on doing so.
        settings.setValue(rtk + QStringLiteral("autoConnect"), true);
        if (kind == 1) {
            // With "UDP Port" and a stored port of 14550, the result is connection type 2 and
            // udpPort 14550.
            settings.setValue(rtk + QStringLiteral("connectionType"), 2);
            if (hasUdpPort) {
                settings.setValue(rtk + QStringLiteral("udpPort"), udpPort);
            }
        } else {
            // With "ttyUSB0" and no stored baud rate, the result is connection type 0,
            // serialDevice "ttyUSB0" and serialBaudRate 4800.
            settings.setValue(rtk + QStringLiteral("connectionType"), 0);
            settings.setValue(rtk + QStringLiteral("serialDevice"), port);
            settings.setValue(rtk + QStringLiteral("serialBaudRate"), baud);
        }
    }
}

SettingsFact *RTKSettings::receiverRole()
{
    return _cachedSettingsFact(_receiverRoleFact, QStringLiteral("receiverRole"));
}

SettingsFact *RTKSettings::forwardReceiverRtcm()
{
    return _cachedSettingsFact(_forwardReceiverRtcmFact, QStringLiteral("forwardReceiverRtcm"));
}

SettingsFact *RTKSettings::baseReceiverManufacturers()
{
    // The migration reads and may remove this same key, so both places must use the same name.
    return _cachedSettingsFact(_baseReceiverManufacturersFact, QStringLiteral("baseReceiverManufacturers"));
}

SettingsFact *RTKSettings::surveyInAccuracyLimit()
{
    return _cachedSettingsFact(_surveyInAccuracyLimitFact, QStringLiteral("surveyInAccuracyLimit"));
}

SettingsFact *RTKSettings::surveyInMinObservationDuration()
{
    return _cachedSettingsFact(_surveyInMinObservationDurationFact, QStringLiteral("surveyInMinObservationDuration"));
}

SettingsFact *RTKSettings::receiverAveragingDuration()
{
    return _cachedSettingsFact(_receiverAveragingDurationFact, QStringLiteral("receiverAveragingDuration"));
}

SettingsFact *RTKSettings::connectionType()
{
    // The migration writes 0 for serial and 2 for UDP here, so a change to the numbering must be
    // made there as well.
    return _cachedSettingsFact(_connectionTypeFact, QStringLiteral("connectionType"));
}

SettingsFact *RTKSettings::tcpHost()
{
    return _cachedSettingsFact(_tcpHostFact, QStringLiteral("tcpHost"));
}

SettingsFact *RTKSettings::tcpPort()
{
    return _cachedSettingsFact(_tcpPortFact, QStringLiteral("tcpPort"));
}

SettingsFact *RTKSettings::udpPort()
{
    return _cachedSettingsFact(_udpPortFact, QStringLiteral("udpPort"));
}

SettingsFact *RTKSettings::autoConnect()
{
    return _cachedSettingsFact(_autoConnectFact, QStringLiteral("autoConnect"));
}

SettingsFact *RTKSettings::gcsPositionSource()
{
    return _cachedSettingsFact(_gcsPositionSourceFact, QStringLiteral("gcsPositionSource"));
}

SettingsFact *RTKSettings::serialDevice()
{
    // An empty value here is what the migration takes to mean that no receiver was set up.
    return _cachedSettingsFact(_serialDeviceFact, QStringLiteral("serialDevice"));
}

SettingsFact *RTKSettings::serialBaudRate()
{
    return _cachedSettingsFact(_serialBaudRateFact, QStringLiteral("serialBaudRate"));
}

SettingsFact *RTKSettings::useFixedBasePosition()
{
    return _cachedSettingsFact(_useFixedBasePositionFact, QStringLiteral("useFixedBasePosition"));
}

SettingsFact *RTKSettings::fixedBasePositionLatitude()
{
    return _cachedSettingsFact(_fixedBasePositionLatitudeFact, QStringLiteral("fixedBasePositionLatitude"));
}

SettingsFact *RTKSettings::fixedBasePositionLongitude()
{
    return _cachedSettingsFact(_fixedBasePositionLongitudeFact, QStringLiteral("fixedBasePositionLongitude"));
}

SettingsFact *RTKSettings::fixedBasePositionAltitude()
{
    return _cachedSettingsFact(_fixedBasePositionAltitudeFact, QStringLiteral("fixedBasePositionAltitude"));
}

SettingsFact *RTKSettings::fixedBasePositionAccuracy()
{
    return _cachedSettingsFact(_fixedBasePositionAccuracyFact, QStringLiteral("fixedBasePositionAccuracy"));
}

SettingsFact *RTKSettings::compactRtcmCorrections()
{
    return _cachedSettingsFact(_compactRtcmCorrectionsFact, QStringLiteral("compactRtcmCorrections"));
}

SettingsFact *RTKSettings::udpSender()
{
    return _cachedSettingsFact(_udpSenderFact, QStringLiteral("udpSender"));
}

SettingsFact *RTKSettings::udpInterface()
{
    return _cachedSettingsFact(_udpInterfaceFact, QStringLiteral("udpInterface"));
}
