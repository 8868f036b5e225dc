import QtQuick
import QtQuick.Controls
import MOX

// A tab of a MOXTabBar in the palette's colours. The style's own tabs take the Qt palette, whose
// unchosen tab is dark grey with white text whatever the colour scheme: here the chosen tab is the
// page's colour, underlined in the accent, and the others the panel colour, all with the palette's
// text.
TabButton {
    id: control

    MOXPalette { id: tabPalette; colorGroupEnabled: control.enabled }

    width: implicitWidth
    font.family: ScreenTools.normalFontFamily
    font.pointSize: ScreenTools.defaultFontPointSize

    contentItem: Text {
        text: control.text
        font: control.font
        color: tabPalette.textPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: control.checked ? tabPalette.window : tabPalette.windowPanel
        border.color: tabPalette.borderSubtle
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 2
            visible: control.checked
            color: tabPalette.accent
        }
    }
}
