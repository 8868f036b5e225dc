import QtQuick
import QtQuick.Controls
import MOX

Text {
    MOXPalette { id: labelPalette; colorGroupEnabled: enabled }

    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    color: labelPalette.textPrimary
    antialiasing: true
}
