import QtQuick
import QtQuick3D
import Aerivon.GeoMap

// A thin vertical line from a floating marker down to the terrain, placed in the marker's 3D
// delegate and sized from its drop shadow's dropLength and dropLineScale. Its mesh and material
// are the marker's parts (one unit line for all, scaled to its length).
Model {
    property real dropLength: 0
    property real lineScale: 0
    property color lineColor: "white"
    property GeoMapMarkerParts parts: null

    geometry: parts ? parts.dropLine : null
    visible: dropLength > 0
    opacity: 0.75
    // The line's length runs along +y; the scene's heights are z.
    eulerRotation.x: 90
    position: Qt.vector3d(0, 0, -dropLength / 2)
    scale: Qt.vector3d(lineScale, dropLength / 100, lineScale)
    materials: parts ? [parts.lineMaterial(lineColor)] : []
}
