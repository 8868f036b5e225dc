.pragma library

// The PX4 tuning pages as data: the tabs of each vehicle kind, and per tab the telemetry mode,
// unit, chart length, the axes with the values charted (response, then setpoint) and the gains
// with their slider ranges. Telemetry is named as [group, fact]; an empty group is the vehicle.

const modeRateAndAttitude = 1
const modeVelocityAndPosition = 2
const modeAltitudeAndAirspeed = 3

const D1 = QT_TR_NOOP("Multiplier for P, I and D gains: increase for more responsiveness, reduce if the rates overshoot (and increasing D does not help).")
const D2 = QT_TR_NOOP("Damping: increase to reduce overshoots and oscillations, but not higher than really needed.")
const D3 = QT_TR_NOOP("Generally does not need much adjustment, reduce this when seeing slow oscillations.")
const D4 = QT_TR_NOOP("Increase for more responsiveness, reduce if the attitude overshoots.")
const D5 = QT_TR_NOOP("Increase for more responsiveness, reduce if the attitude overshoots (there is only a setpoint when yaw is fixed, i.e. when centering the stick).")
const D6 = QT_TR_NOOP("Increase for more responsiveness, reduce if the velocity overshoots (and increasing D does not help).")
const D7 = QT_TR_NOOP("Increase for more responsiveness, reduce if the position overshoots (there is only a setpoint when hovering, i.e. when centering the stick).")
const D8 = QT_TR_NOOP("Feedforward used to compensate for aerodynamic damping.")

function _p(title, param, min, max, step, description) {
    return { title: title, param: param, min: min, max: max, step: step, description: description }
}

const _tabLists = {
    Copter: [["Rate Controller", "CopterRate"], ["Attitude Controller", "CopterAttitude"],
             ["Velocity Controller", "CopterVelocity"], ["Position Controller", "CopterPosition"]],
    Plane: [["Rate Controller", "PlaneRate"], ["Attitude Controller", "PlaneAttitude"], ["TECS", "PlaneTECS"]],
    Spacecraft: [["Rate Controller", "SpacecraftRate"], ["Attitude Controller", "SpacecraftAttitude"],
                 ["Velocity Controller", "SpacecraftVelocity"], ["Position Controller", "SpacecraftPosition"]]
}

const _rates = { Roll: [["", "rollRate"], ["setpoint", "rollRate"]], Pitch: [["", "pitchRate"], ["setpoint", "pitchRate"]],
                 Yaw: [["", "yawRate"], ["setpoint", "yawRate"]] }
const _attitudes = { Roll: [["", "roll"], ["setpoint", "roll"]], Pitch: [["", "pitch"], ["setpoint", "pitch"]],
                     Yaw: [["", "heading"], ["setpoint", "yaw"]] }

function _scRate(axis, name, dTitle) {
    return [_p("Overall Multiplier (SC_%1RATE_K)".replace("%1", name), "SC_" + name + "RATE_K", 0, 10, 0.005, D1),
            _p((dTitle || "Differential Gain") + " (SC_" + name + "RATE_D)", "SC_" + name + "RATE_D", 0, 10, 0.005, D2),
            _p("Integral Gain (SC_" + name + "RATE_I)", "SC_" + name + "RATE_I", 0, 10, 0.005, D3)]
}

