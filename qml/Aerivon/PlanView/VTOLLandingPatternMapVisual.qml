import QtQuick
import MOX

// A VTOL landing pattern on the plan map.
LandingPatternMapVisual {
}
