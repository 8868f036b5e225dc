import QtQuick
import MOX
import Aerivon.FlightMap

// A survey on the plan map: its polygon with drag handles, transects, entry and exit.
TransectStyleMapVisuals {
}
