import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the ArduPilot failsafes: throttle failsafe by vehicle class and the battery
// failsafe actions of the first two monitors.
ColumnLayout {
    id: root

    FactPanelController { id: controller }

    readonly property bool _rover: controller.parameterExists(-1, "MODE1")
    readonly property var _fsThrEnable: controller.getParameterFact(-1, "FS_THR_ENABLE", false)
    readonly property var _thrFailsafe: controller.getParameterFact(-1, "THR_FAILSAFE", false)
    readonly property var _fsAction: controller.getParameterFact(-1, "FS_ACTION", false)
    readonly property var _fsCrashCheck: controller.getParameterFact(-1, "FS_CRASH_CHECK", false)
    readonly property var _battMonitor: controller.getParameterFact(-1, "BATT_MONITOR", false)
    readonly property var _battFsLowAct: controller.getParameterFact(-1, "BATT_FS_LOW_ACT", false)
    readonly property var _battFsCrtAct: controller.getParameterFact(-1, "BATT_FS_CRT_ACT", false)
    readonly property var _batt2Monitor: controller.getParameterFact(-1, "BATT2_MONITOR", false)
    readonly property var _batt2FsLowAct: controller.getParameterFact(-1, "BATT2_FS_LOW_ACT", false)
    readonly property var _batt2FsCrtAct: controller.getParameterFact(-1, "BATT2_FS_CRT_ACT", false)

    // The value's name; a second battery's setting whose metadata names no values borrows the
    // first battery's names (the two take the same actions), else its number is shown.
    function _enumText(fact, like) {
        if (!fact) {
            return ""
        }
        if (fact.enumStringValue !== "") {
            return fact.enumStringValue
        }
        if (like && like.enumValues) {
            for (let i = 0; i < like.enumValues.length; i++) {
                if (Number(like.enumValues[i]) === Number(fact.rawValue)) {
                    return like.enumStrings[i]
                }
            }
        }
        return fact.valueString
    }

    spacing: 0

    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: controller.vehicle && controller.vehicle.multiRotor
        labelText: qsTr("Throttle failsafe:")
        valueText: root._enumText(root._fsThrEnable)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: controller.vehicle && controller.vehicle.fixedWing
        labelText: qsTr("Throttle failsafe:")
        valueText: root._enumText(root._thrFailsafe)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._rover
        labelText: qsTr("Throttle failsafe:")
        valueText: root._enumText(root._fsThrEnable)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._rover
        labelText: qsTr("Failsafe Action:")
        valueText: root._enumText(root._fsAction)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._rover
        labelText: qsTr("Failsafe Crash Check:")
        valueText: root._enumText(root._fsCrashCheck)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._battMonitor !== null && root._battMonitor.rawValue !== 0
        labelText: qsTr("Batt1 low failsafe:")
        valueText: root._enumText(root._battFsLowAct)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._battFsCrtAct !== null && valueText !== ""
        labelText: qsTr("Batt1 critical failsafe:")
        valueText: root._enumText(root._battFsCrtAct)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._batt2Monitor !== null && root._batt2Monitor.rawValue !== 0 && valueText !== ""
        labelText: qsTr("Batt2 low failsafe:")
        valueText: root._enumText(root._batt2FsLowAct, root._battFsLowAct)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._batt2Monitor !== null && root._batt2Monitor.rawValue !== 0 && valueText !== ""
        showDivider: false
        labelText: qsTr("Batt2 critical failsafe:")
        valueText: root._enumText(root._batt2FsCrtAct, root._battFsCrtAct)
    }
}
