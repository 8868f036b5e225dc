import QtQuick
import MOX

MOXLabel {
    MOXPalette { id: captionPalette; colorGroupEnabled: enabled }

    font.pointSize: ScreenTools.smallFontPointSize
    font.bold: true
    font.capitalization: Font.AllUppercase
    font.letterSpacing: ScreenTools.defaultFontPixelWidth * 0.15
    color: captionPalette.textSecondary
}
