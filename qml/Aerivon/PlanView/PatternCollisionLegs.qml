import QtQuick
import MOX
import Aerivon.FlightMap

// The legs of a pattern's own flight path that run into terrain, drawn red over its lines.
MapItemView {
    id: root

    required property var missionItem

    model: root.missionItem ? root.missionItem.flightPathSegments : null
    delegate: MapPolyline {
        required property var object
        objectName: "patternVisual_collision"
        visible: object.terrainCollision
        path: [object.coordinate1, object.coordinate2]
        line.color: "red"
        line.width: 3
    }
}
