import QtQuick
import MOX
import Aerivon.Controls

// Rate-controller tuning of a multirotor: the roll, pitch and yaw rate response against the
// setpoint, next to the autopilot's rate gains (ArduPilot ATC_RAT_*, PX4 MC_*RATE_*). PX4 also
// offers its in-flight auto-tuning.
SetupPage {
    id: page

    objectName: "vehicleTuningPage"
    pageName: qsTr("Tuning")
    pageDescription: qsTr("Tune the rate controllers while the vehicle flies: the chart follows the selected axis, the sliders change its gains at once.")

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool _px4: !!_vehicle && _vehicle.px4Firmware

    // Live values read by the chart's sampling (NaN while the vehicle sends none).
    function _vehicleValue(name) {
        return _vehicle && _vehicle[name] ? _vehicle[name].rawValue : NaN
    }
    function _setpointValue(name) {
        const group = _vehicle ? _vehicle.setpoint : null
        return group && group[name] ? group[name].rawValue : NaN
    }

    function _gains(prefixP, prefixI, prefixD, pMax, iMax, dMax) {
        const gains = [
            { title: qsTr("Proportional gain (%1)").arg(prefixP), description: qsTr("Higher values react harder to rate errors; too high oscillates."),
              param: prefixP, min: 0.01, max: pMax, step: pMax / 10 },
            { title: qsTr("Integral gain (%1)").arg(prefixI), description: qsTr("Removes a steady rate error; too high overshoots slowly."),
              param: prefixI, min: 0, max: iMax, step: iMax / 10 }
        ]
        if (prefixD !== "") {
            gains.push({ title: qsTr("Derivative gain (%1)").arg(prefixD), description: qsTr("Damps the response; too high makes the motors noisy."),
                         param: prefixD, min: 0, max: dMax, step: dMax / 10 })
        }
        return gains
    }

    function _axis(name, rateFact, gains) {
        return {
            name: name,
            plot: [
                { name: qsTr("Response"), get value() { return page._vehicleValue(rateFact) } },
                { name: qsTr("Setpoint"), get value() { return page._setpointValue(rateFact) } }
            ],
            params: gains
        }
    }

    readonly property var _axes: _px4
        ? [ _axis(qsTr("Roll"), "rollRate", _gains("MC_ROLLRATE_P", "MC_ROLLRATE_I", "MC_ROLLRATE_D", 0.5, 0.5, 0.01)),
            _axis(qsTr("Pitch"), "pitchRate", _gains("MC_PITCHRATE_P", "MC_PITCHRATE_I", "MC_PITCHRATE_D", 0.5, 0.5, 0.01)),
            _axis(qsTr("Yaw"), "yawRate", _gains("MC_YAWRATE_P", "MC_YAWRATE_I", "", 0.6, 0.5, 0)) ]
        : [ _axis(qsTr("Roll"), "rollRate", _gains("ATC_RAT_RLL_P", "ATC_RAT_RLL_I", "ATC_RAT_RLL_D", 0.5, 2, 0.05)),
            _axis(qsTr("Pitch"), "pitchRate", _gains("ATC_RAT_PIT_P", "ATC_RAT_PIT_I", "ATC_RAT_PIT_D", 0.5, 2, 0.05)),
            _axis(qsTr("Yaw"), "yawRate", _gains("ATC_RAT_YAW_P", "ATC_RAT_YAW_I", "", 2.5, 1, 0)) ]

    pageComponent: Component {
        PIDTuning {
            objectName: "vehicleTuningPage_pidTuning"
            width: page.availableWidth
            availableWidth: page.availableWidth
            availableHeight: page.availableHeight
            axis: page._axes
            unit: qsTr("deg/s")
            title: qsTr("Rate Controller")
            tuningMode: Vehicle.ModeRateAndAttitude
            showAutoModeChange: true
            showAutoTuning: page._px4
        }
    }
}
