import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The mission's flight path on the plan map: a line per segment (red where the segment runs
// into terrain, dashed colour for a region of interest in force), and the handle in the middle
// of the current item's incoming segment that inserts a waypoint there.
MapItemGroup {
    id: root

    property var missionController
    property bool interactive: true

    signal splitClicked(var coordinate)

    // All segments in one drawing: a large mission's thousands of segments cost no item each.
    MapSegmentLines {
        id: segmentLines
        objectName: "flightPathVisuals_segments"
        // Shown once all segments of a large mission are there: each frame with segments still
        // arriving would otherwise draw all of them again.
        model: IncrementalListModel { id: segmentModel; sourceModel: root.missionController ? root.missionController.simpleFlightPathSegments : null }
        visible: segmentModel.complete
        lineWidth: 3
        color: "#f6a43a"
        alertColor: "red"
        alertProperty: "terrainCollision"
        highlightColor: "#ffd24a"
        highlightProperty: "specialVisual"
        z: 1
    }

    DraggableMapMarker {
        objectName: "flightPathVisuals_split"
        readonly property var _segment: root.missionController ? root.missionController.splitSegment : null
        visible: root.interactive && _segment !== null && _segment.coordinate1.isValid && _segment.coordinate2.isValid
        coordinate: _segment ? _segment.coordinate1.atDistanceAndAzimuth(_segment.coordinate1.distanceTo(_segment.coordinate2) / 2,
                                                                      _segment.coordinate1.azimuthTo(_segment.coordinate2))
                             : QtPositioning.coordinate()
        label: "+"
        size: ScreenTools.defaultFontPixelHeight
        fillColor: "#555555"
        onClicked: root.splitClicked(coordinate)
    }
}
