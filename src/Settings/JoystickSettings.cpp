#include "JoystickSettings.h"

JoystickSettings::JoystickSettings(const QString &name, const QString &settingsGroup, QObject *parent)
    : SettingsGroup(name, settingsGroup, parent)
{
}

QString JoystickSettings::storeGroupForJoystick(const QString &joystickName)
{
    QString safeName = joystickName;
    safeName.replace(QLatin1Char('/'), QLatin1Char('_'));
    safeName.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("JoystickSettingsV2/%1").arg(safeName);
}

SettingsFact *JoystickSettings::calibrated()
{
    return _cachedSettingsFact(_calibratedFact, QStringLiteral("calibrated"));
}

SettingsFact *JoystickSettings::circleCorrection()
{
    return _cachedSettingsFact(_circleCorrectionFact, QStringLiteral("circleCorrection"));
}

SettingsFact *JoystickSettings::useDeadband()
{
    return _cachedSettingsFact(_useDeadbandFact, QStringLiteral("useDeadband"));
}

SettingsFact *JoystickSettings::negativeThrust()
{
    return _cachedSettingsFact(_negativeThrustFact, QStringLiteral("negativeThrust"));
}

SettingsFact *JoystickSettings::throttleSmoothing()
{
    return _cachedSettingsFact(_throttleSmoothingFact, QStringLiteral("throttleSmoothing"));
}

SettingsFact *JoystickSettings::axisFrequencyHz()
{
    return _cachedSettingsFact(_axisFrequencyHzFact, QStringLiteral("axisFrequencyHz"));
}

SettingsFact *JoystickSettings::buttonFrequencyHz()
{
    return _cachedSettingsFact(_buttonFrequencyHzFact, QStringLiteral("buttonFrequencyHz"));
}

SettingsFact *JoystickSettings::throttleModeCenterZero()
{
    return _cachedSettingsFact(_throttleModeCenterZeroFact, QStringLiteral("throttleModeCenterZero"));
}

SettingsFact *JoystickSettings::transmitterMode()
{
    return _cachedSettingsFact(_transmitterModeFact, QStringLiteral("transmitterMode"));
}

SettingsFact *JoystickSettings::exponentialPct()
{
    return _cachedSettingsFact(_exponentialPctFact, QStringLiteral("exponentialPct"));
}

SettingsFact *JoystickSettings::enableManualControlPitchExtension()
{
    return _cachedSettingsFact(_enableManualControlPitchExtensionFact, QStringLiteral("enableManualControlPitchExtension"));
}

SettingsFact *JoystickSettings::enableManualControlRollExtension()
{
    return _cachedSettingsFact(_enableManualControlRollExtensionFact, QStringLiteral("enableManualControlRollExtension"));
}

SettingsFact *JoystickSettings::additionalAxesFunction()
{
    return _cachedSettingsFact(_additionalAxesFunctionFact, QStringLiteral("additionalAxesFunction"));
}

SettingsFact *JoystickSettings::enableAdditionalAxis1()
{
    return _cachedSettingsFact(_enableAdditionalAxis1Fact, QStringLiteral("enableAdditionalAxis1"));
}

SettingsFact *JoystickSettings::enableAdditionalAxis2()
{
    return _cachedSettingsFact(_enableAdditionalAxis2Fact, QStringLiteral("enableAdditionalAxis2"));
}

SettingsFact *JoystickSettings::enableAdditionalAxis3()
{
    return _cachedSettingsFact(_enableAdditionalAxis3Fact, QStringLiteral("enableAdditionalAxis3"));
}

SettingsFact *JoystickSettings::enableAdditionalAxis4()
{
    return _cachedSettingsFact(_enableAdditionalAxis4Fact, QStringLiteral("enableAdditionalAxis4"));
}

SettingsFact *JoystickSettings::enableAdditionalAxis5()
{
    return _cachedSettingsFact(_enableAdditionalAxis5Fact, QStringLiteral("enableAdditionalAxis5"));
}

SettingsFact *JoystickSettings::enableAdditionalAxis6()
{
    return _cachedSettingsFact(_enableAdditionalAxis6Fact, QStringLiteral("enableAdditionalAxis6"));
}
