import QtQuick
import QtQuick.Shapes
import QtPositioning
import MOX
import Aerivon.GeoMap

// What the fixed-wing and VTOL landing patterns share on the map: the final leg from the approach
// (or the loiter exit) down to the touchdown point, the loiter ring, and the approach and landing
// markers. Read-only: the markers only report clicks, which stand for the whole pattern. Lines are
// projected at their heights above mean sea level, so the final leg descends in 3D. The item's
// origin must be the viewport's top-left corner.
Item {
    id: root

    property var item
    property var scene: null
    property var surfaceModel: null
    property real homeTerrainBias: 0
    property string landingLabel: ""
    property real node3DOpacity: 1
    property bool pickable: true

    signal clicked()

    readonly property bool _landingCoordSet: !!item && item.landingCoordSet
    readonly property bool _useLoiterToAlt: !!item && !!item.useLoiterToAlt.rawValue
    readonly property real _approachAltAMSL: (item ? item.amslEntryAlt : NaN) + homeTerrainBias
    readonly property real _landAltAMSL: (item ? item.amslExitAlt : NaN) + homeTerrainBias
    readonly property var _flightPath: {
        if (!item) {
            return []
        }
        const start = _useLoiterToAlt ? item.slopeStartCoordinate : item.finalApproachCoordinate
        return [_atAltitude(start, _approachAltAMSL), _atAltitude(item.landingCoordinate, _landAltAMSL)]
    }

    function _atAltitude(coordinate, altitude) {
        return QtPositioning.coordinate(coordinate.latitude, coordinate.longitude, altitude)
    }

    GeoMapProjectedPath {
        id: flightPathProjector
        objectName: "geoMapLandingFlightPathProjector"
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.Absolute
        coordinates: root._flightPath
    }

    Shape {
        objectName: "geoMapLandingFlightPath"
        visible: root._landingCoordSet && flightPathProjector.projected

        ShapePath {
            strokeColor: Aerivon.globalPalette.mapMissionTrajectory
            strokeWidth: 2
            fillColor: "transparent"

            PathPolyline {
                path: flightPathProjector.screenPoints
            }
        }
    }

    GeoMapProjectedPath {
        id: loiterPath
        objectName: "geoMapLandingLoiterProjector"
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.Absolute
        coordinates: (root._useLoiterToAlt && root.item.finalApproachCoordinate.isValid && root.item.loiterRadius.rawValue > 0)
                     ? circleCoordinates(root._atAltitude(root.item.finalApproachCoordinate, root._approachAltAMSL),
                                         root.item.loiterRadius.rawValue)
                     : []
    }

    Shape {
        objectName: "geoMapLandingLoiterRing"
        visible: root._useLoiterToAlt && loiterPath.projected

        ShapePath {
            strokeColor: "green"
            strokeWidth: 2
            fillColor: "transparent"

            PathPolyline {
                path: loiterPath.screenPoints
            }
        }
    }

    GeoMapMissionLabel {
        id: approachMarker
        objectName: "geoMapLandingApproachMarker"
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.Absolute
        coordinate: root.item ? root._atAltitude(root.item.finalApproachCoordinate, root._approachAltAMSL) : QtPositioning.coordinate()
        index: root.item ? root.item.sequenceNumber : -1
        label: root._useLoiterToAlt ? qsTr("Loiter") : qsTr("Approach")
        checked: !!root.item && root.item.isCurrentItem
        node3DOpacity: root.node3DOpacity
        visible: root._landingCoordSet

        MouseArea {
            anchors.fill: parent
            enabled: root.pickable
            onClicked: root.clicked()
        }
    }

    GeoMapMissionLabel {
        id: landingMarker
        objectName: "geoMapLandingPointMarker"
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.Absolute
        coordinate: root.item ? root._atAltitude(root.item.landingCoordinate, root._landAltAMSL) : QtPositioning.coordinate()
        index: root.item ? root.item.lastSequenceNumber : -1
        label: root.landingLabel
        checked: !!root.item && root.item.isCurrentItem
        node3DOpacity: root.node3DOpacity
        visible: root._landingCoordSet

        MouseArea {
            anchors.fill: parent
            enabled: root.pickable
            onClicked: root.clicked()
        }
    }
}
