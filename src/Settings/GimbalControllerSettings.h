#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class GimbalControllerSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *enableOnScreenControl READ enableOnScreenControl CONSTANT)
    Q_PROPERTY(Fact *clickAndDrag READ clickAndDrag CONSTANT)
    Q_PROPERTY(Fact *cameraVFov READ cameraVFov CONSTANT)
    Q_PROPERTY(Fact *cameraHFov READ cameraHFov CONSTANT)
    Q_PROPERTY(Fact *cameraSlideSpeed READ cameraSlideSpeed CONSTANT)
    Q_PROPERTY(Fact *showAzimuthIndicatorOnMap READ showAzimuthIndicatorOnMap CONSTANT)
    Q_PROPERTY(Fact *toolbarIndicatorShowAzimuth READ toolbarIndicatorShowAzimuth CONSTANT)
    Q_PROPERTY(Fact *toolbarIndicatorShowAcquireReleaseControl READ toolbarIndicatorShowAcquireReleaseControl CONSTANT)
    Q_PROPERTY(Fact *joystickButtonsSpeed READ joystickButtonsSpeed CONSTANT)
    Q_PROPERTY(Fact *zoomMinSpeed READ zoomMinSpeed CONSTANT)
    Q_PROPERTY(Fact *zoomMaxSpeed READ zoomMaxSpeed CONSTANT)

public:
    explicit GimbalControllerSettings(QObject *parent = nullptr);

    SettingsFact *enableOnScreenControl();
    SettingsFact *clickAndDrag();
    SettingsFact *cameraVFov();
    SettingsFact *cameraHFov();
    SettingsFact *cameraSlideSpeed();
    SettingsFact *showAzimuthIndicatorOnMap();
    SettingsFact *toolbarIndicatorShowAzimuth();
    SettingsFact *toolbarIndicatorShowAcquireReleaseControl();
    SettingsFact *joystickButtonsSpeed();
    SettingsFact *zoomMinSpeed();
    SettingsFact *zoomMaxSpeed();

private:
    SettingsFact *_enableOnScreenControlFact = nullptr;
    SettingsFact *_clickAndDragFact = nullptr;
    SettingsFact *_cameraVFovFact = nullptr;
    SettingsFact *_cameraHFovFact = nullptr;
    SettingsFact *_cameraSlideSpeedFact = nullptr;
    SettingsFact *_showAzimuthIndicatorOnMapFact = nullptr;
    SettingsFact *_toolbarIndicatorShowAzimuthFact = nullptr;
    SettingsFact *_toolbarIndicatorShowAcquireReleaseControlFact = nullptr;
    SettingsFact *_joystickButtonsSpeedFact = nullptr;
    SettingsFact *_zoomMinSpeedFact = nullptr;
    SettingsFact *_zoomMaxSpeedFact = nullptr;
};
