import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// What the transect patterns draw on the plan map: the area, the transects and the entry and
// exit points; the area's vertices can be dragged while the plan is edited.
MapItemGroup {
    id: root

    required property var missionItem
    required property var map
    property var vehicle
    property bool interactive: true
    // Draws the area's vertex handles (the corridor drags its polyline instead).
    property bool areaHandles: true

    signal clicked(int sequenceNumber)

    MapPolygon {
        objectName: "transectVisual_area"
        path: root.missionItem.surveyAreaPolygon.path
        color: root.missionItem.patternError !== "" ? "#40ff4040" : "#3000c0ff"
        border.color: root.missionItem.surveyAreaPolygon.showAltColor ? "#ff4040" : "#00a0ff"
        border.width: 2
    }
    MapPolyline {
        objectName: "transectVisual_transects"
        path: root.missionItem.visualTransectPoints
        line.color: "#ffffff"
        line.width: 2
    }
    // The legs that run into terrain, drawn red over the lines.
    MapItemView {
        model: root.missionItem.flightPathSegments
        delegate: MapPolyline {
            required property var object
            objectName: "transectVisual_collision"
            visible: object.terrainCollision
            path: [object.coordinate1, object.coordinate2]
            line.color: "red"
            line.width: 3
        }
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
    PatternVertexHandles {
        visible: root.interactive && root.areaHandles
        shape: root.areaHandles ? root.missionItem.surveyAreaPolygon : null
        map: root.map
    }
}
