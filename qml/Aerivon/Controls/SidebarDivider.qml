import QtQuick
import MOX

Item {
    implicitHeight: ScreenTools.defaultFontPixelHeight / 2
    implicitWidth: ScreenTools.defaultFontPixelWidth

    MOXPalette { id: dividerPalette }

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        color: dividerPalette.borderSubtle
    }
}
