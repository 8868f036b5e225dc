import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The mission of a plan as a list: the mission start first, then each item. A click makes an
// item the current one; only the current item shows its editor. The current item can be moved
// up or down and deleted. New items go after the current item, at the map's centre.
Rectangle {
    id: root

    required property var planMasterController
    /// The map's centre, where the list's own insert buttons place items.
    property var mapCenter: Aerivon.flightMapPosition

    readonly property var _missionController: planMasterController ? planMasterController.missionController : null
    readonly property int _insertIndex: _missionController ? _missionController.currentPlanViewVIIndex + 1 : -1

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
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12
                text: qsTr("Takeoff")
                small: true
                onClicked: root._missionController.insertTakeoffItem(root.mapCenter, root._insertIndex, true)
            }
            MOXButton {
                objectName: "missionItemList_addWaypoint"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12
                text: qsTr("Waypoint")
                small: true
                onClicked: root._missionController.insertSimpleMissionItem(root.mapCenter, root._insertIndex, true)
            }
            PatternInsertButton {
                objectName: "missionItemList_addPattern"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 14
                small: true
                missionController: root._missionController
                mapCenter: root.mapCenter
                insertIndex: root._insertIndex
            }
        }

        // While the plan is empty: the plan templates, usable once home is set.
        ColumnLayout {
            objectName: "missionItemList_templates"
            Layout.fillWidth: true
            visible: root.planMasterController && root.planMasterController.showCreateFromTemplate
            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: root._missionController && root._missionController.homePositionSet
                      ? qsTr("Start from a template (optional)")
                      : qsTr("Click in the map to set the planned home position, then start from a template or add items.")
            }
            Flow {
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth
                Repeater {
                    model: root.planMasterController ? root.planMasterController.planCreators : null
                    MOXButton {
                        required property var object
                        objectName: "missionItemList_template_" + object.name
                        text: object.name
                        enabled: root._missionController.homePositionSet
                        opacity: enabled ? 1 : 0.5
                        onClicked: {
                            if (object.blankPlan) {
                                root.planMasterController.userSelectedManualCreation = true
                            } else {
                                object.createPlan(root.mapCenter)
                            }
                        }
                    }
                }
            }
        }

        MOXFlickable {
            id: flickable
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: itemColumn.implicitHeight
            clip: true

            ColumnLayout {
                id: itemColumn
                width: flickable.width - ScreenTools.defaultFontPixelWidth
                spacing: ScreenTools.defaultFontPixelHeight / 4

                Repeater {
                    model: root._missionController ? root._missionController.visualItems : null
                    // (each item's row)

                    Rectangle {
                        id: itemDelegate
                        required property var object
                        required property int index
                        readonly property bool _current: object.isCurrentItem
                        objectName: "missionItemList_item_" + index
                        Layout.fillWidth: true
                        implicitHeight: itemContent.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
                        radius: ScreenTools.defaultBorderRadius
                        color: _current ? Qt.rgba(0.95, 0.55, 0.15, 0.12) : "transparent"
                        border.color: _current ? "#e0882b" : Aerivon.globalPalette.borderSubtle

                        MouseArea {
                            anchors.fill: parent
                            onClicked: root._missionController.setCurrentPlanViewSeqNum(itemDelegate.object.sequenceNumber, false)
                        }

                        ColumnLayout {
                            id: itemContent
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: ScreenTools.defaultFontPixelHeight / 4

                            RowLayout {
                                Layout.fillWidth: true
                                MOXLabel {
                                    Layout.fillWidth: true
                                    font.bold: true
                                    elide: Text.ElideRight
                                    text: itemDelegate.index === 0 ? qsTr("Mission Start")
                                                                   : itemDelegate.object.sequenceNumber + "  " + itemDelegate.object.commandName
                                }
                                MOXLabel {
                                    visible: itemDelegate.index > 0 && itemDelegate.object.specifiesCoordinate
                                    text: itemDelegate.object.distance > 0 ? Math.round(itemDelegate.object.distance) + " m" : ""
                                    color: Aerivon.globalPalette.textSecondary
                                    font.pointSize: ScreenTools.smallFontPointSize
                                }
                                MOXButton {
                                    objectName: "missionItemList_moveUp"
                                    visible: itemDelegate._current && itemDelegate.index > 1
                                    text: "\u25B2"
                                    small: true
                                    onClicked: root._missionController.moveVisualItem(itemDelegate.index, itemDelegate.index - 1)
                                }
                                MOXButton {
                                    objectName: "missionItemList_moveDown"
                                    visible: itemDelegate._current && itemDelegate.index > 0
                                             && itemDelegate.index < root._missionController.visualItems.count - 1
                                    text: "\u25BC"
                                    small: true
                                    onClicked: root._missionController.moveVisualItem(itemDelegate.index, itemDelegate.index + 1)
                                }
                                MOXButton {
                                    objectName: "missionItemList_delete"
                                    text: qsTr("Delete")
                                    small: true
                                    visible: itemDelegate.index > 0
                                    onClicked: root._missionController.removeVisualItem(itemDelegate.index)
                                }
                            }
                            MissionItemEditorLoader {
                                Layout.fillWidth: true
                                missionItem: itemDelegate._current ? itemDelegate.object : null
                            }
                        }
                    }
                }

                SectionHeader {
                    id: transformHeader
                    objectName: "missionItemList_transformHeader"
                    Layout.fillWidth: true
                    text: qsTr("Transform Mission")
                    checkable: true
                    checked: false
                }
                TransformEditor {
                    Layout.fillWidth: true
                    visible: transformHeader.checked
                    missionController: root._missionController
                    mapCenter: root.mapCenter
                }
            }
        }
    }
}
