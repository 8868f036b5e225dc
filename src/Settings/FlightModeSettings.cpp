/*
 * Provides the flight mode settings: twelve facts for hidden modes and one for confirming a mode
 * change. The twelve come from two firmware prefixes, px4 and apm, times six vehicle kinds. There
 * is no shared lookup by firmware or vehicle here, so the caller picks the getter that fits its
 * case. The class hands out the facts and does not interpret their contents.
 */
#include "FlightModeSettings.h"

FlightModeSettings::FlightModeSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("FlightMode"), QStringLiteral("FlightMode"), parent)
{
}

SettingsFact *FlightModeSettings::px4HiddenFlightModesMultiRotor()
{
    // The key repeats the getter's name, and the member is that name with a leading underscore and
    // the ending Fact. Keep the three in step when adding a setting, because the compiler does not
    // check the key text.
    return _cachedSettingsFact(_px4HiddenFlightModesMultiRotorFact, QStringLiteral("px4HiddenFlightModesMultiRotor"));
}

SettingsFact *FlightModeSettings::px4HiddenFlightModesFixedWing()
{
    return _cachedSettingsFact(_px4HiddenFlightModesFixedWingFact, QStringLiteral("px4HiddenFlightModesFixedWing"));
}

SettingsFact *FlightModeSettings::px4HiddenFlightModesVTOL()
{
    return _cachedSettingsFact(_px4HiddenFlightModesVTOLFact, QStringLiteral("px4HiddenFlightModesVTOL"));
}

SettingsFact *FlightModeSettings::px4HiddenFlightModesRoverBoat()
{
    return _cachedSettingsFact(_px4HiddenFlightModesRoverBoatFact, QStringLiteral("px4HiddenFlightModesRoverBoat"));
}

SettingsFact *FlightModeSettings::px4HiddenFlightModesSub()
{
    return _cachedSettingsFact(_px4HiddenFlightModesSubFact, QStringLiteral("px4HiddenFlightModesSub"));
}

SettingsFact *FlightModeSettings::px4HiddenFlightModesAirship()
{
    return _cachedSettingsFact(_px4HiddenFlightModesAirshipFact, QStringLiteral("px4HiddenFlightModesAirship"));
}

SettingsFact *FlightModeSettings::apmHiddenFlightModesMultiRotor()
{
    // Independent of the px4 fact for the same vehicle kind: hiding a mode in one list does not
    // change the other.
    return _cachedSettingsFact(_apmHiddenFlightModesMultiRotorFact, QStringLiteral("apmHiddenFlightModesMultiRotor"));
}

SettingsFact *FlightModeSettings::apmHiddenFlightModesFixedWing()
{
    return _cachedSettingsFact(_apmHiddenFlightModesFixedWingFact, QStringLiteral("apmHiddenFlightModesFixedWing"));
}

SettingsFact *FlightModeSettings::apmHiddenFlightModesVTOL()
{
    return _cachedSettingsFact(_apmHiddenFlightModesVTOLFact, QStringLiteral("apmHiddenFlightModesVTOL"));
}

SettingsFact *FlightModeSettings::apmHiddenFlightModesRoverBoat()
{
    return _cachedSettingsFact(_apmHiddenFlightModesRoverBoatFact, QStringLiteral("apmHiddenFlightModesRoverBoat"));
}

SettingsFact *FlightModeSettings::apmHiddenFlightModesSub()
{
    return _cachedSettingsFact(_apmHiddenFlightModesSubFact, QStringLiteral("apmHiddenFlightModesSub"));
}

SettingsFact *FlightModeSettings::apmHiddenFlightModesAirship()
{
    return _cachedSettingsFact(_apmHiddenFlightModesAirshipFact, QStringLiteral("apmHiddenFlightModesAirship"));
}

SettingsFact *FlightModeSettings::requireModeChangeConfirmation()
{
    // The one setting here that does not depend on firmware or vehicle kind.
    return _cachedSettingsFact(_requireModeChangeConfirmationFact, QStringLiteral("requireModeChangeConfirmation"));
}
