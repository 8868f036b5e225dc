import QtQuick

// Swallows presses, releases and wheel events so they never reach the items below.
MouseArea {
    hoverEnabled: true
    preventStealing: true
    onPressed: (mouse) => mouse.accepted = true
    onReleased: (mouse) => mouse.accepted = true
    onWheel: (wheel) => wheel.accepted = true
}
