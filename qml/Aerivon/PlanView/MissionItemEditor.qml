import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One mission item as a row of the plan tree: its number and command; a click makes it the
// current item, which opens its editor below the row and offers moving it up or down and
// deleting it (the mission start stays first and cannot be deleted).
Rectangle {
    id: root

    required property var missionController
    required property var missionItem

    readonly property bool _current: missionItem && missionItem.isCurrentItem
    readonly property int _index: missionController && missionItem ? missionController.visualItemIndexForObject(missionItem) : -1
    readonly property int _count: missionController ? missionController.visualItems.count : 0

    implicitHeight: content.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    radius: ScreenTools.defaultBorderRadius
    color: _current ? Qt.rgba(0.95, 0.55, 0.15, 0.12) : "transparent"
    border.color: _current ? "#e0882b" : Aerivon.globalPalette.borderSubtle

    MouseArea {
        anchors.fill: parent
        onClicked: root.missionController.setCurrentPlanViewSeqNum(root.missionItem.sequenceNumber, false)
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: ScreenTools.defaultFontPixelHeight / 4

        // The number and command are never cut: where they and the buttons do not fit on one
        // line, the buttons go to a line of their own below.
        GridLayout {
            Layout.fillWidth: true
            columns: titleLabel.implicitWidth + columnSpacing + headerButtons.implicitWidth <= width ? 2 : 1
            MOXLabel {
                id: titleLabel
                objectName: "missionItemEditor_title"
                Layout.fillWidth: true
                font.bold: true
                wrapMode: Text.Wrap
                text: root._index === 0 ? qsTr("Mission Start") : root.missionItem.sequenceNumber + "  " + root.missionItem.commandName
            }
            RowLayout {
                id: headerButtons
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                MOXLabel {
                    visible: root._index > 0 && root.missionItem.readyForSaveState !== 0
                    text: qsTr("Incomplete")
                    color: "#e0882b"
                    font.pointSize: ScreenTools.smallFontPointSize
                }
                MOXButton {
                    objectName: "missionItemEditor_moveUp"
                    visible: root._current && root._index > 1
                    text: "\u25B2"
                    small: true
                    onClicked: root.missionController.moveVisualItem(root._index, root._index - 1)
                }
                MOXButton {
                    objectName: "missionItemEditor_moveDown"
                    visible: root._current && root._index > 0 && root._index < root._count - 1
                    text: "\u25BC"
                    small: true
                    onClicked: root.missionController.moveVisualItem(root._index, root._index + 1)
                }
                MOXButton {
                    id: editorMenuButton
                    objectName: "missionItemEditor_menu"
                    visible: root._current && root._index > 0
                    text: "\u2630"
                    small: true
                    onClicked: editorMenu.popup(editorMenuButton, 0, editorMenuButton.height)
                    MissionItemMenu {
                        id: editorMenu
                        missionController: root.missionController
                        missionItem: root.missionItem
                    }
                }
                MOXButton {
                    objectName: "missionItemEditor_delete"
                    visible: root._index > 0
                    text: qsTr("Delete")
                    small: true
                    onClicked: root.missionController.removeVisualItem(root._index)
                }
            }
        }
        MissionItemEditorLoader {
            Layout.fillWidth: true
            missionItem: root._current ? root.missionItem : null
        }
    }
}
