import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A landing pattern on the plan map: until its landing point is set a click anywhere on the map
// sets it (and turns the approach into the takeoff's heading); then the approach point, the
// slope start, the landing point, the lines between them and the loiter circle, with the legs
// that run into terrain drawn red. The approach and landing points can be dragged.
MapItemGroup {
    id: root

    required property var missionItem
    required property var map
    property var vehicle
    property bool interactive: true
    property string landingLabel: qsTr("Land")

    signal clicked(int sequenceNumber)

    function _dragTo(mouseArea, mouse) {
        var point = mouseArea.mapToItem(root.map, mouse.x, mouse.y)
        return root.map.toCoordinate(Qt.point(point.x, point.y), false)
    }

    // A map click sets a new pattern's landing point.
    MouseArea {
        objectName: "landingVisual_setLanding"
        x: 0
        y: 0
        width: root.map ? root.map.width : 0
        height: root.map ? root.map.height : 0
        visible: root.interactive && !root.missionItem.landingCoordSet
        onClicked: function(mouse) {
            var coordinate = root._dragTo(this, mouse)
            coordinate.latitude = Math.round(coordinate.latitude * 1e8) / 1e8
            coordinate.longitude = Math.round(coordinate.longitude * 1e8) / 1e8
            root.missionItem.landingCoordinate = coordinate
            root.missionItem.setLandingHeadingToTakeoffHeading()
        }
    }

    MapCircle {
        visible: root.missionItem.landingCoordSet && root.missionItem.useLoiterToAlt.rawValue
        center: root.missionItem.finalApproachCoordinate
        radius: root.missionItem.loiterRadius.rawValue
        color: "transparent"
        border.color: "#ffd000"
        border.width: 2
    }
    MapPolyline {
        objectName: "landingVisual_path"
        visible: root.missionItem.landingCoordSet
        path: root.missionItem.landingCoordSet ? [root.missionItem.slopeStartCoordinate, root.missionItem.landingCoordinate] : []
        line.color: "#ffd000"
        line.width: 3
    }
    // The legs of the approach and descent that run into terrain.
    PatternCollisionLegs {
        missionItem: root.missionItem
    }
    Repeater {
        model: root.missionItem.landingCoordSet ? 2 : 0
        MapQuickItem {
            id: pointItem
            required property int index
            readonly property bool _approach: index === 0
            coordinate: _approach ? root.missionItem.finalApproachCoordinate : root.missionItem.landingCoordinate
            anchorPoint.x: pointLabel.width / 2
            anchorPoint.y: pointLabel.height / 2
            sourceItem: PatternPointLabel {
                id: pointLabel
                markerColor: pointItem._approach ? "#c08000" : "#c02020"
                text: pointItem._approach ? (root.missionItem.useLoiterToAlt.rawValue ? qsTr("Loiter") : qsTr("Approach")) : root.landingLabel
                onClicked: root.clicked(root.missionItem.sequenceNumber)
                MouseArea {
                    anchors.fill: parent
                    enabled: root.interactive
                    preventStealing: true
                    onPositionChanged: function(mouse) {
                        if (!pressed) {
                            return
                        }
                        var coordinate = root._dragTo(this, mouse)
                        if (!coordinate.isValid) {
                            return
                        }
                        if (pointItem._approach) {
                            root.missionItem.finalApproachCoordinate = coordinate
                        } else {
                            root.missionItem.landingCoordinate = coordinate
                        }
                    }
                }
            }
        }
    }
}
