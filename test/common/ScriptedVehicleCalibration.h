#pragma once

// ArduPilot's sensor calibrations played by the scripted vehicle, for running the station by
// hand: the compass and accelerometer parameters, the preflight calibrations acknowledged, the
// onboard compass calibration streamed as progress and one report per compass, and the
// six-position accelerometer calibration asking for each position after the station's Next (and
// again every second until then). The all-zero calibration command cancels the accelerometer
// calibration: it is acknowledged and the text "Calibration cancelled" sent; no failed position
// is reported.

#include "ScriptedVehicle.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

class ScriptedVehicleParameters;

class ScriptedVehicleCalibration : public QObject
{
    Q_OBJECT

public:
    /// Installs the protocol and its parameters; owned by the vehicle.
    static ScriptedVehicleCalibration *install(ScriptedVehicle &vehicle, ScriptedVehicleParameters &parameters);

private:
    explicit ScriptedVehicleCalibration(ScriptedVehicle &vehicle);
    void _compassTick();
    void _askPosition(int position);

    ScriptedVehicle &_vehicle;
    QTimer _compassTimer;
    QTimer _positionRequestTimer;
    uint8_t _compassMask = 0;
    int _compassPercent = 0;
    int _accelPosition = 0; ///< 0: no accelerometer calibration running
};
