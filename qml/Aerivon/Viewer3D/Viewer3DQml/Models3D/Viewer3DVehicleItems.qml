import QtQuick
import QtQuick3D
import QtPositioning

import MOX
import Aerivon.Controls
import Aerivon.Viewer3D

// One vehicle in the 3D view: its quadcopter model, and its mission as a cone with a label at
// every waypoint, takeoff, region-of-interest and return-to-launch item plus a line along the
// flown legs. The mission is rebuilt only when the mission list is set up anew, another plan
// controller is given, the scene reference moves, or (with a return-to-launch item) the home
// position moves.
Node {
    id: vehicleItems

    property var _vehicle: null
    property var _backendQml: null
    property Node _camera: null
    property var _planMasterController: null
    property var _missionController: _planMasterController ? _planMasterController.missionController : null
    property var _viewer3DSetting: Aerivon.settingsManager.viewer3DSettings
    property var _altitudeBias: _viewer3DSetting.altitudeBias.rawValue
    property bool _rtlActive: false

    property alias waypointConeModel: coneModel
    property alias waypointInstancing: coneInstancing
    property alias missionPathInstancing: pathInstancing
    property alias markerLabels: labelGeometry
    // Mission items of the last rebuild left out because their position or height is not a number.
    property int skippedMarkerCount: 0
    property int skippedLegCount: 0

    // The built-in cone is 100 units tall and 100 wide: a sphere of this radius about a cone's
    // base holds the whole cone, and a tap must touch it (scaled with the cone).
    readonly property real _coneTouchRadius: 100

    LoggingCategory {
        id: itemsLog
        name: "Viewer3d.Viewer3DVehicleItems"
        defaultLogLevel: LoggingCategory.Warning
    }

    /// The index of the cone that the ray (scene units) touches nearest to its origin, -1 for none.
    function pickWaypointCone(origin, direction) {
        return coneInstancing.pick(origin, direction, _coneTouchRadius)
    }

    /// Where the ray (scene units, in the cone model's frame) first touches cone `index`, in that
    /// frame; null when it misses it.
    function waypointConeHitPosition(index, origin, direction) {
        const along = coneInstancing.hitDistance(index, origin, direction, _coneTouchRadius)
        if (!isFinite(along)) {
            return null
        }
        return origin.plus(direction.normalized().times(along))
    }

    /// The index of the cone under a point of the view (its pixels), -1 for none: the ray from the
    /// near plane through that point.
    function pickWaypointConeAt(view, x, y) {
        const near = view.mapTo3DScene(Qt.vector3d(x, y, 0))
        const far = view.mapTo3DScene(Qt.vector3d(x, y, 1000))
        return pickWaypointCone(near, far.minus(near))
    }

    function getItemName(item) {
        return missionLayout.itemName(item)
    }

    function isItemAcceptable(item) {
        return missionLayout.isItemAcceptable(item)
    }

    function waypointColor(name) {
        return missionLayout.waypointColor(name)
    }

    function _homeCoordinate() {
        const home = _vehicle ? _vehicle.homePosition : null
        return (home && home.isValid) ? home : QtPositioning.coordinate()
    }

    // Both rebuilds walk the mission natively: item by item here, a survey of thousands of items
    // held the GUI thread for most of a second.
    function addMissionItemsToListModel() {
        const result = missionLayout.layOutMarkers(_missionController ? _missionController.visualItems : null, geoConverter.gpsRef,
                                                   _homeCoordinate(), Number(_altitudeBias) || 0, coneInstancing, labelGeometry)
        _rtlActive = result.rtlActive
        skippedMarkerCount = result.skipped
        if (result.skipped > 0) {
            console.debug(itemsLog, "Skipped", result.skipped, "mission markers without a finite position or height")
        }
    }

    function addSegmentToMissionPathModel() {
        const skipped = missionLayout.layOutPath(_missionController ? _missionController.visualItems : null, geoConverter.gpsRef,
                                                 _homeCoordinate(), Number(_altitudeBias) || 0, pathInstancing)
        skippedLegCount = skipped
        if (skipped > 0) {
            console.debug(itemsLog, "Skipped", skipped, "mission legs without a finite position or height")
        }
    }

    function _rebuildMission() {
        // Set here rather than bound: a rebuild on the reference's change signal may run before a
        // binding had followed it.
        geoConverter.gpsRef = _backendQml ? _backendQml.gpsRef : QtPositioning.coordinate()
        addMissionItemsToListModel()
        addSegmentToMissionPathModel()
    }

    // The scene reference of the rebuilds: each sets it first.
    Viewer3DGeoCoordinateType {
        id: geoConverter
    }

    Viewer3DMissionLayout {
        id: missionLayout
    }

    DroneModelDjiF450 {
        objectName: "viewer3DDroneModel"
        altitudeBias: vehicleItems._altitudeBias
        gpsRef: vehicleItems._backendQml ? vehicleItems._backendQml.gpsRef : QtPositioning.coordinate(0, 0, 0)
        modelScale: Qt.vector3d(0.05, 0.05, 0.05)
        vehicle: vehicleItems._vehicle
    }

    // The camera in the markers' own space: cones beyond 5000 and legs beyond 8000 scene units
    // from it are not drawn.
    readonly property vector3d _cameraInItems: _camera ? vehicleItems.mapPositionFromScene(_camera.scenePosition) : Qt.vector3d(0, 0, 0)

    Viewer3DInstancing {
        id: coneInstancing
        maxDistance: 5000
        cameraPosition: vehicleItems._cameraInItems
    }

    // The cones and legs have the built-in cone's and cylinder's frame and size but few sides:
    // hundreds of them are drawn in each frame.
    Model {
        id: coneModel
        objectName: "viewer3DWaypointCones"
        geometry: Viewer3DMarkerShapeGeometry {
            shape: Viewer3DMarkerShapeGeometry.Cone
            sides: 16
        }
        instancing: coneInstancing
        opacity: 0.8
        pickable: true
        materials: DefaultMaterial {
            diffuseColor: "white"
        }
    }

    // Every label of the mission in one model: its glyphs are quads of one mesh over one glyph
    // texture, turned to face the camera by their material, 6 units west of and 30 above their
    // cone, in black at 20 pixels (a scene unit a pixel). Labels go with their cones beyond 5000
    // units, and the altitude bias moves them at once.
    Model {
        objectName: "viewer3DMarkerLabels"
        geometry: Viewer3DLabelGeometry {
            id: labelGeometry
            fontFamily: ScreenTools.normalFontFamily
            pixelSize: 20
            labelOffset: Qt.vector3d(-6, 0, 30)
            altitudeShift: vehicleItems._altitudeBias * 10
        }
        materials: CustomMaterial {
            shadingMode: CustomMaterial.Unshaded
            cullMode: Material.NoCulling
            // The shader's colour is premultiplied by its coverage.
            sourceBlend: CustomMaterial.One
            destinationBlend: CustomMaterial.OneMinusSrcAlpha
            vertexShader: "qrc:/qml/Aerivon/Viewer3D/ShaderVertex/markerLabel.vert"
            fragmentShader: "qrc:/qml/Aerivon/Viewer3D/ShaderFragment/markerLabel.frag"
            property vector3d labelOffset: labelGeometry.labelOffset
            property real maxDistance: coneInstancing.maxDistance
            property color textColor: "black"
            property TextureInput glyphAtlas: TextureInput {
                texture: Texture {
                    textureData: labelGeometry.atlas
                    generateMipmaps: true
                    mipFilter: Texture.Linear
                }
            }
        }
    }

    Viewer3DInstancing {
        id: pathInstancing
        maxDistance: 8000
        cameraPosition: vehicleItems._cameraInItems
    }

    Model {
        objectName: "viewer3DMissionPath"
        geometry: Viewer3DMarkerShapeGeometry {
            shape: Viewer3DMarkerShapeGeometry.Cylinder
            sides: 6
        }
        instancing: pathInstancing
        materials: DefaultMaterial {
            diffuseColor: "white"
        }
    }

    Connections {
        target: vehicleItems._missionController
        enabled: target !== null
        function onVisualItemsReset() { vehicleItems._rebuildMission() }
    }

    // A plan handed over later (the fly view's, which holds the mission already) is shown at once;
    // none shows nothing. Before the first controller nothing is built.
    on_MissionControllerChanged: _rebuildMission()

    Connections {
        target: vehicleItems._backendQml
        enabled: target !== null
        function onGpsRefChanged() { vehicleItems._rebuildMission() }
    }

    Connections {
        target: vehicleItems._vehicle
        enabled: target !== null && vehicleItems._rtlActive
        function onHomePositionChanged() { vehicleItems._rebuildMission() }
    }
}
