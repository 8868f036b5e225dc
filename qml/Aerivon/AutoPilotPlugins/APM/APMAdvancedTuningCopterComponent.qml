import QtQuick
import MOX
import Aerivon.Controls

// Per-gain tuning of the ArduPilot multirotor attitude and rate controllers beside the live rate
// chart (response against setpoint) of the selected axis.
SetupPage {
    id: page

    objectName: "apmAdvancedTuningPage"

    function _vehicleValue(name) {
        return _vehicle && _vehicle[name] ? _vehicle[name].rawValue : NaN
    }
    function _setpointValue(name) {
        const group = _vehicle ? _vehicle.setpoint : null
        return group && group[name] ? group[name].rawValue : NaN
    }
    function _param(title, param, min, max, step) {
        return { title: title, description: "", param: param, min: min, max: max, step: step }
    }
    function _axis(name, rateFact, params) {
        return {
            name: name,
            plot: [
                { name: "Response", get value() { return page._vehicleValue(rateFact) } },
                { name: "Setpoint", get value() { return page._setpointValue(rateFact) } }
            ],
            params: params
        }
    }

    readonly property var _axes: [
        _axis(qsTr("Roll"), "rollRate", [
            _param(qsTr("Roll axis angle controller P gain"), "ATC_ANG_RLL_P", 3, 12, 1),
            _param(qsTr("Roll axis rate controller P gain"), "ATC_RAT_RLL_P", 0.001, 0.5, 0.025),
            _param(qsTr("Roll axis rate controller I gain"), "ATC_RAT_RLL_I", 0.01, 2, 0.05),
            _param(qsTr("Roll axis rate controller D gain"), "ATC_RAT_RLL_D", 0.0, 0.05, 0.001)]),
        _axis(qsTr("Pitch"), "pitchRate", [
            _param(qsTr("Pitch axis angle controller P gain"), "ATC_ANG_PIT_P", 3, 12, 1),
            _param(qsTr("Pitch axis rate controller P gain"), "ATC_RAT_PIT_P", 0.001, 0.5, 0.025),
            _param(qsTr("Pitch axis rate controller I gain"), "ATC_RAT_PIT_I", 0.01, 2, 0.05),
            _param(qsTr("Pitch axis rate controller D gain"), "ATC_RAT_PIT_D", 0.0, 0.05, 0.001)]),
        _axis(qsTr("Yaw"), "yawRate", [
            _param(qsTr("Yaw axis angle controller P gain"), "ATC_ANG_YAW_P", 3, 12, 1),
            _param(qsTr("Yaw axis rate controller P gain"), "ATC_RAT_YAW_P", 0.1, 2.5, 0.05),
            _param(qsTr("Yaw axis rate controller I gain"), "ATC_RAT_YAW_I", 0.01, 1, 0.05)])
    ]

    pageComponent: Component {
        PIDTuning {
            objectName: "apmAdvancedTuning_pidTuning"
            width: page.availableWidth
            availableWidth: page.availableWidth
            availableHeight: page.availableHeight
            axis: page._axes
            unit: qsTr("deg/s")
            title: qsTr("Rate")
            chartDisplaySec: 3
            tuningMode: Vehicle.ModeDisabled
        }
    }
}
