import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The active joystick while the joystick manager has one; orange while it is not enabled for
// the vehicle. The page describes the device.
Item {
    id: control
    objectName: "toolbar_joystickIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _manager: Aerivon.joystickManager !== undefined ? Aerivon.joystickManager : null
    readonly property var _joystick: _manager ? _manager.activeJoystick : null
    readonly property bool _enabled: _manager ? _manager.activeJoystickEnabledForActiveVehicle === true : false
    readonly property bool showIndicator: _joystick !== null && _joystick !== undefined

    implicitWidth: icon.width
    implicitHeight: icon.height

    MOXPalette { id: joystickPalette }

    MOXColoredImage {
        id: icon
        width: ScreenTools.defaultFontPixelHeight * 1.8
        height: width
        anchors.verticalCenter: parent.verticalCenter
        source: "/qmlimages/Joystick.svg"
        color: control.activeVehicle && !control._enabled ? joystickPalette.colorOrange : joystickPalette.textPrimary
        sourceSize.height: height
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(joystickPage, control)
    }

    Component {
        id: joystickPage
        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            readonly property var joystick: control._joystick
            MOXLabel { Layout.columnSpan: 2; font.bold: true; text: joystick && joystick.name ? joystick.name : qsTr("Joystick") }
            MOXLabel { text: qsTr("Enabled:") }
            MOXLabel {
                text: !control.activeVehicle ? qsTr("No Vehicle") : (control._enabled ? qsTr("Yes") : qsTr("No"))
                color: control.activeVehicle && !control._enabled ? joystickPalette.colorOrange : joystickPalette.textPrimary
            }
            MOXLabel { text: qsTr("Type:") }
            MOXLabel { text: joystick ? (joystick.gamepadType ? joystick.gamepadType : (joystick.isGamepad ? qsTr("Gamepad") : qsTr("Joystick"))) : "" }
            MOXLabel { text: qsTr("Inputs:") }
            MOXLabel {
                text: {
                    if (!joystick) {
                        return ""
                    }
                    const parts = [qsTr("%1 axes").arg(joystick.axisCount), qsTr("%1 buttons").arg(joystick.buttonCount)]
                    if (joystick.ballCount > 0) parts.push(qsTr("%1 balls").arg(joystick.ballCount))
                    if (joystick.touchpadCount() > 0) parts.push(qsTr("%1 touchpads").arg(joystick.touchpadCount()))
                    return parts.join(", ")
                }
            }
        }
    }
}
