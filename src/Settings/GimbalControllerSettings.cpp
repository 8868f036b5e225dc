#include "GimbalControllerSettings.h"

#include <QtCore/QSettings>

GimbalControllerSettings::GimbalControllerSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("GimbalController"), QStringLiteral("GimbalController"), parent)
{
    // Keys of older versions, in ascending order of the old key; the old value replaces a newer one.
    static const QList<QPair<QString, QString>> renamed = {
        { QStringLiteral("CameraHFov"), QStringLiteral("cameraHFov") },
        { QStringLiteral("CameraSlideSpeed"), QStringLiteral("cameraSlideSpeed") },
        { QStringLiteral("CameraVFov"), QStringLiteral("cameraVFov") },
        { QStringLiteral("ControlType"), QStringLiteral("clickAndDrag") },
        { QStringLiteral("EnableOnScreenControl"), QStringLiteral("enableOnScreenControl") },
    };
    QSettings settings;
    settings.beginGroup(_settingsGroup);
    for (const auto &[oldKey, newKey] : renamed) {
        if (settings.contains(oldKey)) {
            settings.setValue(newKey, settings.value(oldKey));
            settings.remove(oldKey);
        }
    }
    settings.endGroup();
}

SettingsFact *GimbalControllerSettings::enableOnScreenControl()
{
    return _cachedSettingsFact(_enableOnScreenControlFact, QStringLiteral("enableOnScreenControl"));
}

SettingsFact *GimbalControllerSettings::clickAndDrag()
{
    return _cachedSettingsFact(_clickAndDragFact, QStringLiteral("clickAndDrag"));
}

SettingsFact *GimbalControllerSettings::cameraVFov()
{
    return _cachedSettingsFact(_cameraVFovFact, QStringLiteral("cameraVFov"));
}

SettingsFact *GimbalControllerSettings::cameraHFov()
{
    return _cachedSettingsFact(_cameraHFovFact, QStringLiteral("cameraHFov"));
}

SettingsFact *GimbalControllerSettings::cameraSlideSpeed()
{
    return _cachedSettingsFact(_cameraSlideSpeedFact, QStringLiteral("cameraSlideSpeed"));
}

SettingsFact *GimbalControllerSettings::showAzimuthIndicatorOnMap()
{
    return _cachedSettingsFact(_showAzimuthIndicatorOnMapFact, QStringLiteral("showAzimuthIndicatorOnMap"));
}

SettingsFact *GimbalControllerSettings::toolbarIndicatorShowAzimuth()
{
    return _cachedSettingsFact(_toolbarIndicatorShowAzimuthFact, QStringLiteral("toolbarIndicatorShowAzimuth"));
}

SettingsFact *GimbalControllerSettings::toolbarIndicatorShowAcquireReleaseControl()
{
    return _cachedSettingsFact(_toolbarIndicatorShowAcquireReleaseControlFact, QStringLiteral("toolbarIndicatorShowAcquireReleaseControl"));
}

SettingsFact *GimbalControllerSettings::joystickButtonsSpeed()
{
    return _cachedSettingsFact(_joystickButtonsSpeedFact, QStringLiteral("joystickButtonsSpeed"));
}

SettingsFact *GimbalControllerSettings::zoomMinSpeed()
{
    return _cachedSettingsFact(_zoomMinSpeedFact, QStringLiteral("zoomMinSpeed"));
}

SettingsFact *GimbalControllerSettings::zoomMaxSpeed()
{
    return _cachedSettingsFact(_zoomMaxSpeedFact, QStringLiteral("zoomMaxSpeed"));
}
