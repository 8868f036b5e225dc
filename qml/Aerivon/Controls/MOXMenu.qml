import QtQuick
import QtQuick.Controls
import MOX

// A menu in the station's palette: the plain control draws a light menu whatever the palette,
// white on the dark one. Its entries (MOXMenuItem) take the palette's text colours.
Menu {
    id: control

    readonly property MOXPalette _moxPalette: MOXPalette { }

    // As wide as its widest entry: the plain control stays as wide as its background and elided
    // a longer entry ("Reset to vehicle's configuration ...").
    function _widestEntryWidth() {
        let widest = 0
        for (let i = 0; i < count; i++) {
            const entry = itemAt(i)
            if (entry && entry.visible && entry.implicitWidth > widest) {
                widest = entry.implicitWidth
            }
        }
        return widest
    }
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, _widestEntryWidth() + leftPadding + rightPadding)

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: control._moxPalette.window
        border.color: control._moxPalette.borderSubtle
    }
}
