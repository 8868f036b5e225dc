/*
 * Declares the settings that hide flight modes and the one that asks for confirmation of a mode
 * change. Hidden modes are kept apart by firmware and vehicle kind, so each combination has its
 * own property, getter and pointer. QML reads the facts through constant properties and follows
 * changes through the facts themselves.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

class FlightModeSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *px4HiddenFlightModesMultiRotor READ px4HiddenFlightModesMultiRotor CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesFixedWing READ px4HiddenFlightModesFixedWing CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesVTOL READ px4HiddenFlightModesVTOL CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesRoverBoat READ px4HiddenFlightModesRoverBoat CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesSub READ px4HiddenFlightModesSub CONSTANT)
    Q_PROPERTY(Fact *px4HiddenFlightModesAirship READ px4HiddenFlightModesAirship CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesMultiRotor READ apmHiddenFlightModesMultiRotor CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesFixedWing READ apmHiddenFlightModesFixedWing CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesVTOL READ apmHiddenFlightModesVTOL CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesRoverBoat READ apmHiddenFlightModesRoverBoat CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesSub READ apmHiddenFlightModesSub CONSTANT)
    Q_PROPERTY(Fact *apmHiddenFlightModesAirship READ apmHiddenFlightModesAirship CONSTANT)
    Q_PROPERTY(Fact *requireModeChangeConfirmation READ requireModeChangeConfirmation CONSTANT)

public:
    /* QML cannot create this type, so C++ has to construct it and, when no parent is given, also
       delete it. */
    explicit FlightModeSettings(QObject *parent = nullptr);

    /* A further vehicle kind takes four additions per firmware prefix: property, getter and member
       here, and the getter's body in the source file. For both prefixes that makes eight. */
    SettingsFact *px4HiddenFlightModesMultiRotor();
    SettingsFact *px4HiddenFlightModesFixedWing();
    SettingsFact *px4HiddenFlightModesVTOL();
    SettingsFact *px4HiddenFlightModesRoverBoat();
    SettingsFact *px4HiddenFlightModesSub();
    SettingsFact *px4HiddenFlightModesAirship();
    /* The apm getters mirror the px4 ones kind for kind, so code that chooses by vehicle kind can
       use the same cases for both. */
    SettingsFact *apmHiddenFlightModesMultiRotor();
    SettingsFact *apmHiddenFlightModesFixedWing();
    SettingsFact *apmHiddenFlightModesVTOL();
    SettingsFact *apmHiddenFlightModesRoverBoat();
    SettingsFact *apmHiddenFlightModesSub();
    SettingsFact *apmHiddenFlightModesAirship();
    SettingsFact *requireModeChangeConfirmation();

private:
    /* Each pointer stays null until its getter is called, so a null here says nothing about
       whether modes are hidden; ask the fact that the getter returns. */
    SettingsFact *_px4HiddenFlightModesMultiRotorFact = nullptr;
    SettingsFact *_px4HiddenFlightModesFixedWingFact = nullptr;
    SettingsFact *_px4HiddenFlightModesVTOLFact = nullptr;
    SettingsFact *_px4HiddenFlightModesRoverBoatFact = nullptr;
    SettingsFact *_px4HiddenFlightModesSubFact = nullptr;
    SettingsFact *_px4HiddenFlightModesAirshipFact = nullptr;
    SettingsFact *_apmHiddenFlightModesMultiRotorFact = nullptr;
    SettingsFact *_apmHiddenFlightModesFixedWingFact = nullptr;
    SettingsFact *_apmHiddenFlightModesVTOLFact = nullptr;
    SettingsFact *_apmHiddenFlightModesRoverBoatFact = nullptr;
    SettingsFact *_apmHiddenFlightModesSubFact = nullptr;
    SettingsFact *_apmHiddenFlightModesAirshipFact = nullptr;
    SettingsFact *_requireModeChangeConfirmationFact = nullptr;
};
