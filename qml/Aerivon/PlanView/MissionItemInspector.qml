import QtQuick
import MOX
import Aerivon.Controls

// The inspector of the current mission item in the Mission tab: its number, moving it up or
// down, deleting it (not the mission start), why it is incomplete, and the item's own editor.
// The head is a column of its own, not a layout: the header regroups its buttons and the reason
// wraps by their width, and a layout that met both height changes in one pass gave up half-way
// (the reason stayed over the header).
Item {
    id: root

    required property var missionController
    required property var missionItem
    /// The list and inspector layout ("split" or "drillIn").
    property string layout: "split"

    signal back()

    readonly property int _index: missionItem ? missionController.visualItemIndexForObject(missionItem) : -1
    readonly property int _count: missionController.visualItems.count

    function _select(index) {
        if (index >= 0 && index < _count) {
            missionController.setCurrentPlanViewSeqNum(missionController.visualItems.get(index).sequenceNumber, false)
        }
    }

    readonly property real spacing: ScreenTools.defaultFontPixelHeight / 4

    Column {
        id: head
        width: parent.width
        spacing: root.spacing

        PlanInspectorHeader {
            objectName: "missionItemInspector_header"
            width: parent.width
            layout: root.layout
            title: root.missionItem ? qsTr("#%1").arg(root.missionItem.sequenceNumber) + "  " + root.missionItem.commandName : ""
            canDelete: root._index > 0
            canPrevious: root._index > 0
            canNext: root._index >= 0 && root._index < root._count - 1
            onBack: root.back()
            onPrevious: root._select(root._index - 1)
            onNext: root._select(root._index + 1)
            onDeleteClicked: root.missionController.removeVisualItem(root._index)

            MOXButton {
                objectName: "missionItemInspector_moveUp"
                visible: root._index > 1
                text: "\u25B2"
                small: true
                onClicked: root.missionController.moveVisualItem(root._index, root._index - 1)
            }
            MOXButton {
                id: inspectorMenuButton
                objectName: "missionItemInspector_menu"
                visible: root._index > 0
                text: "\u2630"
                small: true
                onClicked: inspectorMenu.popup(inspectorMenuButton, 0, inspectorMenuButton.height)
                MissionItemMenu {
                    id: inspectorMenu
                    objectName: "missionItemInspector_itemMenu"
                    missionController: root.missionController
                    missionItem: root.missionItem
                }
            }
            MOXButton {
                objectName: "missionItemInspector_moveDown"
                visible: root._index > 0 && root._index < root._count - 1
                text: "\u25BC"
                small: true
                onClicked: root.missionController.moveVisualItem(root._index, root._index + 1)
            }
        }
        MOXLabel {
            objectName: "missionItemInspector_incomplete"
            width: parent.width
            visible: root.missionItem !== null && root.missionItem.readyForSaveState !== 0
            wrapMode: Text.WordWrap
            color: "#d9534f"
            text: root.missionItem && root.missionItem.readyForSaveState === 1 ? qsTr("Incomplete: Waiting on terrain data.")
                                                                               : qsTr("Incomplete: Item not fully specified.")
        }
    }
    MOXFlickable {
        anchors.top: head.bottom
        anchors.topMargin: root.spacing
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: editorLoader.implicitHeight
        clip: true
        MissionItemEditorLoader {
            id: editorLoader
            objectName: "missionItemInspector_editor"
            width: parent.width - ScreenTools.defaultFontPixelWidth
            missionItem: root.missionItem
        }
    }
}