const _tabs = {
    CopterRate: { title: "Rate", mode: modeRateAndAttitude, unit: "deg/s", seconds: 3, autoModeChange: true, autoTuning: true,
        extras: ["MC_AIRMODE", "THR_MDL_FAC"],
        axes: [
            { name: "Roll", plot: _rates.Roll, params: [_p("Overall Multiplier (MC_ROLLRATE_K)", "MC_ROLLRATE_K", 0.3, 3, 0.05, D1),
                _p("Differential Gain (MC_ROLLRATE_D)", "MC_ROLLRATE_D", 0.0004, 0.01, 0.0002, D2), _p("Integral Gain (MC_ROLLRATE_I)", "MC_ROLLRATE_I", 0.1, 0.5, 0.025, D3)] },
            { name: "Pitch", plot: _rates.Pitch, params: [_p("Overall Multiplier (MC_PITCHRATE_K)", "MC_PITCHRATE_K", 0.3, 3, 0.05, D1),
                _p("Differential Gain (MC_PITCHRATE_D)", "MC_PITCHRATE_D", 0.0004, 0.01, 0.0002, D2), _p("Integral Gain (MC_PITCHRATE_I)", "MC_PITCHRATE_I", 0.1, 0.5, 0.025, D3)] },
            { name: "Yaw", plot: _rates.Yaw, params: [_p("Overall Multiplier (MC_YAWRATE_K)", "MC_YAWRATE_K", 0.3, 3, 0.05, D1),
                _p("Integral Gain (MC_YAWRATE_I)", "MC_YAWRATE_I", 0.04, 0.4, 0.02, D3)] }] },
    CopterAttitude: { title: "Attitude", mode: modeRateAndAttitude, unit: "deg", seconds: 8, autoModeChange: true, autoTuning: true, extras: [],
        axes: [
            { name: "Roll", plot: _attitudes.Roll, params: [_p("Proportional Gain (MC_ROLL_P)", "MC_ROLL_P", 1, 14, 0.5, D4)] },
            { name: "Pitch", plot: _attitudes.Pitch, params: [_p("Proportional Gain (MC_PITCH_P)", "MC_PITCH_P", 1, 14, 0.5, D4)] },
            { name: "Yaw", plot: _attitudes.Yaw, params: [_p("Proportional Gain (MC_YAW_P)", "MC_YAW_P", 1, 5, 0.1, D5)] }] },
    CopterVelocity: { title: "Velocity", mode: modeVelocityAndPosition, unit: "m/s", seconds: 8, autoModeChange: false, autoTuning: false,
        extras: ["MPC_POS_MODE"],
        axes: [
            { name: "Horizontal", plotTitle: "Horizontal (Y direction, sidewards)", plot: [["localPosition", "vy"], ["localPositionSetpoint", "vy"]],
              params: [_p("Proportional gain (MPC_XY_VEL_P_ACC)", "MPC_XY_VEL_P_ACC", 1.2, 5, 0.05, D6),
                       _p("Integral gain (MPC_XY_VEL_I_ACC)", "MPC_XY_VEL_I_ACC", 0.2, 10, 0.2, QT_TR_NOOP("Increase to reduce steady-state error (e.g. wind)")),
                       _p("Differential gain (MPC_XY_VEL_D_ACC)", "MPC_XY_VEL_D_ACC", 0.1, 2, 0.05, D2)] },
            { name: "Vertical", plot: [["localPosition", "vz"], ["localPositionSetpoint", "vz"]],
              params: [_p("Proportional gain (MPC_Z_VEL_P_ACC)", "MPC_Z_VEL_P_ACC", 2, 15, 0.5, D6),
                       _p("Integral gain (MPC_Z_VEL_I_ACC)", "MPC_Z_VEL_I_ACC", 0.2, 3, 0.05, QT_TR_NOOP("Increase to reduce steady-state error")),
                       _p("Differential gain (MPC_Z_VEL_D_ACC)", "MPC_Z_VEL_D_ACC", 0, 2, 0.05, D2)] }] },
    CopterPosition: { title: "Position", mode: modeVelocityAndPosition, unit: "m", seconds: 50, autoModeChange: false, autoTuning: false,
        extras: ["MPC_POS_MODE"],
        axes: [
            { name: "Horizontal", plotTitle: "Horizontal (Y direction, sidewards)", plot: [["localPosition", "y"], ["localPositionSetpoint", "y"]],
              params: [_p("Proportional gain (MPC_XY_P)", "MPC_XY_P", 0, 2, 0.05, D7)] },
            { name: "Vertical", plot: [["localPosition", "z"], ["localPositionSetpoint", "z"]],
              params: [_p("Proportional gain (MPC_Z_P)", "MPC_Z_P", 0, 2, 0.05, D7)] }] },
    PlaneRate: { title: "Rate", mode: modeRateAndAttitude, unit: "deg/s", seconds: 3, autoModeChange: true, autoTuning: true, extras: [],
        axes: [
            { name: "Roll", plot: _rates.Roll, params: [_p("Proportional gain (FW_RR_P)", "FW_RR_P", 0, 1, 0.005, QT_TR_NOOP("Proportional gain.")),
                _p("Differential Gain (FW_RR_D)", "FW_RR_D", 0, 1, 0.005, D2), _p("Integral Gain (FW_RR_I)", "FW_RR_I", 0, 0.5, 0.005, D3),
                _p("Feedforward Gain (FW_RR_FF)", "FW_RR_FF", 0, 10, 0.05, D8)] },
            { name: "Pitch", plot: _rates.Pitch, params: [_p("Proportional Gain (FW_PR_P)", "FW_PR_P", 0, 1, 0.005, QT_TR_NOOP("Proportional Gain.")),
                _p("Differential Gain (FW_PR_D)", "FW_PR_D", 0, 1, 0.005, D2), _p("Integral Gain (FW_PR_I)", "FW_PR_I", 0, 0.5, 0.005, D3),
                _p("Feedforward Gain (FW_PR_FF)", "FW_PR_FF", 0, 10, 0.05, D8)] },
            { name: "Yaw", plot: _rates.Yaw, params: [_p("Proportional Gain (FW_YR_P)", "FW_YR_P", 0, 1, 0.005, QT_TR_NOOP("Proportional Gain.")),
                _p("Differential Gain (FW_YR_D)", "FW_YR_D", 0, 1, 0.005, D2), _p("Integral Gain (FW_YR_I)", "FW_YR_I", 0, 50, 0.5, D3),
                _p("Feedforward Gain (FW_YR_FF)", "FW_YR_FF", 0, 10, 0.05, D8),
                _p("Roll control to yaw feedforward (FW_RLL_TO_YAW_FF)", "FW_RLL_TO_YAW_FF", 0, 1, 0.01, QT_TR_NOOP("Used to counteract the adverse yaw effect for fixed wings."))] }] },
    PlaneAttitude: { title: "Attitude", mode: modeRateAndAttitude, unit: "deg", seconds: 8, autoModeChange: true, autoTuning: true, extras: [],
        axes: [
            { name: "Roll", plot: _attitudes.Roll, params: [_p("Time constant (FW_R_TC)", "FW_R_TC", 0.4, 1, 0.05,
                QT_TR_NOOP("The latency between a roll step input and the achieved setpoint (inverse to a P gain)"))] },
            { name: "Pitch", plot: _attitudes.Pitch, params: [_p("Time Constant (FW_P_TC)", "FW_P_TC", 0.2, 1, 0.05,
                QT_TR_NOOP("The latency between a pitch step input and the achieved setpoint (inverse to a P gain)"))] }] },
    // The total energy controller of a plane: altitude and airspeed against their setpoints (from
    // the navigation controller's errors); offered only to a vehicle that has any of its gains.
    PlaneTECS: { title: "TECS", mode: modeAltitudeAndAirspeed, unit: "m", seconds: 30, autoModeChange: false, autoTuning: false,
        extras: [], optional: true,
        axes: [
            { name: "Altitude", plot: [["", "altitudeTuning"], ["", "altitudeTuningSetpoint"]],
              params: [_p("Altitude time constant (FW_T_ALT_TC)", "FW_T_ALT_TC", 2, 10, 0.5,
                          QT_TR_NOOP("Increase for a slower, smoother altitude response, reduce if the altitude follows its setpoint too slowly.")),
                       _p("Height rate feedforward (FW_T_HRATE_FF)", "FW_T_HRATE_FF", 0, 1, 0.05,
                          QT_TR_NOOP("Increase if the altitude lags behind its setpoint in climbs and descents.")),
                       _p("Pitch damping (FW_T_PTCH_DAMP)", "FW_T_PTCH_DAMP", 0, 2, 0.05, D2),
                       _p("Pitch integrator gain (FW_T_I_GAIN_PIT)", "FW_T_I_GAIN_PIT", 0, 2, 0.05,
                          QT_TR_NOOP("Increase to remove a steady altitude or airspeed offset, reduce when seeing slow oscillations."))] },
            { name: "Airspeed", unit: "m/s", plot: [["", "airSpeed"], ["", "airSpeedSetpoint"]],
              params: [_p("Airspeed time constant (FW_T_TAS_TC)", "FW_T_TAS_TC", 2, 10, 0.5,
                          QT_TR_NOOP("Increase for a slower, smoother airspeed response, reduce if the airspeed follows its setpoint too slowly.")),
                       _p("Throttle damping (FW_T_THR_DAMPING)", "FW_T_THR_DAMPING", 0, 1, 0.01, D2),
                       _p("Throttle integrator gain (FW_T_THR_INTEG)", "FW_T_THR_INTEG", 0, 1, 0.005,
                          QT_TR_NOOP("Increase to remove a steady energy error, reduce when seeing slow oscillations.")),
                       _p("Speed and altitude priority (FW_T_SPDWEIGHT)", "FW_T_SPDWEIGHT", 0, 2, 0.1,
                          QT_TR_NOOP("0 holds the altitude at the cost of airspeed, 2 the airspeed at the cost of altitude, 1 weighs both alike.")),
                       _p("Roll to throttle feedforward (FW_T_RLL2THR)", "FW_T_RLL2THR", 0, 20, 0.5,
                          QT_TR_NOOP("Increase if the aircraft loses airspeed or altitude in turns."))] },
            { name: "Climb and Sink", plotTitle: "Altitude (climb and sink limits)", plot: [["", "altitudeTuning"], ["", "altitudeTuningSetpoint"]],
              params: [_p("Maximum climb rate (FW_T_CLMB_MAX)", "FW_T_CLMB_MAX", 1, 15, 0.5,
                          QT_TR_NOOP("The climb rate at full throttle and trim airspeed: reduce if the airspeed drops in climbs.")),
                       _p("Minimum sink rate (FW_T_SINK_MIN)", "FW_T_SINK_MIN", 1, 5, 0.5,
                          QT_TR_NOOP("The sink rate at idle throttle and trim airspeed.")),
                       _p("Maximum sink rate (FW_T_SINK_MAX)", "FW_T_SINK_MAX", 1, 15, 0.5,
                          QT_TR_NOOP("Reduce if the airspeed rises too far in descents.")),
                       _p("Maximum vertical acceleration (FW_T_VERT_ACC)", "FW_T_VERT_ACC", 1, 10, 0.5,
                          QT_TR_NOOP("Reduce if changes between climbing and sinking are too abrupt."))] }] },
    SpacecraftRate: { title: "Rate", mode: modeRateAndAttitude, unit: "deg/s", seconds: 3, autoModeChange: false, autoTuning: false, extras: [],
        axes: [
            { name: "Roll", plot: _rates.Roll, params: _scRate("Roll", "ROLL") },
            { name: "Pitch", plot: _rates.Pitch, params: _scRate("Pitch", "PITCH") },
            { name: "Yaw", plot: _rates.Yaw, params: _scRate("Yaw", "YAW", "Derivative Gain").concat([_p("Integral Limit (SC_YR_INT_LIM)", "SC_YR_INT_LIM", 0, 5, 0.005,
                QT_TR_NOOP("Increase if the robot still has a steady-state error at maximum integral gain."))]) }] },
    SpacecraftAttitude: { title: "Attitude", mode: modeRateAndAttitude, unit: "deg", seconds: 8, autoModeChange: true, autoTuning: false, extras: [],
        axes: [
            { name: "Roll", plot: _attitudes.Roll, params: [_p("Proportional Gain (SC_ROLL_P)", "SC_ROLL_P", 1, 14, 0.5, D4)] },
            { name: "Pitch", plot: _attitudes.Pitch, params: [_p("Proportional Gain (SC_PITCH_P)", "SC_PITCH_P", 1, 14, 0.5, D4)] },
            { name: "Yaw", plot: _attitudes.Yaw, params: [_p("Proportional Gain (SC_YAW_P)", "SC_YAW_P", 1, 5, 0.1, D5)] }] },
    SpacecraftVelocity: { title: "Velocity", mode: modeVelocityAndPosition, unit: "m/s", seconds: 8, autoModeChange: false, autoTuning: false, extras: [],
        axes: [
            { name: "Velocity", plotTitle: "Velocity (X axis)", plot: [["localPosition", "vx"], ["localPositionSetpoint", "vx"]],
              params: [_p("Proportional gain (SPC_VEL_P)", "SPC_VEL_P", 0, 20, 0.05, D6), _p("Differential gain (SPC_VEL_D)", "SPC_VEL_D", 0, 3, 0.05, D2),
                       _p("Integral gain (SPC_VEL_I)", "SPC_VEL_I", 0, 10, 0.2, QT_TR_NOOP("Increase to reduce steady-state error (e.g. wind)")),
                       _p("Integral gain Limiter (SPC_VEL_I_LIM)", "SPC_VEL_I_LIM", 0, 5, 0.2, QT_TR_NOOP("Increase to enlarge the allowed integral compensation."))] }] },
    SpacecraftPosition: { title: "Position", mode: modeVelocityAndPosition, unit: "m", seconds: 50, autoModeChange: false, autoTuning: false, extras: [],
        axes: [
            { name: "Position", plotTitle: "Position (X direction)", plot: [["localPosition", "x"], ["localPositionSetpoint", "x"]],
              params: [_p("Proportional gain (SPC_POS_P)", "SPC_POS_P", 0, 20, 0.05, QT_TR_NOOP("Increase for more responsiveness, reduce if the position overshoots.")),
                       _p("Integral gain (SPC_POS_I)", "SPC_POS_I", 0, 2, 0.001, QT_TR_NOOP("Increase for faster convergence to zero steady-state error.")),
                       _p("Integral gain limit (SPC_POS_I_LIM)", "SPC_POS_I_LIM", 0, 2, 0.001, QT_TR_NOOP("Anti-windup limit for the position controller integral component.")),
                       _p("Position Error Limit (SPC_VEL_MAX)", "SPC_VEL_MAX", 0, 20, 0.05, QT_TR_NOOP("Increase for more responsiveness, reduce if the position overshoots."))] }] }
}

/// The tab list of a vehicle kind ("Copter", "Plane", "Spacecraft"): [{ buttonText, tuningPage }],
/// each tab's page being the file "PX4TuningComponent" + the tab's name + ".qml". An optional tab
/// is listed only when hasParameter (a function of a parameter name) finds one of its gains.
function tabList(kind, hasParameter) {
    const list = (_tabLists[kind] || []).filter(function(entry) {
        const settings = _tabs[entry[1]]
        return !settings || !settings.optional || (hasParameter !== undefined && hasGain(entry[1], hasParameter))
    })
    return list.map(function(entry) { return { buttonText: qsTr(entry[0]), tuningPage: "PX4TuningComponent" + entry[1] + ".qml" } })
}

/// Whether hasParameter (a function of a parameter name) finds any of the tab's gains.
function hasGain(name, hasParameter) {
    const settings = _tabs[name]
    return settings !== undefined && settings.axes.some(function(axis) {
        return axis.params.some(function(p) { return hasParameter(p.param) })
    })
}

/// A tab's settings, or null for an unknown name.
function tab(name) {
    return _tabs[name] || null
}
