pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The caster's mountpoints, one card each, the selected one highlighted; picking a row reports its
// mountpoint. The model's rows give `mountpoint` and `details`.
MOXListView {
    id: list

    // The mountpoint shown as selected.
    property string selectedMountpoint

    signal mountpointSelected(string mountpoint)

    readonly property real _maximumHeight: ScreenTools.defaultFontPixelHeight * 20

    implicitHeight: Math.min(contentHeight, _maximumHeight)
    Layout.preferredHeight: Math.min(contentHeight, _maximumHeight)
    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXPalette { id: rowPalette; colorGroupEnabled: list.enabled }

    delegate: Rectangle {
        id: row

        required property int index
        required property string mountpoint
        required property string details
        readonly property bool selected: mountpoint === list.selectedMountpoint

        objectName: "ntripMountpointRow_" + mountpoint
        width: ListView.view.width
        height: rowContent.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
        radius: ScreenTools.defaultFontPixelHeight / 4
        color: selected ? rowPalette.accent : (index % 2 === 0 ? rowPalette.windowCard : rowPalette.window)

        RowLayout {
            id: rowContent
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: ScreenTools.defaultFontPixelWidth
            anchors.rightMargin: ScreenTools.defaultFontPixelWidth
            anchors.verticalCenter: parent.verticalCenter
            spacing: ScreenTools.defaultFontPixelWidth

            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    spacing: ScreenTools.defaultFontPixelWidth

                    MOXLabel {
                        Layout.fillWidth: !row.selected
                        Layout.minimumWidth: 0
                        elide: Text.ElideRight
                        font.bold: true
                        textFormat: Text.PlainText
                        text: row.mountpoint
                        color: row.selected ? rowPalette.accentText : rowPalette.textPrimary
                    }
                    MOXLabel {
                        Layout.fillWidth: true
                        visible: row.selected
                        font.pointSize: ScreenTools.smallFontPointSize
                        text: qsTr("(selected)")
                        color: rowPalette.accentText
                    }
                }
                MOXLabel {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    elide: Text.ElideRight
                    font.pointSize: ScreenTools.smallFontPointSize
                    textFormat: Text.PlainText
                    text: row.details
                    color: row.selected ? rowPalette.accentText : rowPalette.colorGrey
                }
            }
            MOXButton {
                objectName: "ntripMountpointSelectButton"
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                enabled: !row.selected
                text: row.selected ? qsTr("Selected") : qsTr("Select")
                onClicked: list.mountpointSelected(row.mountpoint)
            }
        }
    }
}
