#pragma once

// Flight-mode changes of the scripted vehicle as an ArduPilot copter makes them: MAV_CMD_DO_SET_MODE
// (acknowledged) and the SET_MODE message set the custom mode, and MAV_CMD_MISSION_START of an
// armed vehicle switches it to Auto; every change is told at once by a heartbeat, whose custom_mode
// follows the mode. A vehicle told to ignore mode changes keeps its mode: it still acknowledges the
// commands as accepted (or, with acknowledgeIgnored off, answers nothing), so that only its
// heartbeats show that nothing changed.

#include "ScriptedVehicle.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class ScriptedVehicleFlightModes : public QObject
{
    Q_OBJECT

public:
    /// ArduCopter custom modes.
    static constexpr uint32_t stabilizeMode = 0;
    static constexpr uint32_t autoMode = 3;
    static constexpr uint32_t guidedMode = 4;
    static constexpr uint32_t loiterMode = 5;
    static constexpr uint32_t rtlMode = 6;
    static constexpr uint32_t landMode = 9;
    static constexpr uint32_t brakeMode = 17;

    /// Installs the behaviour (and the command protocol) on the vehicle; owned by the vehicle.
    static ScriptedVehicleFlightModes *install(ScriptedVehicle &vehicle);

    bool ignoreModeChanges = false;
    bool acknowledgeIgnored = true;
    /// Every custom mode asked for, by command or message, taken or not, in arrival order.
    QList<uint32_t> requestedModes;
    int missionStarts = 0;

    /// Changes the mode as the pilot would and tells it with a heartbeat.
    void setMode(uint32_t customMode);

private:
    explicit ScriptedVehicleFlightModes(ScriptedVehicle &vehicle);

    ScriptedVehicle &_vehicle;
};
