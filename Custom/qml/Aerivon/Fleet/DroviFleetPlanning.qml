import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The fleet planning page: translated follower routes of the leader's mission, with their
// preview drawn north-up, the upload with read-back and each follower's result.
Rectangle {
    id: page
    objectName: "drovi_fleetPlanning"
    color: Aerivon.globalPalette.window

    /// The fleet controller whose leader, selection and route controller the page works on.
    property var fleet: null

    signal closeRequested()

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    // The page lies over the fleet view: presses on its empty parts stay here.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        spacing: page._margin

        RowLayout {
            Layout.fillWidth: true
            MOXLabel {
                objectName: "drovi_routePlanningTitle"
                Layout.fillWidth: true
                text: qsTr("Translated routes")
                font.bold: true
                font.pointSize: ScreenTools.mediumFontPointSize
            }
            MOXButton {
                objectName: "drovi_routePlanningClose"
                text: qsTr("Back to fleet")
                onClicked: page.closeRequested()
            }
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            DroviRoutePanel {
                width: scroller.availableWidth
                fleet: page.fleet
                showCanvas: true
            }
        }
    }
}
