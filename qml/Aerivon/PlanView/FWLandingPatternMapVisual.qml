import QtQuick
import MOX

// A fixed-wing landing pattern on the plan map.
LandingPatternMapVisual {
}
