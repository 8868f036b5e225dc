import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One entry of the required-setup checklist: the component's name and whether it is done, next
// or still to do.
Rectangle {
    id: root

    property string text
    property bool done: false
    property bool next: false
    property bool clickable: false
    signal clicked()

    MOXPalette { id: tilePalette }

    implicitHeight: tileRow.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    radius: ScreenTools.defaultFontPixelHeight / 4
    color: next ? tilePalette.accentSubtle : "transparent"
    border.color: done ? tilePalette.colorGreen : ((next || (tileMouse.containsMouse && clickable)) ? tilePalette.accent : tilePalette.borderSubtle)

    RowLayout {
        id: tileRow
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight / 4
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            MOXLabel { text: root.text; font.bold: true }
            MOXLabel {
                objectName: "vehicleSummaryTile_status"
                text: root.done ? qsTr("Done") : (root.next ? qsTr("Next") : qsTr("To do"))
                color: root.done ? tilePalette.successText : (root.next ? tilePalette.accent : tilePalette.textSecondary)
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
        Rectangle {
            visible: root.done
            implicitWidth: ScreenTools.defaultFontPixelHeight * 1.2
            implicitHeight: implicitWidth
            radius: width / 2
            color: "transparent"
            border.color: tilePalette.successText
            MOXLabel { anchors.centerIn: parent; text: "✓"; color: tilePalette.successText }
        }
    }
    MouseArea {
        id: tileMouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: root.clickable
        onClicked: root.clicked()
    }
}
