import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The flight mode with its icon; a click opens a panel below the toolbar with a button per mode
// and, beside them, the return altitude, the landing descent rate and precision landing of the
// vehicle (where it has those parameters).
RowLayout {
    id: control
    objectName: "toolbar_flightModeMenuIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool showIndicator: true
    readonly property var _params: activeVehicle ? activeVehicle.parameterManager : null

    function _fact(name) {
        return _params && _params.parameterExists(-1, name) ? _params.getParameter(-1, name) : null
    }

    spacing: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette { id: menuPalette }

    MOXColoredImage {
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.5
        Layout.preferredWidth: Layout.preferredHeight
        Layout.alignment: Qt.AlignVCenter
        source: "/qmlimages/FlightModesComponentIcon.svg"
        color: menuPalette.textPrimary
        sourceSize.height: height
    }
    MOXLabel {
        objectName: "flightModeMenuIndicator_text"
        Layout.alignment: Qt.AlignVCenter
        text: control.activeVehicle ? control.activeVehicle.flightMode : qsTr("N/A")
        font.pointSize: ScreenTools.mediumFontPointSize
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: modeDrawer.open()
    }

    Popup {
        id: modeDrawer
        objectName: "flightModeMenuDrawer"
        parent: Overlay.overlay
        modal: true
        dim: false
        x: 0
        y: ScreenTools.toolbarHeight
        width: parent ? parent.width : 0
        padding: ScreenTools.defaultFontPixelHeight / 2
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            color: Qt.rgba(menuPalette.window.r, menuPalette.window.g, menuPalette.window.b, 0.75)
        }

        contentItem: RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth * 3

            GridLayout {
                Layout.alignment: Qt.AlignTop
                columns: Math.max(1, Math.ceil((control.activeVehicle ? control.activeVehicle.flightModes.length : 0) / 6))
                columnSpacing: ScreenTools.defaultFontPixelWidth
                rowSpacing: ScreenTools.defaultFontPixelHeight / 4
                flow: GridLayout.TopToBottom
                rows: 6

                MOXLayoutRepeater {
                    model: control.activeVehicle ? control.activeVehicle.flightModes : []
                    delegate: MOXButton {
                        required property string modelData
                        objectName: "flightModeMenuButton_" + modelData
                        Layout.fillWidth: true
                        text: modelData
                        primary: control.activeVehicle && control.activeVehicle.flightMode === modelData
                        onClicked: {
                            control.activeVehicle.flightMode = modelData
                            modeDrawer.close()
                        }
                    }
                }
            }

            GridLayout {
                Layout.alignment: Qt.AlignTop
                columns: 2
                columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                readonly property var rtlAltitude: control._fact("RTL_RETURN_ALT")
                readonly property var landSpeed: control.activeVehicle && !control.activeVehicle.fixedWing ? control._fact("MPC_LAND_SPEED") : null
                readonly property var precisionLanding: control._fact("RTL_PLD_MD")

                MOXLabel { text: qsTr("RTL Altitude"); visible: parent.rtlAltitude !== null }
                FactTextField { fact: parent.rtlAltitude; visible: fact !== null }
                MOXLabel { text: qsTr("Land Descent Rate:"); visible: parent.landSpeed !== null }
                FactTextField { fact: parent.landSpeed; visible: fact !== null }
                MOXLabel { text: qsTr("Precision Landing"); visible: parent.precisionLanding !== null }
                FactComboBox { fact: parent.precisionLanding; indexModel: false; visible: fact !== null }
            }
        }
    }
}
