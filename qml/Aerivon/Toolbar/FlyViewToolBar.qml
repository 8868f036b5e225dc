import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FlyView

// The toolbar across the top of the fly view: the application button, the vehicle's main
// status, "Disconnect" while the link is lost, the flight mode, the guided-action confirmation
// bar in the centre and the indicators on the right. Below it the message of the pending guided
// action; along its bottom edge the parameter download progress.
Item {
    id: control
    objectName: "flyViewToolBar"

    property var guidedController: null
    property var guidedValueSlider: null
    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool _communicationLost: activeVehicle && activeVehicle.vehicleLinkManager ? activeVehicle.vehicleLinkManager.communicationLost : false
    readonly property color _mainStatusBGColor: mainStatus.statusColor
    readonly property alias confirmDialog: confirmBar
    readonly property alias mainStatusIndicator: mainStatus
    readonly property alias messageStore: messages

    height: ScreenTools.toolbarHeight

    function dropMainStatusIndicatorTool(showMessages) {
        mainStatus.dropMainStatusIndicator(showMessages)
    }

    MOXPalette { id: toolbarPalette }

    VehicleMessages { id: messages }

    // The toolbar is opaque to the pointer. Its indicators answer taps with tap handlers, which
    // leave the press to whatever lies beneath; without this a tap on the logo or an indicator
    // also clicked the map under the toolbar (and opened its click panel).
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        anchors.fill: parent
        color: toolbarPalette.windowTransparent
    }

    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: leftRow.width + ScreenTools.defaultFontPixelWidth * 4
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: control._mainStatusBGColor }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    MOXFlickable {
        anchors.fill: parent
        contentWidth: Math.max(width, contentRow.implicitWidth)
        flickableDirection: Flickable.HorizontalFlick

        RowLayout {
            id: contentRow
            height: parent.height
            width: Math.max(control.width, implicitWidth)
            spacing: 0

            RowLayout {
                id: leftRow
                Layout.fillHeight: true
                Layout.leftMargin: ScreenTools.defaultFontPixelWidth
                spacing: ScreenTools.defaultFontPixelWidth * 2

                Image {
                    objectName: "toolbar_moxLogo"
                    Layout.preferredHeight: control.height * 0.7
                    Layout.preferredWidth: Layout.preferredHeight
                    source: "/res/MOXLogoFull.svg"
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                    MouseArea { anchors.fill: parent; onClicked: mainWindow.showToolSelectDialog() }
                }

                MainStatusIndicator {
                    id: mainStatus
                    objectName: "toolbar_mainStatusIndicator"
                    Layout.fillHeight: true
                    guidedController: control.guidedController
                    messageStore: messages
                }

                MOXButton {
                    objectName: "toolbar_disconnectButton"
                    text: qsTr("Disconnect")
                    visible: control._communicationLost
                    onClicked: control.activeVehicle.closeVehicle()
                }

                FlightModeIndicator {
                    objectName: "toolbar_flightModeIndicator"
                    Layout.fillHeight: true
                    visible: control.activeVehicle !== null
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: confirmBar.visible ? confirmBar.width : 0

                GuidedActionConfirm {
                    id: confirmBar
                    anchors.centerIn: parent
                    guidedController: control.guidedController
                    guidedValueSlider: control.guidedValueSlider
                    messageDisplay: messageDisplay
                }
            }

            FlyViewToolBarIndicators {
                Layout.fillHeight: true
                Layout.margins: ScreenTools.defaultFontPixelHeight * 0.66
            }
        }
    }

    // The pending action's message, opaque when it appears and faded after a while.
    Rectangle {
        id: messageDisplay
        objectName: "guidedActionMessage"
        anchors.top: parent.bottom
        anchors.topMargin: ScreenTools.defaultFontPixelHeight / 4
        x: Math.max(0, Math.min(control.width - width, confirmBar.mapToItem(control, 0, 0).x + confirmBar.width / 2 - width / 2))
        width: messageLabel.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
        height: messageLabel.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
        radius: ScreenTools.defaultBorderRadius
        color: toolbarPalette.windowTransparent
        visible: confirmBar.visible

        function showMessage() {
            fadeAnimation.stop()
            opacity = 1
            fadeTimer.restart()
        }
        function resetFade() {
            fadeTimer.stop()
            fadeAnimation.stop()
            opacity = 1
        }

        Timer { id: fadeTimer; interval: 4000; onTriggered: fadeAnimation.start() }
        NumberAnimation { id: fadeAnimation; target: messageDisplay; property: "opacity"; to: 0; duration: 500 }

        MOXLabel {
            id: messageLabel
            anchors.centerIn: parent
            width: Math.min(implicitWidth, ScreenTools.defaultFontPixelWidth * 30)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: confirmBar.message
        }
    }

    // Parameter download progress.
    Rectangle {
        objectName: "toolbar_loadProgress"
        anchors.bottom: parent.bottom
        height: parent.height * 0.05
        width: control.activeVehicle && control.activeVehicle.loadProgress > 0 && control.activeVehicle.loadProgress < 1
               ? control.activeVehicle.loadProgress * parent.width : 0
        color: toolbarPalette.colorGreen
    }
}
