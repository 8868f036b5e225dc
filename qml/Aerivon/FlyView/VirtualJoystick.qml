import QtQuick
import MOX
import Aerivon.Controls

// The on-screen joystick: two thumb pads whose positions go to the active vehicle 25 times a
// second as manual control (roll and pitch on the right pad, yaw and throttle on the left, the
// other way round in left-handed mode). Nothing is sent without a vehicle that has finished
// connecting.
Item {
    id: control
    objectName: "virtualJoystick"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    readonly property bool leftHanded: _appSettings ? _appSettings.virtualJoystickLeftHandedMode.rawValue === true : false
    readonly property bool autoCenterThrottle: _appSettings ? _appSettings.virtualJoystickAutoCenterThrottle.rawValue === true : false
    readonly property bool enabledBySetting: _appSettings ? _appSettings.virtualJoystick.rawValue === true : false
    readonly property bool _rover: activeVehicle ? activeVehicle.rover === true : false
    readonly property alias leftStick: leftStick
    readonly property alias rightStick: rightStick
    readonly property bool thumbDown: leftStick.touchActive || rightStick.touchActive
    // How many manual control sends this view made (for the status of the joystick).
    property int sendCount: 0

    // The values the vehicle gets now: (roll, pitch, yaw, thrust).
    function currentValues() {
        return leftHanded ? [leftStick.xAxis, leftStick.yAxis, rightStick.xAxis, rightStick.yAxis]
                          : [rightStick.xAxis, rightStick.yAxis, leftStick.xAxis, leftStick.yAxis]
    }

    function sendValues() {
        const vehicle = activeVehicle
        if (!enabledBySetting || !vehicle || vehicle.initialConnectComplete !== true) {
            return false
        }
        const v = currentValues()
        vehicle.virtualTabletJoystickValue(v[0], v[1], v[2], v[3])
        sendCount++
        return true
    }

    // Recentres both pads; the throttle keeps its value across a height change.
    function calibrate() {
        const throttle = leftStick.yAxis
        leftStick.resize(throttle)
        rightStick.resize(rightStick.yAxisReCenter ? (rightStick.yAxisPositiveRangeOnly ? 0.5 : 0) : rightStick.yAxis)
        leftStick.reCenter()
        rightStick.reCenter()
    }
    onHeightChanged: calibrate()
    onWidthChanged: calibrate()
    Component.onCompleted: calibrate()

    Timer {
        interval: 40
        repeat: true
        running: control.enabledBySetting && control.visible
        onTriggered: control.sendValues()
    }

    JoystickThumbPad {
        id: leftStick
        objectName: "virtualJoystick_left"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: parent.height
        height: parent.height
        yAxisPositiveRangeOnly: !control._rover && !control.leftHanded
        yAxisReCenter: control.autoCenterThrottle
        uiTotalWidth: control.width
        uiRealX: control.mapToItem(null, 0, 0).x
    }

    JoystickThumbPad {
        id: rightStick
        objectName: "virtualJoystick_right"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: parent.height
        height: parent.height
        yAxisPositiveRangeOnly: !control._rover && control.leftHanded
        yAxisReCenter: true
        uiTotalWidth: control.width
        uiRealX: control.mapToItem(null, 0, 0).x
    }
}
