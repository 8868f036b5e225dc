import QtQuick
import QtPositioning
import MOX
import Aerivon.GeoMap

// One rally point of a plan, tagged "R". PX4 takes a rally point for a place on the ground, so
// there the marker lies on the terrain; every other firmware (and no vehicle) flies to the point's
// altitude, so the marker floats there, on the drawn terrain's datum.
GeoMapMissionLabel {
    id: root

    property var rallyPoint: null
    property var vehicle: null
    property real homeAltitude: NaN
    property real homeTerrainBias: 0

    readonly property bool onGround: vehicle ? vehicle.px4Firmware : false
    property int _terrainRev: 0
    readonly property bool _terrainFrame: !!rallyPoint && rallyPoint.altitudeFrame === Aerivon.AltitudeFrameTerrain
    readonly property real _renderedAltitude: {
        void _terrainRev
        if (!rallyPoint) {
            return NaN
        }
        const altitude = rallyPoint.coordinate.altitude
        switch (rallyPoint.altitudeFrame) {
        case Aerivon.AltitudeFrameAbsolute:
            return altitude + homeTerrainBias
        case Aerivon.AltitudeFrameTerrain:
            return _terrainHeightAt(rallyPoint.coordinate) + altitude
        default:
            return homeAltitude + altitude + homeTerrainBias
        }
    }

    function _terrainHeightAt(coordinate) {
        return surfaceModel ? surfaceModel.terrainHeightAt(coordinate) : 0
    }

    objectName: "geoMapRallyPoint"
    //: rally point map item label
    label: qsTr("R")
    groundMarker: onGround
    altitudeMode: onGround ? GeoMapItem.ClampToGround : GeoMapItem.Absolute
    dragHeightAt: (_terrainFrame && surfaceModel) ? (coordinate => root._terrainHeightAt(coordinate) + root.rallyPoint.coordinate.altitude) : null
    coordinate: {
        if (!rallyPoint) {
            return QtPositioning.coordinate()
        }
        const stored = rallyPoint.coordinate
        return onGround ? stored : QtPositioning.coordinate(stored.latitude, stored.longitude, _renderedAltitude)
    }

    // Terrain lookups do not notify: a floating terrain-frame point asks again as tiles arrive.
    Connections {
        target: root.surfaceModel
        enabled: !root.onGround && root._terrainFrame
        function onTerrainHeightsChanged() {
            ++root._terrainRev
        }
    }
}
