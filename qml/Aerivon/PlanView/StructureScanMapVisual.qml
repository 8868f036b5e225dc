import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A structure scan on the plan map: the structure outline (edited through the map polygon
// visuals while the scan is the current item), the flight path around it with its legs that run
// into terrain drawn red, and the entry/exit point.
MapItemGroup {
    id: root

    required property var missionItem
    required property var map
    property var vehicle
    property bool interactive: true

    signal clicked(int sequenceNumber)

    MOXMapPolygonVisuals {
        objectName: "structureVisual_structure"
        mapControl: root.map
        mapPolygon: root.missionItem.structurePolygon
        interactive: root.interactive && root.missionItem.isCurrentItem
        interiorColor: root.missionItem.patternError !== "" ? "#40ff4040" : "#30ffffff"
        altColor: "#50ff4040"
        borderColor: root.missionItem.structurePolygon.showAltColor ? "#ff4040" : "#ffffff"
        borderWidth: 2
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
    PatternCollisionLegs {
        missionItem: root.missionItem
    }
}
