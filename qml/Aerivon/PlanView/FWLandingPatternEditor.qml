import QtQuick
import MOX

// The editor of a fixed-wing landing pattern.
LandingPatternEditor {
    fixedWing: true
    dragHint: qsTr("Drag the loiter point to adjust landing direction for wind and obstacles.")
    notes: [qsTr("* Approximate glide slope altitudes."), qsTr("* Actual flight path will vary."), qsTr("* Avoid tailwind on landing.")]
}
