import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A structure scan on the plan map: the structure outline (with drag handles), the flight path
// around it and the entry/exit point.
MapItemGroup {
    id: root

    required property var missionItem
    required property var map
    property var vehicle
    property bool interactive: true

    signal clicked(int sequenceNumber)

    MapPolygon {
        objectName: "structureVisual_structure"
        path: root.missionItem.structurePolygon.path
        color: root.missionItem.patternError !== "" ? "#40ff4040" : "#30ffffff"
        border.color: root.missionItem.structurePolygon.showAltColor ? "#ff4040" : "#ffffff"
        border.width: 2
    }
    MapPolygon {
        objectName: "structureVisual_flight"
        path: root.missionItem.flightPolygon.path
        color: "transparent"
        border.color: "#00d0ff"
        border.width: 2
    }
    MapQuickItem {
        visible: root.missionItem.coordinate.isValid
        coordinate: root.missionItem.coordinate
        anchorPoint.x: entryLabel.width / 2
        anchorPoint.y: entryLabel.height / 2
        sourceItem: PatternPointLabel { id: entryLabel; text: qsTr("Entry") + " / " + qsTr("Exit"); onClicked: root.clicked(root.missionItem.sequenceNumber) }
    }
    PatternVertexHandles {
        visible: root.interactive
        shape: root.missionItem.structurePolygon
        map: root.map
    }
}
