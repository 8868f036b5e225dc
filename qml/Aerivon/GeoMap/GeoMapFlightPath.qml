import QtQuick
import QtQuick3D
import QtPositioning
import Aerivon.Controls
import Aerivon.GeoMap
import "GeoMapAltitude.js" as GeoMapAltitude

// The track a vehicle has flown: a ribbon of constant screen width at the flight altitude plus
// the home terrain bias, hidden by terrain in 3D and drawn as a flat line over the map in 2D. The
// vehicle's trajectory drives it point by point; only a new vehicle reloads it whole.
GeoMapItem {
    id: root

    property var vehicle: null
    property real lineWidth: ScreenTools.defaultFontPixelHeight / 5
    property color lineColor: "red"

    property var _geometry: null
    readonly property var _camera: scene ? scene.camera : null
    readonly property real _screenFactor: _camera ? _camera.unitsPerPixelAtUnitDistance : 0
    property real _homeTerrainBias: 0

    altitudeMode: GeoMapItem.Absolute
    crossfade3D: false
    visible: !!vehicle
    coordinate: (_geometry && _geometry.anchorCoordinate.isValid)
                ? QtPositioning.coordinate(_geometry.anchorCoordinate.latitude, _geometry.anchorCoordinate.longitude,
                                           _geometry.anchorCoordinate.altitude + _homeTerrainBias)
                : QtPositioning.coordinate()

    // The same correction as the vehicle marker's, so that trail and marker stay aligned.
    function _updateHomeTerrainBias() {
        _homeTerrainBias = GeoMapAltitude.homeTerrainBias(surfaceModel, vehicle ? vehicle.homePosition : null)
    }

    function _reloadPath() {
        if (_geometry) {
            _geometry.setPath(vehicle ? vehicle.trajectoryPoints.list() : [])
        }
    }

    onVehicleChanged: {
        _updateHomeTerrainBias()
        _reloadPath()
    }
    onSurfaceModelChanged: _updateHomeTerrainBias()

    Connections {
        target: root.surfaceModel
        ignoreUnknownSignals: true
        function onTerrainDataChanged() { root._updateHomeTerrainBias() }
    }

    Connections {
        target: root.vehicle
        ignoreUnknownSignals: true
        function onHomePositionChanged() { root._updateHomeTerrainBias() }
    }

    delegate3D: Component {
        Node {
            scale: Qt.vector3d(1, 1, root.scene ? root.scene.terrainScale : 1)

            Model {
                objectName: "geoMapFlightPathRibbon"
                geometry: FlightPathGeometry {
                    id: pathGeometry
                    scene: root.scene
                }
                materials: CustomMaterial {
                    shadingMode: CustomMaterial.Unshaded
                    cullMode: Material.NoCulling
                    vertexShader: "qrc:/qml/Aerivon/GeoMap/shaders/flightpath.vert"
                    fragmentShader: "qrc:/qml/Aerivon/GeoMap/shaders/flightpath.frag"
                    property real lineWidth: root.lineWidth
                    property real screenFactor: root._screenFactor
                    property color pathColor: root.lineColor
                    // The trail never highlights; the fragment program needs the colour anyway.
                    property color highlightColor: root.lineColor
                    property real pathOpacity: 1.0
                    property real depthPull: root.scene ? 0.5 * (1 - root.scene.terrainScale) : 0
                }

                Component.onCompleted: {
                    root._geometry = pathGeometry
                    root._reloadPath()
                }
                Component.onDestruction: {
                    if (root._geometry === pathGeometry) {
                        root._geometry = null
                    }
                }
            }

            Connections {
                target: root.vehicle ? root.vehicle.trajectoryPoints : null
                ignoreUnknownSignals: true
                function onPointAdded(coordinate) { pathGeometry.appendPoint(coordinate) }
                function onUpdateLastPoint(coordinate) { pathGeometry.updateLastPoint(coordinate) }
                function onPointsCleared() { pathGeometry.clearPath() }
            }
        }
    }
}
