import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The mission of a plan as a list: the mission start first, then each item with its editor.
// New items go where the map is centred.
Rectangle {
    id: root

    required property var planMasterController

    readonly property var _missionController: planMasterController ? planMasterController.missionController : null

    color: Aerivon.globalPalette.windowCard
    radius: ScreenTools.defaultBorderRadius
    border.color: Aerivon.globalPalette.borderSubtle

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            Layout.fillWidth: true
            MOXLabel {
                Layout.fillWidth: true
                text: qsTr("Mission")
                font.pointSize: ScreenTools.mediumFontPointSize
            }
            MOXButton {
                objectName: "missionItemList_addTakeoff"
                // An explicit width: the button's own width follows from its label's.
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 14
                text: qsTr("Takeoff")
                onClicked: root._missionController.insertTakeoffItem(Aerivon.flightMapPosition, -1, true)
            }
            MOXButton {
                objectName: "missionItemList_addWaypoint"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 14
                text: qsTr("Waypoint")
                onClicked: root._missionController.insertSimpleMissionItem(Aerivon.flightMapPosition, -1, true)
            }
        }

        MOXFlickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: itemColumn.implicitHeight
            clip: true

            ColumnLayout {
                id: itemColumn
                width: parent.width - ScreenTools.defaultFontPixelWidth
                spacing: ScreenTools.defaultFontPixelHeight / 2

                Repeater {
                    model: root._missionController ? root._missionController.visualItems : null

                    ColumnLayout {
                        id: itemDelegate
                        required property var object
                        required property int index
                        Layout.fillWidth: true

                        RowLayout {
                            Layout.fillWidth: true
                            MOXLabel {
                                Layout.fillWidth: true
                                font.bold: true
                                text: itemDelegate.index === 0 ? qsTr("Mission Start")
                                                               : itemDelegate.object.sequenceNumber + "  " + itemDelegate.object.commandName
                            }
                            MOXButton {
                                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 9
                                text: qsTr("Delete")
                                small: true
                                visible: itemDelegate.index > 0
                                onClicked: root._missionController.removeVisualItem(itemDelegate.index)
                            }
                        }
                        Loader {
                            Layout.fillWidth: true
                            Component.onCompleted: setSource(itemDelegate.object.editorQml, { missionItem: itemDelegate.object })
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            height: 1
                            color: Aerivon.globalPalette.borderSubtle
                        }
                    }
                }
            }
        }
    }
}
