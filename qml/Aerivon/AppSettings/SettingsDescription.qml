import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The short description below a settings row, in the small font, hidden when empty.
MOXLabel {
    Layout.fillWidth: true
    font.pointSize: ScreenTools.smallFontPointSize
    wrapMode: Text.WordWrap
    visible: text !== ""
    opacity: 0.8
}
