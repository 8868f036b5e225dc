#include "GPSCorrectionSettings.h"
#include "HostAddressValidation.h"

#include <QtCore/QSettings>

MOX_LOGGING_CATEGORY(GPSCorrectionSettingsLog, "GPS.Settings.GPSCorrectionSettings")

GPSCorrectionSettings::GPSCorrectionSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("GPSCorrection"), QStringLiteral("NTRIP"), parent)
{
    qCDebug(GPSCorrectionSettingsLog) << this;

    QSettings settings;
    settings.beginGroup(_settingsGroup);
    static const QList<QPair<QString, QString>> renamed = {
        { QStringLiteral("ntripUdpForwardEnabled"), QStringLiteral("rtcmUdpOutputEnabled") },
        { QStringLiteral("ntripUdpTargetAddress"), QStringLiteral("rtcmUdpOutputAddress") },
        { QStringLiteral("ntripUdpTargetPort"), QStringLiteral("rtcmUdpOutputPort") },
    };
    for (const auto &[oldKey, newKey] : renamed) {
        if (settings.contains(oldKey)) {
            if (!settings.contains(newKey)) {
                settings.setValue(newKey, settings.value(oldKey));
            }
            settings.remove(oldKey);
        }
    }
    settings.remove(QStringLiteral("rtcmUdpValidate"));
    if (settings.value(QStringLiteral("correctionSource")).toUInt() == 4) {
        settings.remove(QStringLiteral("correctionSource"));
    }
    settings.remove(QStringLiteral("correctionSourceInstance"));
    settings.endGroup();
}

GPSCorrectionSettings::~GPSCorrectionSettings()
{
    qCDebug(GPSCorrectionSettingsLog) << this;
}

SettingsFact *GPSCorrectionSettings::correctionSource()
{
    return _cachedSettingsFact(_correctionSourceFact, QStringLiteral("correctionSource"));
}

SettingsFact *GPSCorrectionSettings::rtcmUdpInputEnabled()
{
    return _cachedSettingsFact(_rtcmUdpInputEnabledFact, QStringLiteral("rtcmUdpInputEnabled"));
}

SettingsFact *GPSCorrectionSettings::rtcmUdpInputPort()
{
    return _cachedSettingsFact(_rtcmUdpInputPortFact, QStringLiteral("rtcmUdpInputPort"));
}

SettingsFact *GPSCorrectionSettings::rtcmUdpOutputEnabled()
{
    return _cachedSettingsFact(_rtcmUdpOutputEnabledFact, QStringLiteral("rtcmUdpOutputEnabled"));
}

SettingsFact *GPSCorrectionSettings::rtcmUdpOutputAddress()
{
    const bool created = _rtcmUdpOutputAddressFact == nullptr;
    SettingsFact *fact = _cachedSettingsFact(_rtcmUdpOutputAddressFact, QStringLiteral("rtcmUdpOutputAddress"));
    if (created && fact) {
        fact->metaData()->setCustomCookedValidator(&HostAddressValidation::validateHost);
    }
    return fact;
}

SettingsFact *GPSCorrectionSettings::rtcmUdpOutputPort()
{
    return _cachedSettingsFact(_rtcmUdpOutputPortFact, QStringLiteral("rtcmUdpOutputPort"));
}

SettingsFact *GPSCorrectionSettings::rtcmUdpInputSender()
{
    return _cachedSettingsFact(_rtcmUdpInputSenderFact, QStringLiteral("rtcmUdpInputSender"));
}

SettingsFact *GPSCorrectionSettings::rtcmUdpInputInterface()
{
    return _cachedSettingsFact(_rtcmUdpInputInterfaceFact, QStringLiteral("rtcmUdpInputInterface"));
}
