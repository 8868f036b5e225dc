import QtQuick
import QtQuick.Layouts
import MOX

Rectangle {
    id: control

    property string caption
    default property alias cellData: cellColumn.data

    MOXPalette { id: cellPalette; colorGroupEnabled: control.enabled }

    color: cellPalette.windowCard
    border.color: cellPalette.borderSubtle
    radius: ScreenTools.defaultBorderRadius * 2
    implicitWidth: cellColumn.implicitWidth + ScreenTools.defaultFontPixelWidth * 3
    implicitHeight: cellColumn.implicitHeight + ScreenTools.defaultFontPixelWidth * 3

    ColumnLayout {
        id: cellColumn
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth * 1.5
        spacing: ScreenTools.defaultFontPixelHeight * 0.25

        MOXCaptionLabel { visible: control.caption !== ""; text: control.caption }
    }
}
