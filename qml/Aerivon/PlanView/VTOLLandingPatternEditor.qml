import QtQuick
import MOX

// The editor of a VTOL landing pattern.
LandingPatternEditor {
    fixedWing: false
    dragHint: qsTr("Drag the loiter point to adjust landing direction for wind and obstacles as well as distance to land point.")
    notes: [qsTr("* Actual flight path will vary."), qsTr("* Avoid tailwind on approach to land."),
            qsTr("* Ensure landing distance is enough to complete transition.")]
}
