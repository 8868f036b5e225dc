import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The rounded panel that holds a row page's content in one column.
Rectangle {
    id: panel

    default property alias content: panelColumn.data

    MOXPalette { id: panelPalette }

    color: panelPalette.windowPanel
    border.color: panelPalette.borderSubtle
    border.width: 1
    radius: ScreenTools.defaultBorderRadius * 2
    implicitWidth: panelColumn.implicitWidth + ScreenTools.defaultFontPixelHeight
    implicitHeight: panelColumn.implicitHeight + ScreenTools.defaultFontPixelHeight

    ColumnLayout {
        id: panelColumn
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight / 2
        spacing: ScreenTools.defaultFontPixelHeight / 2
    }
}
