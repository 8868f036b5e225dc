import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Start and progress of an automatic tuning run of the active vehicle. Starting asks for a
// confirmation first; the run may only start while the vehicle flies (and is not landing).
ColumnLayout {
    id: control

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _autotune: _vehicle ? _vehicle.autotune : null

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXButton {
        id: startButton
        objectName: "autotuneUI_start"
        primary: true
        text: qsTr("Start AutoTune")
        enabled: !!control._vehicle && control._vehicle.airborne && !control._vehicle.landing
                 && !!control._autotune && !control._autotune.autotuneInProgress
        onClicked: Aerivon.showMessageDialog(control, text,
                                             qsTr("WARNING!") + "\n\n"
                                             + qsTr("The auto-tuning procedure should be executed with caution and requires the vehicle to fly stable enough before attempting the procedure!") + "\n\n"
                                             + qsTr("Before starting the auto-tuning process, make sure that:") + "\n"
                                             + qsTr("1. You have read the auto-tuning guide and have followed the preliminary steps") + "\n"
                                             + qsTr("2. The current control gains are good enough to stabilize the drone in presence of medium disturbances") + "\n"
                                             + qsTr("3. You are ready to abort the auto-tuning sequence by moving the RC sticks, if anything unexpected happens.") + "\n\n"
                                             + qsTr("Click Ok to start the auto-tuning process."),
                                             Dialog.Ok | Dialog.Cancel,
                                             function() { control._autotune.autotuneRequest() })
    }

    MOXLabel {
        objectName: "autotuneUI_status"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: control._autotune ? control._autotune.autotuneStatus : ""
    }

    ProgressBar {
        objectName: "autotuneUI_progress"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: control._autotune ? control._autotune.autotuneProgress : 0
    }
}
