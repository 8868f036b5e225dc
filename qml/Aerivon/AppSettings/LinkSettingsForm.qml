import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Base of the link-type forms of the link editor: the configuration being edited and the
// editor's column layout. `saveSettings()` writes what the form holds back to the
// configuration; `validationError()` gives the reason the form's input cannot be saved, or "".
ColumnLayout {
    property var subEditConfig: null
    property real firstColumnWidth: ScreenTools.defaultFontPixelWidth * 12
    property real secondColumnWidth: ScreenTools.defaultFontPixelWidth * 30
    property real rowSpacing: ScreenTools.defaultFontPixelHeight / 2
    property real columnSpacing: ScreenTools.defaultFontPixelWidth / 2

    function saveSettings() {}
    function validationError() { return "" }

    spacing: rowSpacing
}
