import QtQuick
import QtQuick3D
import QtPositioning

import MOX
import Aerivon.Controls
import Aerivon.PlanView
import Aerivon.Viewer3D

// The 3D view that replaces the fly view's map: the ground draped with map tiles, the buildings
// of the OpenStreetMap file and every connected vehicle with its mission, seen through an orbit
// camera. Scene frame: z up, x east, y north of MOXViewer3DManager.gpsRef, 10 units per metre.
View3D {
    id: view
    objectName: "viewer3DView"

    readonly property real _viewDistance: 50000
    // Metres from the camera beyond which the pieces of a large city are not drawn.
    readonly property real _buildingDistance: 4000
    readonly property var _gpsRef: MOXViewer3DManager.gpsRef
    readonly property var _mapProvider: MOXViewer3DManager.mapProvider
    readonly property bool _mapLoaded: _mapProvider ? _mapProvider.mapLoaded : false
    readonly property string _loadError: _mapProvider && _mapProvider.loadError ? _mapProvider.loadError : ""
    readonly property Viewer3DCameraController cameraController: viewCameraController
    readonly property color _skyColor: moxPalette.window
    readonly property alias mapContent: mapContentLoader
    // The fly view's plan controller, which follows the active vehicle: that vehicle's mission is
    // shown from it, not taken in a second time.
    property var sharedPlanMasterController: null
    // Where the view's own messages begin from the top, clear of what covers the view there.
    property real messageTopMargin: ScreenTools.defaultFontPixelHeight

    camera: standAloneScene.cameraOne

    on_GpsRefChanged: _resetCameraForContent()
    on_MapLoadedChanged: _resetCameraForContent()

    Component.onCompleted: {
        vehiclesLoader.active = true
        mapContentLoader.active = true
        _resetCameraForContent()
    }

    // With a map the controller's own view; without one there is no ground to look down on, so
    // the scene origin is seen from the side, slightly above, 40 m away.
    function _resetCameraForContent() {
        if (_mapLoaded) {
            viewCameraController.reset()
        } else {
            viewCameraController.lookAt(Qt.vector3d(0, 0, 0), 0, 75, 400)
        }
    }

    // The vehicle items in repeater order (empty before the vehicles are loaded).
    function _vehicleItems() {
        const repeater = vehiclesLoader.item
        const items = []
        if (!repeater) {
            return items
        }
        for (let i = 0; i < repeater.count; i++) {
            const item = repeater.objectAt(i)
            if (item) {
                items.push(item)
            }
        }
        return items
    }

    // Selects the mission marker under the view point on the vehicle whose cone it is, leaving
    // the other vehicles' selections as they are; a tap on nothing clears every selection.
    // The renderer cannot tell which instance of a model was hit, so each vehicle item tests the
    // ray against its own instance table, in its cone model's frame; the hit nearest along the ray
    // wins (not the cone whose centre is nearest: a big cone can be touched before a small one in
    // front of its centre).
    function pickMarker(x, y) {
        if (!vehiclesLoader.item) {
            return
        }
        const items = _vehicleItems()
        const near = view.mapTo3DScene(Qt.vector3d(x, y, 0))
        const far = view.mapTo3DScene(Qt.vector3d(x, y, _viewDistance))
        let hitItem = null
        let hitIndex = -1
        let hitDistance = Number.POSITIVE_INFINITY
        for (const item of items) {
            const cones = item.waypointConeModel
            const table = item.waypointInstancing
            if (!cones || !table || !cones.visible) {
                continue
            }
            const origin = cones.mapPositionFromScene(near)
            const direction = cones.mapPositionFromScene(far).minus(origin)
            const index = item.pickWaypointCone(origin, direction)
            const hit = (index < 0) ? null : item.waypointConeHitPosition(index, origin, direction)
            if (!hit) {
                continue
            }
            const distance = cones.mapPositionToScene(hit).minus(near).length()
            if (distance < hitDistance) {
                hitDistance = distance
                hitItem = item
                hitIndex = index
            }
        }
        if (!hitItem) {
            for (const item of items) {
                if (item.waypointInstancing) {
                    item.waypointInstancing.selectedIndex = -1
                }
            }
            return
        }
        hitItem.waypointInstancing.selectedIndex = hitIndex
    }

    // Four samples a pixel cost a software rasteriser about a third of each 3D frame (a city's
    // pieces arriving, the camera moving), the key light's shadow map about half of it: edges
    // are smoothed and buildings cast shadows only on a graphics processor.
    Viewer3DRendererProbe {
        id: rendererProbe
        window: view.Window.window
    }

    environment: SceneEnvironment {
        antialiasingMode: rendererProbe.softwareRasterizer ? SceneEnvironment.NoAA : SceneEnvironment.MSAA
        antialiasingQuality: SceneEnvironment.High
        backgroundMode: SceneEnvironment.Color
        clearColor: view._skyColor
    }

    MOXPalette { id: moxPalette }

    CameraLightModel {
        id: standAloneScene
        orbitCenter: viewCameraController.orbitCenter
        cameraHeading: viewCameraController.heading
        cameraTilt: viewCameraController.tilt
        cameraZoom: viewCameraController.distance
        viewDistance: view._viewDistance
        shadows: !rendererProbe.softwareRasterizer
    }

    Viewer3DCameraController {
        id: viewCameraController
        fieldOfView: standAloneScene.cameraOne.fieldOfView
        viewportSize: Qt.size(view.width, view.height)
    }

    // The ground and the buildings, built once the view is complete.
    Loader3D {
        id: mapContentLoader
        objectName: "viewer3DMapContentLoader"
        active: false
        sourceComponent: Node {
            readonly property alias buildings: buildingsGeometry
            readonly property alias terrain: terrainGeometry
            readonly property alias terrainTexture: terrainTexture

            PrincipledMaterial {
                id: buildingsMaterial
                baseColor: "gray"
                indexOfRefraction: 4.0
                metalness: 0.1
                opacity: 1.0
                roughness: 0.5
                specularAmount: 1.0
            }

            Model {
                id: buildingsModel
                objectName: "viewer3DBuildings"
                scale: Qt.vector3d(10, 10, 10)
                geometry: CityMapGeometry {
                    id: buildingsGeometry
                    modelName: "city_map"
                    mapProvider: view._mapProvider
                }
                materials: [buildingsMaterial]
            }

            // A large mesh comes in pieces cut by area, one more handed to the renderer each
            // frame; pieces out of the camera's view or farther than _buildingDistance are left out.
            Repeater3D {
                model: buildingsGeometry.partCount
                delegate: Model {
                    required property int index
                    objectName: "viewer3DBuildingsPart"
                    visible: buildingsGeometry.partsInView[index] !== false
                    scale: Qt.vector3d(10, 10, 10)
                    geometry: CityMapPartGeometry {
                        source: buildingsGeometry
                        part: index
                    }
                    materials: [buildingsMaterial]
                }
            }

            Connections {
                target: view.Window.window
                enabled: buildingsGeometry.partCount > 0
                function onAfterAnimating() {
                    buildingsGeometry.showNextPart()
                    buildingsGeometry.cullParts(buildingsModel, view.camera, Qt.size(view.width, view.height), view._buildingDistance)
                }
            }

            Model {
                objectName: "viewer3DTerrain"
                scale: Qt.vector3d(10, 10, 10)
                geometry: Viewer3DTerrainGeometry {
                    id: terrainGeometry
                    refCoordinate: view._gpsRef
                }
                materials: CustomMaterial {
                    vertexShader: "qrc:/qml/Aerivon/Viewer3D/ShaderVertex/earthMaterial.vert"
                    fragmentShader: "qrc:/qml/Aerivon/Viewer3D/ShaderFragment/earthMaterial.frag"
                    property TextureInput someTextureMap: TextureInput {
                        texture: Texture { textureData: terrainTexture }
                    }
                }
            }

            Viewer3DTerrainTexture {
                id: terrainTexture
                mapProvider: view._mapProvider
                fallbackCenter: {
                    const manager = Aerivon.multiVehicleManager
                    const vehicle = manager ? manager.activeVehicle : null
                    return vehicle ? vehicle.homePosition : QtPositioning.coordinate()
                }
                // The mesh gets as many sectors and stacks as the texture has tile columns and
                // rows, over the texture's region.
                onTextureGeometryDoneChanged: {
                    if (!textureGeometryDone) {
                        return
                    }
                    terrainGeometry.sectorCount = tileCount.width
                    terrainGeometry.stackCount = tileCount.height
                    terrainGeometry.roiMin = roiMinCoordinate
                    terrainGeometry.roiMax = roiMaxCoordinate
                    terrainGeometry.updateEarthData()
                }
            }
        }
    }

    // One vehicle item per connected vehicle, each showing that vehicle's mission whichever
    // vehicle is active: the active vehicle's from the fly view's plan, any other's from a plan of
    // its own.
    Loader3D {
        id: vehiclesLoader
        objectName: "viewer3DVehiclesLoader"
        active: false
        sourceComponent: Repeater3D {
            model: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.vehicles : null
            delegate: Viewer3DVehicleItems {
                id: vehicleItem
                required property var object
                _backendQml: MOXViewer3DManager
                _camera: standAloneScene.cameraOne
                _vehicle: object
                _planMasterController: vehiclePlan.planMasterController

                VehiclePlanSource {
                    id: vehiclePlan
                    vehicle: vehicleItem.object
                    sharedPlanMasterController: view.sharedPlanMasterController
                }
            }
        }
    }

    Viewer3DCameraControls {
        controller: viewCameraController
    }

    TapHandler {
        objectName: "viewer3DMarkerTap"
        onTapped: (eventPoint) => view.pickMarker(eventPoint.position.x, eventPoint.position.y)
    }

    // A file that was refused (too large, unreadable, missing) leaves the scene without
    // buildings: why is said here, not only on the settings page.
    Rectangle {
        objectName: "viewer3DLoadError"
        visible: view._loadError !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: view.messageTopMargin
        width: Math.min(view.width * 0.5, loadErrorColumn.implicitWidth) + _padding * 2
        height: loadErrorColumn.height + _padding * 2
        radius: ScreenTools.defaultFontPixelWidth / 2
        color: moxPalette.windowPanel
        border.color: moxPalette.warningIndicator
        readonly property real _padding: ScreenTools.defaultFontPixelWidth

        Column {
            id: loadErrorColumn
            x: parent._padding
            y: parent._padding
            width: Math.min(view.width * 0.5, implicitWidth)
            spacing: ScreenTools.defaultFontPixelHeight / 4

            MOXLabel {
                objectName: "viewer3DLoadErrorTitle"
                width: Math.min(view.width * 0.5, implicitWidth)
                wrapMode: Text.WordWrap
                font.bold: true
                color: moxPalette.warningText
                text: qsTr("No buildings from the OpenStreetMap file")
            }
            MOXLabel {
                objectName: "viewer3DLoadErrorText"
                width: Math.min(view.width * 0.5, implicitWidth)
                wrapMode: Text.WordWrap
                color: moxPalette.textPrimary
                text: view._loadError
            }
            MOXLabel {
                width: Math.min(view.width * 0.5, implicitWidth)
                wrapMode: Text.WordWrap
                color: moxPalette.textSecondary
                text: qsTr("Another file can be chosen in Settings, 3D View.")
            }
        }
    }
}
