import QtQuick
import QtPositioning
import Aerivon.Controls
import Aerivon.GeoMap

// A translucent dark disc draped on the terrain under a marker that floats above it, and the
// length of the marker's drop line down to that terrain. Ground-clamped markers, markers without
// an altitude and the flat 2D map have no drop, and then no shadow.
GeoMapCircle {
    id: root

    property var geoItem: null
    property real indicatorSize: 0
    // False: only the drop is worked out, the disc is drawn elsewhere (a waypoint marker's shadow
    // is an instance of its map's marker parts).
    property bool drawn: true

    readonly property var _camera: scene ? scene.camera : null
    property real _groundHeight: 0
    readonly property real _latitude: geoItem ? geoItem.coordinate.latitude : NaN
    readonly property real _longitude: geoItem ? geoItem.coordinate.longitude : NaN

    // Scene units from the marker down to the drawn terrain.
    readonly property real dropLength: {
        if (!scene || !geoItem || geoItem.altitudeMode !== GeoMapItem.Absolute) {
            return 0
        }
        const altitude = geoItem.coordinate.altitude
        if (isNaN(altitude)) {
            return 0
        }
        const drop = (altitude - _groundHeight) * scene.verticalScale * scene.terrainScale
        return isFinite(drop) ? Math.max(0, drop) : 0
    }
    // Diameter scale of the 100-unit cylinder: an eighth of a font height on screen.
    readonly property real dropLineScale: (drawn && _camera && dropLength > 0)
                                          ? (ScreenTools.defaultFontPixelHeight / 8) * _camera.distance * _camera.unitsPerPixelAtUnitDistance / 100
                                          : 0

    function _updateGroundHeight() {
        if (surfaceModel && geoItem && geoItem.coordinate.isValid) {
            _groundHeight = surfaceModel.terrainHeightAt(geoItem.coordinate)
        } else {
            _groundHeight = 0
        }
    }

    x: geoItem ? -geoItem.x : 0
    y: geoItem ? -geoItem.y : 0
    visible: drawn && dropLength > 0
    opacity: scene ? scene.terrainScale : 0
    scene: geoItem ? geoItem.scene : null
    surfaceModel: geoItem ? geoItem.surfaceModel : null
    center: geoItem ? geoItem.coordinate : QtPositioning.coordinate()
    // Only a drawn shadow follows the camera: with no drop (the flat 2D map) the radius is left
    // alone, so that zooming does not work out thousands of hidden discs.
    radiusMeters: {
        if (!drawn || dropLength <= 0 || !_camera || !geoItem || !geoItem.coordinate.isValid) {
            return 1
        }
        const ground = geoItem.scenePosition.minus(Qt.vector3d(0, 0, dropLength))
        const distance = ground.minus(_camera.scenePosition).length()
        return (indicatorSize / 2) * distance * _camera.unitsPerPixelAtUnitDistance * Math.cos(geoItem.coordinate.latitude * Math.PI / 180)
    }
    strokeColor: "transparent"
    strokeWidth: 0
    fillColor: Qt.rgba(0, 0, 0, 0.35)

    on_LatitudeChanged: _updateGroundHeight()
    on_LongitudeChanged: _updateGroundHeight()
    onSurfaceModelChanged: _updateGroundHeight()
    Component.onCompleted: _updateGroundHeight()

    Connections {
        target: root.surfaceModel
        ignoreUnknownSignals: true
        function onTerrainHeightsChanged() { root._updateGroundHeight() }
    }
}
