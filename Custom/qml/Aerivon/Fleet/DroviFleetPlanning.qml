import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The fleet planning page beside the fleet map: translated follower routes of the leader's mission
// (drawn on the fleet map while previewed), the upload with read-back and each follower's result,
// and below them the formation demonstration, which sends nothing to any aircraft.
Rectangle {
    id: page
    objectName: "drovi_fleetPlanning"
    color: Aerivon.globalPalette.window

    /// The fleet controller whose leader, selection, route controller and formation preview the
    /// page works on.
    property var fleet: null

    signal closeRequested()

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: page._margin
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
            objectName: "drovi_fleetPlanningScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroller.availableWidth
                spacing: page._margin * 2

                // The fleet map beside the page draws the tracks.
                DroviRoutePanel {
                    Layout.fillWidth: true
                    fleet: page.fleet
                    showCanvas: false
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Aerivon.globalPalette.borderSubtle
                }
                DroviFormationDemo {
                    Layout.fillWidth: true
                    fleet: page.fleet
                }
            }
        }
    }
}
