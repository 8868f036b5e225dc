import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A wrapped note in the small font and the secondary colour; hidden while empty.
MOXLabel {
    MOXPalette { id: notePalette }
    Layout.fillWidth: true
    visible: text !== ""
    wrapMode: Text.WordWrap
    font.pointSize: ScreenTools.smallFontPointSize
    color: notePalette.textSecondary
}
