import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX

MOXPopupDialog {
    id: root

    property var vehicle
    property var missionItem
    property var map
    property bool flyThroughCommandsAllowed: false

    // The mission command metadata tree (the program's own unless a caller supplies another).
    property var commandTree: Aerivon.missionCommandTree
    readonly property var _tree: commandTree

    title: qsTr("Select Mission Command")
    buttons: Dialog.Cancel

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            spacing: ScreenTools.defaultFontPixelWidth
            MOXLabel { text: qsTr("Category:") }
            MOXComboBox {
                id: categoryCombo
                objectName: "missionCommandDialog_category"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                model: root._tree ? root._tree.categoriesForVehicle(root.vehicle) : []
                // The category of the item's command, else the first one ("All commands" holds
                // every command where the firmware offers no categories).
                Component.onCompleted: {
                    const index = root.missionItem ? find(root.missionItem.category) : -1
                    currentIndex = index >= 0 ? index : 0
                }
            }
        }

        MOXLayoutRepeater {
            model: root._tree && categoryCombo.currentText !== ""
                   ? root._tree.getCommandsForCategory(root.vehicle, categoryCombo.currentText, root.flyThroughCommandsAllowed) : []

            Rectangle {
                objectName: "missionCommandDialog_command_" + modelData.command
                Layout.fillWidth: true
                implicitHeight: commandColumn.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
                implicitWidth: ScreenTools.defaultFontPixelWidth * 40
                color: Aerivon.globalPalette.windowCard
                radius: ScreenTools.defaultBorderRadius

                Column {
                    id: commandColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: ScreenTools.defaultFontPixelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    MOXLabel { text: modelData.friendlyName; font.bold: true }
                    MOXLabel { width: parent.width; text: modelData.description; wrapMode: Text.WordWrap }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        root.missionItem.setMapCenterHintForCommandChange(root.map.center)
                        root.missionItem.command = modelData.command
                        root.close()
                    }
                }
            }
        }
    }
}
