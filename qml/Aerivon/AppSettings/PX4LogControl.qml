import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Starts and stops MAVLink 2 log streaming on a PX4 vehicle.
MOXGroupBox {
    id: control

    heading: qsTr("MAVLink 2.0 Logging (PX4 Pro Only)")

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _manager: _vehicle ? _vehicle.mavlinkLogManager : null
    readonly property bool _persistenceOff: Aerivon.settingsManager.appSettings.disableAllPersistence.rawValue === true
    readonly property bool _px4: !_vehicle || _vehicle.px4Firmware === true
    readonly property var _options: Aerivon.corePlugin ? Aerivon.corePlugin.options : null

    visible: _options !== null && _options.showPX4LogTransferOptions && _px4

    RowLayout {
        MOXLabel { text: qsTr("Manual Start/Stop:") }
        MOXButton {
            text: qsTr("Start Logging")
            enabled: control._manager && !control._manager.logRunning && control._manager.canStartLog && !control._persistenceOff
            onClicked: control._manager.startLogging()
        }
        MOXButton {
            text: qsTr("Stop Logging")
            enabled: control._manager && control._manager.logRunning && !control._persistenceOff
            onClicked: control._manager.stopLogging()
        }
    }
    MOXCheckBoxSlider {
        Layout.fillWidth: true
        text: qsTr("Enable automatic logging")
        enabled: !control._persistenceOff && control._manager
        checked: control._manager ? control._manager.enableAutoStart : false
        onClicked: if (control._manager) control._manager.enableAutoStart = checked
    }
}
