import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of a submarine's failsafe actions.
ColumnLayout {
    id: root

    FactPanelController { id: controller }

    readonly property bool _olderFirmware: controller.vehicle ? controller.vehicle.versionCompare(3, 5, 0) < 0 : false
    readonly property var _fsGcsEnable: controller.getParameterFact(-1, "FS_GCS_ENABLE")
    readonly property var _fsLeakEnable: controller.getParameterFact(-1, "FS_LEAK_ENABLE")
    readonly property var _battFsLowAct: controller.getParameterFact(-1, "BATT_FS_LOW_ACT", false)
    readonly property var _fsEkfAction: _olderFirmware ? null : controller.getParameterFact(-1, "FS_EKF_ACTION")
    readonly property var _fsPilotInput: _olderFirmware ? null : controller.getParameterFact(-1, "FS_PILOT_INPUT")
    readonly property var _fsTempEnable: controller.getParameterFact(-1, "FS_TEMP_ENABLE")
    readonly property var _fsPressEnable: controller.getParameterFact(-1, "FS_PRESS_ENABLE")

    function _text(fact) {
        return fact ? fact.enumOrValueString : ""
    }

    spacing: 0

    VehicleSummaryRow { Layout.fillWidth: true; labelText: qsTr("GCS failsafe:"); valueText: root._text(root._fsGcsEnable) }
    VehicleSummaryRow { Layout.fillWidth: true; labelText: qsTr("Leak failsafe:"); valueText: root._text(root._fsLeakEnable) }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: !root._olderFirmware
        labelText: qsTr("Battery failsafe:")
        valueText: root._battFsLowAct ? root._text(root._battFsLowAct) : qsTr("Disabled")
    }
    VehicleSummaryRow { Layout.fillWidth: true; visible: !root._olderFirmware; labelText: qsTr("EKF failsafe:"); valueText: root._text(root._fsEkfAction) }
    VehicleSummaryRow { Layout.fillWidth: true; visible: !root._olderFirmware; labelText: qsTr("Pilot Input failsafe:"); valueText: root._text(root._fsPilotInput) }
    VehicleSummaryRow { Layout.fillWidth: true; labelText: qsTr("Int. Temperature failsafe:"); valueText: root._text(root._fsTempEnable) }
    VehicleSummaryRow { Layout.fillWidth: true; showDivider: false; labelText: qsTr("Int. Pressure failsafe:"); valueText: root._text(root._fsPressEnable) }
}
