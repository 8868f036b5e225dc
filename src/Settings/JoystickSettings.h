#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class JoystickSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *calibrated READ calibrated CONSTANT)
    Q_PROPERTY(Fact *circleCorrection READ circleCorrection CONSTANT)
    Q_PROPERTY(Fact *useDeadband READ useDeadband CONSTANT)
    Q_PROPERTY(Fact *negativeThrust READ negativeThrust CONSTANT)
    Q_PROPERTY(Fact *throttleSmoothing READ throttleSmoothing CONSTANT)
    Q_PROPERTY(Fact *axisFrequencyHz READ axisFrequencyHz CONSTANT)
    Q_PROPERTY(Fact *buttonFrequencyHz READ buttonFrequencyHz CONSTANT)
    Q_PROPERTY(Fact *throttleModeCenterZero READ throttleModeCenterZero CONSTANT)
    Q_PROPERTY(Fact *transmitterMode READ transmitterMode CONSTANT)
    Q_PROPERTY(Fact *exponentialPct READ exponentialPct CONSTANT)
    Q_PROPERTY(Fact *enableManualControlPitchExtension READ enableManualControlPitchExtension CONSTANT)
    Q_PROPERTY(Fact *enableManualControlRollExtension READ enableManualControlRollExtension CONSTANT)
    Q_PROPERTY(Fact *additionalAxesFunction READ additionalAxesFunction CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis1 READ enableAdditionalAxis1 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis2 READ enableAdditionalAxis2 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis3 READ enableAdditionalAxis3 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis4 READ enableAdditionalAxis4 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis5 READ enableAdditionalAxis5 CONSTANT)
    Q_PROPERTY(Fact *enableAdditionalAxis6 READ enableAdditionalAxis6 CONSTANT)

public:
    // Built by each joystick with the name "Joystick" and the settings-store group
    // "JoystickSettingsV2/<joystick name>" (see storeGroupForJoystick), so that every device keeps
    // its own values.
    JoystickSettings(const QString &name, const QString &settingsGroup, QObject *parent = nullptr);

    // "JoystickSettingsV2/" followed by the joystick's name, with "/" and "\\" in the name replaced
    // by "_" so that a device name cannot reach into another store group.
    static QString storeGroupForJoystick(const QString &joystickName);

    SettingsFact *calibrated();
    SettingsFact *circleCorrection();
    SettingsFact *useDeadband();
    SettingsFact *negativeThrust();
    SettingsFact *throttleSmoothing();
    SettingsFact *axisFrequencyHz();
    SettingsFact *buttonFrequencyHz();
    SettingsFact *throttleModeCenterZero();
    SettingsFact *transmitterMode();
    SettingsFact *exponentialPct();
    SettingsFact *enableManualControlPitchExtension();
    SettingsFact *enableManualControlRollExtension();
    SettingsFact *additionalAxesFunction();
    SettingsFact *enableAdditionalAxis1();
    SettingsFact *enableAdditionalAxis2();
    SettingsFact *enableAdditionalAxis3();
    SettingsFact *enableAdditionalAxis4();
    SettingsFact *enableAdditionalAxis5();
    SettingsFact *enableAdditionalAxis6();

private:
    SettingsFact *_calibratedFact = nullptr;
    SettingsFact *_circleCorrectionFact = nullptr;
    SettingsFact *_useDeadbandFact = nullptr;
    SettingsFact *_negativeThrustFact = nullptr;
    SettingsFact *_throttleSmoothingFact = nullptr;
    SettingsFact *_axisFrequencyHzFact = nullptr;
    SettingsFact *_buttonFrequencyHzFact = nullptr;
    SettingsFact *_throttleModeCenterZeroFact = nullptr;
    SettingsFact *_transmitterModeFact = nullptr;
    SettingsFact *_exponentialPctFact = nullptr;
    SettingsFact *_enableManualControlPitchExtensionFact = nullptr;
    SettingsFact *_enableManualControlRollExtensionFact = nullptr;
    SettingsFact *_additionalAxesFunctionFact = nullptr;
    SettingsFact *_enableAdditionalAxis1Fact = nullptr;
    SettingsFact *_enableAdditionalAxis2Fact = nullptr;
    SettingsFact *_enableAdditionalAxis3Fact = nullptr;
    SettingsFact *_enableAdditionalAxis4Fact = nullptr;
    SettingsFact *_enableAdditionalAxis5Fact = nullptr;
    SettingsFact *_enableAdditionalAxis6Fact = nullptr;
};
