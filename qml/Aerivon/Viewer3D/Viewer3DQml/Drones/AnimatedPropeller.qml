import QtQuick
import QtQuick3D

// A propeller that turns about the model's vertical axis through its hub: still on the ground
// when disarmed (flightMode 0), one turn per second when armed (1), one turn per 0.3 s when
// airborne (2). Stopping leaves the blade at the angle it had.
Node {
    id: propeller

    required property url meshSource
    required property vector3d pivotPoint
    property int flightMode: 0
    property real rotationTarget: 360

    readonly property int _armedDuration: 1000
    readonly property int _flyingDuration: 300

    // What the spin is doing now, for whoever shows or checks it.
    readonly property bool spinning: spin.running
    readonly property int spinDuration: spin.duration
    readonly property real angle: hub.eulerRotation.y

    position: pivotPoint

    function _applyFlightMode() {
        if (flightMode === 1) {
            spin.duration = _armedDuration
        } else if (flightMode === 2) {
            spin.duration = _flyingDuration
        }
        if (flightMode !== 0) {
            spin.restart()
        } else {
            spin.stop()
        }
    }

    onFlightModeChanged: _applyFlightMode()
    // A vehicle already armed or airborne when the model appears spins at once, at its speed.
    Component.onCompleted: if (flightMode !== 0) _applyFlightMode()

    Node {
        id: hub
        pivot: propeller.pivotPoint

        // The propeller material is the parts' default one.
        DronePart {
            meshSource: propeller.meshSource
        }
    }

    PropertyAnimation {
        id: spin
        target: hub
        property: "eulerRotation.y"
        from: 0
        to: propeller.rotationTarget
        duration: 1000
        loops: Animation.Infinite
    }
}
