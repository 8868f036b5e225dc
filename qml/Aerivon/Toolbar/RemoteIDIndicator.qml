import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "Indicators.js" as Indicators

// The Remote ID state of the active vehicle while its Remote ID manager is available: red for
// an error (no device communication, not good to arm, emergency), yellow for a warning (no usable
// GCS position, basic ID missing, operator ID needed but not valid), green otherwise. The page
// shows the flags and declares or clears an emergency with a press and hold.
Item {
    id: control
    objectName: "toolbar_remoteIDIndicator"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _manager: activeVehicle ? activeVehicle.remoteIDManager : null
    readonly property var _settings: Aerivon.settingsManager ? Aerivon.settingsManager.remoteIDSettings : null
    readonly property bool showIndicator: _manager !== null && _manager !== undefined && _manager.available === true
    readonly property bool _regionEU: _settings ? Number(_settings.region.rawValue) === 1 : false
    readonly property bool _sendOperatorId: _settings ? _settings.sendOperatorID.rawValue === true : false
    readonly property bool _operatorIdValid: _settings ? _settings.operatorIDValidForRegion === true : false
    readonly property int state_: Indicators.remoteIdState({
        haveVehicle: activeVehicle !== null,
        commsGood: _manager ? _manager.ridDeviceCommsGood : false,
        armGood: _manager ? _manager.armStatusGoodToArm : false,
        emergency: _manager ? _manager.emergencyDeclared : false,
        gcsGpsGood: _manager ? _manager.gcsPositionUsable : false,
        basicIdGood: _manager ? !_manager.vehicleReportsBasicIDMissing : false,
        operatorIdValid: _operatorIdValid,
        regionEU: _regionEU,
        sendOperatorId: _sendOperatorId })

    implicitWidth: icon.width
    implicitHeight: icon.height

    MOXPalette { id: ridPalette }

    Item {
        id: icon
        width: ScreenTools.defaultFontPixelHeight * 1.8
        height: width
        anchors.verticalCenter: parent.verticalCenter
        MOXColoredImage {
            objectName: "toolbar_remoteIDIcon"
            anchors.fill: parent
            source: "/qmlimages/RidIconMan.svg"
            color: ridPalette[Indicators.remoteIdColorName(control.state_)]
            sourceSize.height: height
        }
        MOXColoredImage {
            anchors.fill: parent
            source: "/qmlimages/RidIconText.svg"
            color: ridPalette.textPrimary
            sourceSize.height: height
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(ridPage, control)
    }

    Component {
        id: ridPage

        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2
            readonly property var manager: control._manager
            readonly property bool commsGood: manager ? manager.ridDeviceCommsGood : false

            MOXLabel { font.bold: true; text: qsTr("RemoteID Status") }

            Flow {
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                spacing: ScreenTools.defaultFontPixelWidth
                Repeater {
                    model: [
                        { text: qsTr("ARM STATUS"), good: manager ? manager.armStatusGoodToArm : false, show: commsGood },
                        { text: commsGood ? qsTr("RID COMMS") : qsTr("NOT CONNECTED"), good: commsGood, show: true },
                        { text: qsTr("GCS GPS"), good: manager ? manager.gcsPositionUsable : false, show: commsGood },
                        { text: qsTr("BASIC ID"), good: manager ? !manager.vehicleReportsBasicIDMissing : false, show: commsGood },
                        { text: qsTr("OPERATOR ID"), good: control._operatorIdValid, show: commsGood && (control._sendOperatorId || control._regionEU) }
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        visible: modelData.show
                        width: flagText.width + ScreenTools.defaultFontPixelWidth * 2
                        height: flagText.height * 1.8
                        radius: height / 4
                        color: modelData.good ? ridPalette.colorGreen : ridPalette.colorRed
                        MOXLabel { id: flagText; anchors.centerIn: parent; text: modelData.text; color: "white"; font.bold: true }
                    }
                }
            }

            MOXLabel {
                visible: commsGood
                text: manager && manager.emergencyDeclared ? qsTr("EMERGENCY HAS BEEN DECLARED, Press and Hold for 3 seconds to cancel")
                                                           : qsTr("Press and Hold below button to declare emergency")
            }

            Rectangle {
                objectName: "toolbar_remoteIDEmergencyButton"
                visible: commsGood
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 3
                radius: ScreenTools.defaultFontPixelWidth
                color: emergencyArea.pressed || highlightTimer.running ? Qt.lighter(ridPalette.colorRed, 1.3) : ridPalette.colorRed
                MOXLabel {
                    anchors.centerIn: parent
                    font.bold: true
                    color: "white"
                    text: manager && manager.emergencyDeclared ? qsTr("Clear Emergency") : qsTr("EMERGENCY")
                }
                Timer { id: highlightTimer; interval: 350 }
                MouseArea {
                    id: emergencyArea
                    anchors.fill: parent
                    pressAndHoldInterval: manager && manager.emergencyDeclared ? 3000 : 800
                    onPressAndHold: {
                        highlightTimer.restart()
                        if (manager) {
                            manager.setEmergency(!manager.emergencyDeclared)
                        }
                    }
                }
            }
        }
    }
}
