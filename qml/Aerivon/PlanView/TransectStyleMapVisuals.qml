import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// What the transect patterns draw on the plan map: the area, the transects and the entry and
// exit points. While the pattern is the current item of an editable plan its area is edited
// through the map polygon visuals (vertex and centre drags, split markers, the vertex menu,
// and the editing toolbar: basic and circular areas, tracing point by point, KML/SHP files).
MapItemGroup {
    id: root

    required property var missionItem
    required property var map
    property var vehicle
    property bool interactive: true
    // Edits the area (the corridor edits its polyline instead).
    property bool areaHandles: true

    signal clicked(int sequenceNumber)

    MOXMapPolygonVisuals {
        objectName: "transectVisual_area"
        mapControl: root.map
        mapPolygon: root.missionItem.surveyAreaPolygon
        interactive: root.interactive && root.areaHandles && root.missionItem.isCurrentItem
        interiorColor: root.missionItem.patternError !== "" ? "#40ff4040" : "#3000c0ff"
        altColor: "#50ff4040"
        borderColor: root.missionItem.surveyAreaPolygon.showAltColor ? "#ff4040" : "#00a0ff"
        borderWidth: 2
    }
    MapPolyline {
        objectName: "transectVisual_transects"
        path: root.missionItem.visualTransectPoints
        line.color: "#ffffff"
        line.width: 2
    }
    // The legs that run into terrain, drawn red over the lines.
    PatternCollisionLegs {
        missionItem: root.missionItem
    }
    MapQuickItem {
        visible: root.missionItem.entryCoordinate.isValid
        coordinate: root.missionItem.entryCoordinate
        anchorPoint.x: entryLabel.width / 2
        anchorPoint.y: entryLabel.height / 2
        sourceItem: PatternPointLabel { id: entryLabel; text: qsTr("Entry") ; onClicked: root.clicked(root.missionItem.sequenceNumber) }
    }
    MapQuickItem {
        visible: root.missionItem.exitCoordinate.isValid
        coordinate: root.missionItem.exitCoordinate
        anchorPoint.x: exitLabel.width / 2
        anchorPoint.y: exitLabel.height / 2
        sourceItem: PatternPointLabel { id: exitLabel; text: qsTr("Exit"); onClicked: root.clicked(root.missionItem.sequenceNumber) }
    }
}
