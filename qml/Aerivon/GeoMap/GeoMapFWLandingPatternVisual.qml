import QtQuick
import QtQuick.Shapes
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// The fixed-wing landing pattern: the shared landing visuals plus the 15 × 100 m landing area
// around the touchdown point, the glide slope standing in 3D from the area's near edge up to the
// slope start (red while the pattern runs into terrain), labels turned along the approach as it
// runs on screen, and badges with the slope's heights. The shapes are laid out on the ground from
// great-circle distances and azimuths; only the label rotation follows the camera.
GeoMapLandingPatternVisuals {
    id: root

    readonly property real _landingWidthMeters: 15
    readonly property real _landingLengthMeters: 100
    readonly property real _landingAreaBearing: _landingCoordSet ? item.landingCoordinate.azimuthTo(item.slopeStartCoordinate) : 0
    readonly property real _angleRadians: Math.atan((_landingWidthMeters / 2) / (_landingLengthMeters / 2))
    readonly property real _angleDegrees: _angleRadians * (180 / Math.PI)
    readonly property real _hypotenuse: (_landingWidthMeters / 2) / Math.sin(_angleRadians)
    readonly property var _landingAreaCorner1: _landingCorner(_landingAreaBearing - _angleDegrees)
    readonly property var _landingAreaCorner2: _landingCorner(_landingAreaBearing + _angleDegrees)
    readonly property var _landingAreaCorner3: _landingCorner(_landingAreaBearing + (180 - _angleDegrees))
    readonly property var _landingAreaCorner4: _landingCorner(_landingAreaBearing - (180 - _angleDegrees))
    readonly property var _glideSlopeThirdCoordinate: item ? (_useLoiterToAlt ? item.slopeStartCoordinate : item.finalApproachCoordinate)
                                                           : QtPositioning.coordinate()
    readonly property bool _showExtendedVisuals: _landingCoordSet
    readonly property real _screenBearing: _bearingOnScreen(bearingPath.projected, bearingPath.screenPoints)
    readonly property real _finalApproachAltitudeMeters: item ? item.finalApproachAltitude.rawValue : NaN
    readonly property real _landingAltitudeMeters: item ? item.landingAltitude.rawValue : NaN
    readonly property real _glideSlopeAdjacent: item ? item.landingCoordinate.distanceTo(_glideSlopeThirdCoordinate) : NaN
    // A slope start on the touchdown point has no slope: the triangle lies flat and the badges read 0.
    readonly property real _glideSlopeAngleRadians: _glideSlopeAdjacent > 0
                                                    ? Math.atan((_finalApproachAltitudeMeters - _landingAltitudeMeters) / _glideSlopeAdjacent)
                                                    : 0
    readonly property real _transitionDistance: _landingLengthMeters / 2
    readonly property real _transitionAltitudeMeters: Math.tan(_glideSlopeAngleRadians) * _transitionDistance
    readonly property real _midSlopeAltitudeMeters: Math.tan(_glideSlopeAngleRadians)
                                                    * (_transitionDistance + (_glideSlopeAdjacent - _transitionDistance) / 2)
    readonly property int _angleIncrement: _landingAreaBearing > 180 ? -90 : 90
    readonly property var _transitionCoordinate: item ? item.landingCoordinate.atDistanceAndAzimuth(_transitionDistance, _landingAreaBearing)
                                                      : QtPositioning.coordinate()
    readonly property var _midSlopeCenterCoordinate: _transitionCoordinate.atDistanceAndAzimuth(
                                                         _transitionCoordinate.distanceTo(_glideSlopeThirdCoordinate) / 2, _landingAreaBearing)

    // The rotation that lays a label along a screen bearing without turning it upside down:
    // from 270 up to 360, or from 0 to 90 degrees.
    function _adjustedBearing(rawBearing) {
        let adjusted = rawBearing < 0 ? rawBearing + 360 : rawBearing
        if (adjusted > 180) {
            adjusted -= 180
        }
        adjusted -= 90
        return adjusted < 0 ? adjusted + 360 : adjusted
    }

    // Clockwise from straight up the screen, from the projected landing point to the projected
    // slope start; 0 while they do not project.
    function _bearingOnScreen(projected, points) {
        if (!projected || !points || points.length < 2) {
            return 0
        }
        const bearing = Math.atan2(points[1].x - points[0].x, -(points[1].y - points[0].y)) * 180 / Math.PI
        return bearing < 0 ? bearing + 360 : bearing
    }

    function _landingCorner(azimuth) {
        return item ? item.landingCoordinate.atDistanceAndAzimuth(_hypotenuse, azimuth) : QtPositioning.coordinate()
    }

    // A height in whole vertical units, rounded down; empty for a height that is not known.
    function _heightText(meters) {
        const units = Aerivon.unitsConversion
        const unitsString = units.appSettingsVerticalDistanceUnitsString
        return isFinite(meters) ? Math.floor(units.metersToAppSettingsVerticalDistanceUnits(meters)) + " " + unitsString : ""
    }

    function _approachAltitudeText() {
        const altitude = item ? Number(item.finalApproachAltitude.value) : NaN
        return isFinite(altitude) ? altitude.toFixed(1) + " " + item.finalApproachAltitude.units : ""
    }

    GeoMapProjectedPath {
        id: landingAreaPath
        objectName: "geoMapLandingAreaProjector"
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinates: root._showExtendedVisuals
                     ? [root._landingAreaCorner1, root._landingAreaCorner2, root._landingAreaCorner3, root._landingAreaCorner4,
                        root._landingAreaCorner1]
                     : []
    }

    Shape {
        objectName: "geoMapLandingArea"
        visible: root._showExtendedVisuals && landingAreaPath.projected

        ShapePath {
            strokeColor: "black"
            strokeWidth: 1
            // Green at half alpha: a shape path has no fill opacity of its own.
            fillColor: Qt.rgba(0, 0.5, 0, 0.5)

            PathPolyline {
                path: landingAreaPath.screenPoints
            }
        }
    }

    GeoMapProjectedPath {
        id: glideSlopePath
        objectName: "geoMapGlideSlopeProjector"
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.Absolute
        coordinates: {
            if (!root._showExtendedVisuals) {
                return []
            }
            const baseAltitude = root._landAltAMSL + root._transitionAltitudeMeters
            const first = root._atAltitude(root._landingAreaCorner1, baseAltitude)
            return [first, root._atAltitude(root._landingAreaCorner2, baseAltitude),
                    root._atAltitude(root._glideSlopeThirdCoordinate, root._approachAltAMSL), first]
        }
    }

    Shape {
        objectName: "geoMapGlideSlope"
        visible: root._showExtendedVisuals && glideSlopePath.projected

        ShapePath {
            strokeColor: "black"
            strokeWidth: 1
            // Red or orange at half alpha.
            fillColor: (root.item && root.item.terrainCollision) ? Qt.rgba(1, 0, 0, 0.5) : Qt.rgba(1, 165 / 255, 0, 0.5)

            PathPolyline {
                path: glideSlopePath.screenPoints
            }
        }
    }

    // Only measures the approach's bearing on screen; nothing draws it.
    GeoMapProjectedPath {
        id: bearingPath
        objectName: "geoMapLandingBearingProjector"
        scene: root.scene
        surfaceModel: root.surfaceModel
        coordinates: root._showExtendedVisuals ? [root.item.landingCoordinate, root.item.slopeStartCoordinate] : []
    }

    GeoMapItem {
        objectName: "geoMapLandingAreaLabel"
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.ClampToGround
        coordinate: root.item ? root.item.landingCoordinate : QtPositioning.coordinate()
        visible: root._showExtendedVisuals
        anchorPoint: Qt.point(width / 2, height / 2)
        width: landingAreaLabel.width
        height: landingAreaLabel.height

        MOXLabel {
            id: landingAreaLabel
            text: qsTr("Landing Area")
            color: "white"
            rotation: root._adjustedBearing(root._screenBearing)
        }
    }

    GeoMapItem {
        objectName: "geoMapGlideSlopeLabel"
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: GeoMapItem.ClampToGround
        coordinate: root.item ? root.item.landingCoordinate.atDistanceAndAzimuth(root._transitionDistance + 2, root._landingAreaBearing)
                              : QtPositioning.coordinate()
        visible: root._showExtendedVisuals
        anchorPoint: Qt.point(root._screenBearing > 180 ? width : 0, height / 2)
        width: glideSlopeLabel.width
        height: glideSlopeLabel.height

        MOXLabel {
            id: glideSlopeLabel
            text: qsTr("Glide Slope")
            color: "white"
            rotation: root._adjustedBearing(root._screenBearing)
        }
    }

    GeoMapMissionHeightBadge {
        objectName: "geoMapTransitionHeightBadge"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root._showExtendedVisuals
        coordinate: root._transitionCoordinate.atDistanceAndAzimuth(root._landingWidthMeters,
                                                                    root._landingAreaBearing + root._angleIncrement)
        text: root._heightText(root._transitionAltitudeMeters)
    }

    GeoMapMissionHeightBadge {
        objectName: "geoMapMidSlopeHeightBadge"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root._showExtendedVisuals
        coordinate: root._midSlopeCenterCoordinate.atDistanceAndAzimuth(root._landingWidthMeters / 2,
                                                                        root._landingAreaBearing + root._angleIncrement)
        text: root._heightText(root._midSlopeAltitudeMeters)
    }

    GeoMapMissionHeightBadge {
        objectName: "geoMapApproachHeightBadge"
        scene: root.scene
        surfaceModel: root.surfaceModel
        visible: root._showExtendedVisuals
        coordinate: root.item ? root.item.slopeStartCoordinate : QtPositioning.coordinate()
        text: root._approachAltitudeText()
    }
}
