import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the joystick component: the active joystick's status, kind, connection, inputs,
// battery, features and identity.
ColumnLayout {
    id: root

    property var vehicleComponent
    readonly property var _joystick: vehicleComponent ? vehicleComponent.activeJoystick : null

    function _inputsText() {
        const parts = []
        if (_joystick.axisCount > 0) parts.push(qsTr("%1 axes").arg(_joystick.axisCount))
        if (_joystick.buttonCount > 0) parts.push(qsTr("%1 buttons").arg(_joystick.buttonCount))
        if (_joystick.ballCount > 0) parts.push(qsTr("%1 balls").arg(_joystick.ballCount))
        if (_joystick.touchpadCount() > 0) parts.push(qsTr("%1 touchpads").arg(_joystick.touchpadCount()))
        return parts.join(", ")
    }
    // The feature names the setup component gives (one list for the summary and the page).
    readonly property string _featuresText: root.vehicleComponent && root.vehicleComponent.joystickFeaturesText !== undefined
                                            ? root.vehicleComponent.joystickFeaturesText : ""
    function _hex4(value) {
        return ("0000" + value.toString(16).toUpperCase()).slice(-4)
    }

    MOXPalette { id: summaryPalette }

    spacing: 0

    VehicleSummaryRow {
        objectName: "joystickSummary_status"
        Layout.fillWidth: true
        labelText: qsTr("Status")
        valueText: root.vehicleComponent ? root.vehicleComponent.joystickStatusText : ""
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._joystick !== null
        labelText: qsTr("Type")
        valueText: !root._joystick ? "" : (root._joystick.isGamepad ? (root._joystick.gamepadType !== "" ? root._joystick.gamepadType : qsTr("Gamepad")) : qsTr("Joystick"))
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._joystick !== null && root._joystick.connectionType !== ""
        labelText: qsTr("Connection")
        valueText: root._joystick ? root._joystick.connectionType : ""
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._joystick !== null
        labelText: qsTr("Inputs")
        valueText: root._joystick ? root._inputsText() : ""
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._joystick !== null && root._joystick.batteryPercent >= 0
        labelText: qsTr("Battery")
        valueText: !root._joystick ? "" : ("%1%".arg(root._joystick.batteryPercent) + (root._joystick.powerState !== "" ? " (" + root._joystick.powerState + ")" : ""))
        valueColor: root._joystick && root._joystick.batteryPercent < 20 ? summaryPalette.colorRed : ""
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._joystick !== null && root._featuresText !== ""
        labelText: qsTr("Features")
        valueText: root._joystick ? root._featuresText : ""
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._joystick !== null && root._joystick.vendorId > 0
        labelText: qsTr("Device ID")
        valueText: root._joystick ? "0x%1:0x%2".arg(root._hex4(root._joystick.vendorId)).arg(root._hex4(root._joystick.productId)) : ""
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._joystick !== null && root._joystick.playerIndex >= 0
        labelText: qsTr("Player")
        valueText: root._joystick ? String(root._joystick.playerIndex + 1) : ""
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._joystick !== null && root._joystick.isVirtual
        labelText: qsTr("Virtual")
        valueText: qsTr("Yes")
    }
}
