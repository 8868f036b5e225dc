import QtQuick
import QtQuick.Controls
import MOX

// A menu entry that takes no room while hidden, in the station's palette.
MenuItem {
    id: control

    readonly property MOXPalette _moxPalette: MOXPalette { colorGroupEnabled: control.enabled }

    height: visible ? implicitHeight : 0
    palette.windowText: _moxPalette.textPrimary
    palette.text: _moxPalette.textPrimary
    palette.light: _moxPalette.accentSubtle
    palette.midlight: _moxPalette.windowPanel
}
