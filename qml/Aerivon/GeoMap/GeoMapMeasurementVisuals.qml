import QtQuick
import QtQuick.Shapes
import QtPositioning
import MOX
import Aerivon.GeoMap

// A measuring tool's path projected on the scene with its ends "A" and "B", while the tool
// measures. `measurement` offers active, path, pointA and pointB. The item's origin must be the
// viewport's top-left corner: the path is drawn in viewport pixels.
Item {
    id: root

    property var scene: null
    property var surfaceModel: null
    property var measurement: null
    // Prefix of the parts' object names.
    property string namePrefix: "geoMap"

    readonly property bool measuring: measurement !== null && measurement.active === true

    GeoMapProjectedPath {
        id: measurementPath
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinates: root.measuring ? root.measurement.path : []
    }
    Shape {
        objectName: root.namePrefix + "_measurementPath"
        visible: root.measuring && measurementPath.projected
        ShapePath {
            strokeColor: "#2fb7ff"
            strokeWidth: 3
            fillColor: "transparent"
            PathPolyline { path: measurementPath.screenPoints }
        }
    }
    GeoMapMissionLabel {
        objectName: root.namePrefix + "_measurementPointA"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root.measuring && root.measurement.pointA.isValid
        coordinate: root.measuring ? root.measurement.pointA : QtPositioning.coordinate()
        groundMarker: true
        label: "A"
    }
    GeoMapMissionLabel {
        objectName: root.namePrefix + "_measurementPointB"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root.measuring && root.measurement.pointB.isValid
        coordinate: root.measuring ? root.measurement.pointB : QtPositioning.coordinate()
        groundMarker: true
        label: "B"
    }
}
