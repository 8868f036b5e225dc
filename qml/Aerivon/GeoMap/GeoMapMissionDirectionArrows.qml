import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// The mission's direction arrows: one segment arrow for each segment in view that the mission
// controller marks for an arrow. A straight segment carries its chevron at three quarters of its
// chord; a terrain-frame segment, which the mission path drapes over the terrain, carries it on a
// short draped chord around that mark, so that it sits on the ribbon.
Item {
    id: root

    property var missionController: null
    property var scene: null
    property var surfaceModel: null
    property real homeTerrainBias: 0

    // In the flat map only the arrows in view (and a little around it) are made, as the mission's
    // markers, and of those only the ones whose tip stands clear of every chevron made before it
    // (a square a chevron wide around each tip): seen whole, a long mission's legs are a few pixels
    // each and their chevrons would lie over one another in a hatched band; one a chevron's width
    // along the route shows the same direction of travel. In 3D, and while the map turns to it,
    // every one whose chevron, at its height, is in front of the camera and in view.
    MapViewportFilterModel {
        id: arrowsInView
        sourceModel: root.missionController ? root.missionController.directionArrows : null
        map: root.scene
        margin: ScreenTools.defaultFontPixelHeight * 3
        markerSize: Qt.size(30, 30)
        markersRaised: !!root.scene && (root.scene.terrainScale > 0 || (!!root.scene.camera && root.scene.camera.mode === GeoMapCamera.Mode3D))
        heightBias: root.homeTerrainBias
    }

    Repeater {
        objectName: "geoMapDirectionArrowRepeater"
        model: arrowsInView

        delegate: GeoMapSegmentArrow {
            id: arrow
            required property var object

            readonly property bool _terrainLeg: !!root.surfaceModel
                                                && object.segmentType === FlightPathSegment.SegmentTypeTerrainFrame
            readonly property real _length: object.coordinate1.distanceTo(object.coordinate2)
            readonly property real _halfChordFraction: _length > 0 ? Math.min(0.05, 25 / _length) : 0.05
            property int _terrainRev: 0

            // The draped mission path at fraction f of the leg.
            function _drapedPoint(f) {
                const from = object.coordinate1
                const to = object.coordinate2
                const point = f === 0 || _length === 0 ? QtPositioning.coordinate(from.latitude, from.longitude)
                                                       : from.atDistanceAndAzimuth(f * _length, from.azimuthTo(to))
                const a1 = object.coord1AMSLAlt - root.surfaceModel.terrainHeightAt(from)
                const a2 = object.coord2AMSLAlt - root.surfaceModel.terrainHeightAt(to)
                point.altitude = root.surfaceModel.terrainHeightAt(point) + a1 + (a2 - a1) * f + root.homeTerrainBias
                return point
            }

            objectName: "geoMapDirectionArrow"
            scene: root.scene
            surfaceModel: root.surfaceModel
            visible: !isNaN(object.coord1AMSLAlt) && !isNaN(object.coord2AMSLAlt)
            fromCoord: {
                _terrainRev
                return _terrainLeg ? _drapedPoint(0.75 - _halfChordFraction)
                                   : QtPositioning.coordinate(object.coordinate1.latitude, object.coordinate1.longitude,
                                                              object.coord1AMSLAlt + root.homeTerrainBias)
            }
            toCoord: {
                _terrainRev
                return _terrainLeg ? _drapedPoint(0.75 + _halfChordFraction)
                                   : QtPositioning.coordinate(object.coordinate2.latitude, object.coordinate2.longitude,
                                                              object.coord2AMSLAlt + root.homeTerrainBias)
            }
            fraction: _terrainLeg ? 0.5 : 0.75

            Connections {
                target: root.surfaceModel
                enabled: arrow._terrainLeg
                ignoreUnknownSignals: true
                function onTerrainHeightsChanged() { ++arrow._terrainRev }
            }
        }
    }
}
