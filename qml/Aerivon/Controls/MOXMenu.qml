import QtQuick
import QtQuick.Controls
import MOX

// A menu in the station's palette: the plain control draws a light menu whatever the palette,
// white on the dark one. Its entries (MOXMenuItem) take the palette's text colours.
Menu {
    id: control

    readonly property MOXPalette _moxPalette: MOXPalette { }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: control._moxPalette.window
        border.color: control._moxPalette.borderSubtle
    }
}
