import QtQuick
import MOX

// Translucent panel page.
Rectangle {
    id: control

    property bool showBorder: true
    property real contentMargin: ScreenTools.defaultFontPixelHeight
    default property alias contentChildren: panelContent.data

    MOXPalette { id: panelPalette; colorGroupEnabled: control.enabled }

    color: panelPalette.windowTransparent
    border.width: showBorder ? 1 : 0
    border.color: panelPalette.borderSubtle
    radius: ScreenTools.defaultFontPixelHeight / 3

    Item {
        id: panelContent
        anchors.fill: parent
        anchors.margins: control.contentMargin / 2
        anchors.bottomMargin: control.contentMargin * 2
    }
}
