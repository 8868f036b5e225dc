import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the ArduPilot flight-safety settings: arming checks, geofence and return altitude.
ColumnLayout {
    id: root

    FactPanelController { id: controller }

    readonly property var _armingCheck: controller.getParameterFact(-1, "ARMING_CHECK", false)
    readonly property var _armingSkipCheck: controller.getParameterFact(-1, "ARMING_SKIPCHK", false)
    readonly property var _fenceEnable: controller.getParameterFact(-1, "FENCE_ENABLE", false)
    readonly property var _fenceType: controller.getParameterFact(-1, "FENCE_TYPE", false)
    readonly property var _fenceAction: controller.getParameterFact(-1, "FENCE_ACTION", false)
    readonly property var _rtlAlt: controller.getParameterFact(-1, "RTL_ALT_M", false)
    readonly property var _planeRtlAlt: controller.getParameterFact(-1, "RTL_ALTITUDE", false)
    readonly property bool _multiRotor: controller.vehicle ? controller.vehicle.multiRotor : false
    readonly property bool _fixedWing: controller.vehicle ? controller.vehicle.fixedWing : false

    readonly property string armingChecksText: {
        if (_armingCheck) {
            return (_armingCheck.rawValue & 1) ? qsTr("Enabled") : qsTr("Some disabled")
        }
        if (_armingSkipCheck) {
            return _armingSkipCheck.rawValue === 0 ? qsTr("Enabled") : qsTr("Some disabled")
        }
        return ""
    }
    readonly property string fenceTypeText: {
        if (!_fenceEnable || !_fenceType) {
            return ""
        }
        if (_fenceEnable.rawValue === 0 || _fenceType.rawValue === 0) {
            return qsTr("Disabled")
        }
        if (_fenceType.rawValue === 1) {
            return qsTr("Altitude")
        }
        if (_fenceType.rawValue === 2) {
            return qsTr("Circle")
        }
        return qsTr("Altitude,Circle")
    }
    readonly property string fenceActionText: {
        if (!_fenceAction) {
            return ""
        }
        switch (_fenceAction.rawValue) {
        case 0: return qsTr("Report only")
        case 1: return qsTr("RTL or Land")
        default: return qsTr("Unknown")
        }
    }

    spacing: 0

    // A row whose setting the vehicle does not have is left out rather than shown empty.
    VehicleSummaryRow { Layout.fillWidth: true; visible: valueText !== ""; labelText: qsTr("Arming Checks:"); valueText: root.armingChecksText }
    VehicleSummaryRow { Layout.fillWidth: true; visible: root._multiRotor && valueText !== ""; labelText: qsTr("GeoFence:"); valueText: root.fenceTypeText }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._multiRotor && root._fenceEnable !== null && root._fenceEnable.rawValue !== 0 && valueText !== ""
        labelText: qsTr("GeoFence:")
        valueText: root.fenceActionText
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._multiRotor && valueText !== ""
        labelText: qsTr("RTL min alt:")
        valueText: !root._rtlAlt ? "" : (root._rtlAlt.value === 0 ? qsTr("current") : root._rtlAlt.valueString + " " + root._rtlAlt.units)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._fixedWing && valueText !== ""
        showDivider: false
        labelText: qsTr("RTL min alt:")
        valueText: !root._planeRtlAlt ? "" : (root._planeRtlAlt.value < 0 ? qsTr("current") : root._planeRtlAlt.valueString + " " + root._planeRtlAlt.units)
    }
}
