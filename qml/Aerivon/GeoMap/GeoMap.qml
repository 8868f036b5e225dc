import QtQuick
import QtQuick3D
import QtQuick3D.Helpers
import QtQuick.Shapes
import QtPositioning

import MOX
import Aerivon
import Aerivon.Controls
import Aerivon.GeoMap
import "GeoMapAltitude.js" as GeoMapAltitude

// The 2D/3D map control of the GeoMap engine: the terrain surface under a geographic camera, the
// camera gestures (pan, orbit, zoom, twist, look) for mouse, touch screen and touchpad, the
// following of the active vehicle and the animated switch between 2D and 3D. Map items placed
// inside it take its `scene` and `surfaceModel`.
Item {
    id: root
    clip: true

    property alias camera: geoCamera
    property bool pinchZoomDisabledByVirtualJoysticks: false

    signal mapClicked(point position)

    function surfaceCoordinateAt(screenPos) {
        return patchModel.surfaceCoordinateAtScreenPoint(geoCamera, screenPos, _zScale())
    }

    property alias allowGCSLocationCenter: _positionTracker.allowGCSLocationCenter
    property alias allowVehicleLocationCenter: _positionTracker.allowVehicleLocationCenter
    property alias keepVehicleCentered: _positionTracker.keepVehicleCentered
    property alias positionTracker: _positionTracker
    property rect followViewportRect: Qt.rect(0, 0, width, height)
    property var followOccluders: []
    property bool followOffscreenVehicle: true

    readonly property alias patchCount: patchModel.patchCount
    readonly property alias pendingCount: patchModel.pendingCount
    readonly property alias maxZoomLevel: patchModel.maxZoomLevel
    readonly property alias modelStats: patchModel.statsText
    readonly property alias perfCapturing: patchModel.capturing

    function startPerfCapture() {
        patchModel.startCapture()
    }

    function stopPerfCapture() {
        return patchModel.stopCapture()
    }

    // How long a mode change and a heading reset animate.
    property int cameraAnimationMs: 500
    property bool renderStats: false
    property alias terrainScale: geoScene.terrainScale
    readonly property GeoScene scene: geoScene
    readonly property SurfacePatchModel surfaceModel: patchModel

    function analyzeSurface() {
        patchModel.analyzeSurface()
    }

    // Back to north the short way: from above 180 degrees up to 360 (stored as 0), else down to 0.
    function animateHeadingToNorth() {
        headingAnimation.stop()
        headingAnimation.to = geoCamera.heading > 180 ? 360 : 0
        headingAnimation.start()
    }

    function fitToRegion(region) {
        completeCameraAnimations()
        geoCamera.fitToRegion(region)
    }

    // A gesture never fights an animation over the pose: mode and compass animations jump to
    // their end (a half-done 3D-to-2D tilt could not be undone by a gesture, since 2D locks the
    // tilt), a recentre stays where it is.
    function completeCameraAnimations() {
        tiltAnimation.complete()
        headingAnimation.complete()
        terrainAnimation.complete()
        recenterAnimation.stop()
    }

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _activeVehicleCoordinate: _activeVehicle ? _activeVehicle.coordinate : QtPositioning.coordinate()
    // Where the vehicle is drawn: its reported height moved into the frame of the drawn terrain.
    readonly property var _trackedVehicleCoordinate: _activeVehicleCoordinate.isValid
                                                     ? QtPositioning.coordinate(_activeVehicleCoordinate.latitude,
                                                                                _activeVehicleCoordinate.longitude,
                                                                                _activeVehicleCoordinate.altitude + _homeTerrainBias)
                                                     : QtPositioning.coordinate()
    property real _homeTerrainBias: 0

    on_ActiveVehicleChanged: _updateHomeTerrainBias()

    // Elevation-data height minus reported height at home; 0 without a usable home.
    function _updateHomeTerrainBias() {
        _homeTerrainBias = GeoMapAltitude.homeTerrainBias(patchModel, _activeVehicle ? _activeVehicle.homePosition : null)
    }

    // What shows where no imagery is drawn, in the palette's brightness as on the classic map:
    // the bare ground, and the clear colour beyond the farthest patches a shade darker.
    readonly property bool _lightPalette: Aerivon.globalPalette.globalTheme === MOXPalette.Light
    readonly property color bareGroundColor: _lightPalette ? "#dfe4e8" : "#3a4048"
    readonly property color skyColor: _lightPalette ? "#c3ccd4" : "#1a2028"

    // Set by the map type, so that the bare ground has one colour.
    readonly property bool _bareGroundMerged: patchModel.mapType !== ""

    function _lodColor(centerX, centerY, span, zoomLevel) {
        const parity = (Math.floor(centerX / span + 0.5) + Math.floor(centerY / span + 0.5)) & 1
        return Qt.hsla((zoomLevel * 0.13) % 1.0, 0.5, parity === 1 ? 0.45 : 0.6, 1.0)
    }

    // The pivot rides the elevation data, not the drawn mesh: the mesh follows the pivot's level
    // of detail and would feed back into it.
    function _updateCenterElevation() {
        geoCamera.centerElevation = patchModel.terrainDataHeightAt(geoCamera.center) * _zScale()
    }

    // Scene height of the drawn surface under a viewport point (one refinement of the ground-plane
    // pick), so that a gesture holds the terrain that was pressed.
    function _surfaceZAt(screenPos) {
        const coord = geoCamera.coordinateAtScreenPoint(screenPos)
        if (!coord.isValid) {
            return 0
        }
        const zScale = _zScale()
        const h = patchModel.terrainHeightAt(coord) * zScale
        const refined = geoCamera.coordinateAtScreenPoint(screenPos, h)
        return refined.isValid ? patchModel.terrainHeightAt(refined) * zScale : h
    }

    // The pivot follows the terrain under the new centre, which lifts or lowers the eye; a second
    // step puts the held ground point back under the pointer at the new height.
    function _panTo(screenPos) {
        geoCamera.panTo(screenPos)
        geoCamera.panTo(screenPos)
    }

    function _zScale() {
        return geoScene.verticalScale * geoScene.terrainScale
    }

    GeoMapCamera {
        id: geoCamera
        objectName: "geoMapCamera"
        viewportSize: Qt.size(root.width, root.height)
        sceneOrigin: geoScene.sceneOrigin
        // An overview of land with relief until a host moves the map.
        center: QtPositioning.coordinate(47.6329078, -122.0876875)
    }

    GeoScene {
        id: geoScene
        objectName: "geoMapScene"
        camera: geoCamera
        content3D: mapContent3D
        content2D: mapContent2D
    }

    SurfacePatchModel {
        id: patchModel
        objectName: "geoMapPatchModel"
        scene: geoScene
        terrain: true
        statsEnabled: root.renderStats
        mapType: {
            const mapSettings = Aerivon.settingsManager ? Aerivon.settingsManager.flightMapSettings : null
            return mapSettings ? mapSettings.mapProvider.rawValue + " " + mapSettings.mapType.rawValue : ""
        }
    }

    MapPositionTracker {
        id: _positionTracker
        gcsPosition: Aerivon.positionManager ? Aerivon.positionManager.gcsPosition : QtPositioning.coordinate()
        vehicleCoordinate: root._activeVehicleCoordinate
        centerGCSWhenVehicleValid: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings.keepMapCenteredOnVehicle.rawValue : false
        userInteracting: touchPanArea.gestureActive || mousePanHandler.active || panHandler.active
                         || orbitHandler.active || shiftOrbitHandler.active || lookHandler.active
                         || metaLookHandler.active || pinchHandler.active
        animating: recenterAnimation.running

        onCenterMap: (coordinate, firstPosition) => {
            recenterAnimation.stop()
            if (!coordinate.isValid) {
                return
            }
            geoCamera.center = coordinate
            if (firstPosition) {
                geoCamera.distance = geoCamera.distanceForZoomLevel(Aerivon.flightMapInitialZoom)
            }
        }

        // Solved twice: the pivot settles on the terrain height of the destination.
        onRecenterVehicleTo: (screenPoint) => {
            recenterAnimation.stop()
            recenterAnimation.from = geoCamera.center
            let target = geoScene.centerForCoordinateAtScreenPoint(root._trackedVehicleCoordinate, screenPoint)
            if (!target.isValid) {
                return
            }
            const refined = geoScene.centerForCoordinateAtScreenPoint(root._trackedVehicleCoordinate, screenPoint,
                                                                      patchModel.terrainDataHeightAt(target))
            if (refined.isValid) {
                target = refined
            }
            recenterAnimation.to = target
            recenterAnimation.start()
        }
    }

    Timer {
        interval: 500
        repeat: true
        running: root.visible && root.followOffscreenVehicle
        onTriggered: {
            const screenPos = geoScene.screenPositionFor(root._trackedVehicleCoordinate)
            const point = screenPos === undefined ? Qt.point(-1, -1) : screenPos
            _positionTracker.evaluateOccluderFollow(point, root.followViewportRect, root.followOccluders)
        }
    }

    // Flat bare ground that fills the whole view (no relief, no sky, nothing beyond the farthest
    // patches in sight) is one colour at height 0 under everything else the scene draws: a plain
    // fill under the view draws it, and the scene leaves it out. Without the ground, what the
    // scene draws is little enough to draw in the window's own pass with every frame; the view
    // then makes no texture of its own for the window to draw again.
    readonly property bool _groundUnderScene: _bareGroundMerged && bareGroundGeometry.flat && groundFill.filled

    GeoMapGroundFill {
        id: groundFill
        camera: geoCamera
        rangeMultiplier: patchModel.maxRangeMultiplier
    }

    // The fill, by a clear of the window where it can (a drawn rectangle costs a software
    // rasteriser a shaded, depth-tested pixel each), else by the rectangle.
    Rectangle {
        id: groundUnderScene
        objectName: "geoMapGroundUnderScene"
        anchors.fill: parent
        z: -1
        visible: root._groundUnderScene && viewport.opacity > 0 && !groundClear.active
        color: root.bareGroundColor
    }

    GeoMapGroundClear {
        id: groundClear
        objectName: "geoMapGroundClear"
        item: root
        color: root.bareGroundColor
        // In 3D under the scene; settled in 2D under the flat surface, while its ground fills the
        // view (the surface then leaves it undrawn).
        enabled: (root._groundUnderScene && viewport.opacity > 0) || (flatSurface.visible && flatSurface.groundFillsView)
    }

    // Below every item of the map (z 0), so that a flat item can still lie under another.
    // With the ground to draw, the scene is drawn into a texture of the view's own size, which
    // every frame of the window then draws again, one texel to a pixel: sampled without
    // filtering, which shows the same picture and costs a software rasteriser a quarter of the
    // texel reads. (Drawn in the window's own pass instead, the ground would be drawn again for
    // every frame of the window, however little of the scene moved.)
    View3D {
        id: viewport
        objectName: "geoMapViewport"
        anchors.fill: parent
        z: -1
        camera: sceneCamera
        renderMode: root._groundUnderScene ? View3D.Inline : View3D.Offscreen
        smooth: false
        // Settled in 2D, the flat surface below draws the map instead: the scene is neither drawn
        // nor its texture drawn again with every frame of the window. Transparent, not hidden,
        // so that its gesture handlers keep working.
        opacity: geoScene.flatTopDown ? 0 : 1

        // The depth haze over the farthest patches needs Qt 6.5 (Fog); without it the outer ring
        // of coarse patches shows against the clear colour.
        environment: SceneEnvironment {
            clearColor: root.skyColor
            backgroundMode: SceneEnvironment.Color
        }

        // The markers' balls light themselves as this light does (GeoMapDropLine's parts).
        DirectionalLight {
            eulerRotation.x: -60
            ambientColor: Qt.rgba(0.4, 0.4, 0.4, 1.0)
        }

        PerspectiveCamera {
            id: sceneCamera
            objectName: "geoMapSceneCamera"
            position: geoCamera.scenePosition
            rotation: geoCamera.sceneRotation
            fieldOfView: geoCamera.verticalFieldOfView
            fieldOfViewOrientation: PerspectiveCamera.Vertical
            clipNear: Math.max(1, geoCamera.distance / 1000)
            clipFar: Math.max(100000, geoCamera.distance * (patchModel.maxRangeMultiplier + 1))
        }

        // One z-scale for all patches turns their metre heights into scene units and flattens
        // them in 2D; never exactly 0, which would break the normal matrix.
        Node {
            scale: Qt.vector3d(1, 1, Math.max(0.0001, geoScene.terrainScale * geoScene.verticalScale))

            // The ground without imagery is all one colour: its patches are drawn as one mesh,
            // since a software rasteriser pays for every draw. Patches with their map image (and,
            // without a map type, the patches in their level-of-detail colours) keep a model each.
            Model {
                objectName: "geoMapBareGround"
                visible: root._bareGroundMerged && bareGroundGeometry.patchCount > 0 && !root._groundUnderScene
                geometry: BareGroundGeometry {
                    id: bareGroundGeometry
                    patches: root._bareGroundMerged ? patchModel : null
                    gridSize: patchModel.gridSize
                }
                materials: DefaultMaterial {
                    cullMode: Material.NoCulling
                    lighting: DefaultMaterial.NoLighting
                    diffuseColor: root.bareGroundColor
                }
            }

            Repeater3D {
                model: patchModel
                delegate: Model {
                    id: patchDelegate
                    objectName: "geoMapPatchDelegate"

                    required property real centerX
                    required property real centerY
                    required property real span
                    required property int zoomLevel
                    required property var heights
                    required property bool covered
                    required property var edgeLodDeltas
                    required property var tileImage
                    required property bool hasTileImage

                    // A covered pending patch would fight in depth with the patch still drawn there.
                    visible: !covered && (hasTileImage || !root._bareGroundMerged)
                    position: Qt.vector3d(centerX, centerY, 0)
                    geometry: PatchGeometry {
                        gridSize: patchModel.gridSize
                        // Flat ground (water, land without elevation data) in the fewest cells:
                        // a software rasteriser pays for every triangle.
                        coarseWhenFlat: true
                        span: patchDelegate.span
                        heights: patchDelegate.heights
                        edgeLodDeltas: patchDelegate.edgeLodDeltas
                    }

                    // Clamped: repeating would bleed the opposite edge into a seam at every border.
                    Texture {
                        id: patchTexture
                        tilingModeHorizontal: Texture.ClampToEdge
                        tilingModeVertical: Texture.ClampToEdge
                        textureData: PatchTextureData {
                            image: patchDelegate.tileImage
                        }
                    }

                    materials: DefaultMaterial {
                        cullMode: Material.NoCulling
                        lighting: DefaultMaterial.NoLighting
                        diffuseMap: patchDelegate.hasTileImage ? patchTexture : null
                        diffuseColor: patchDelegate.hasTileImage ? "white"
                                                                 : (patchModel.mapType !== "" ? root.bareGroundColor
                                                                                              : root._lodColor(patchDelegate.centerX, patchDelegate.centerY,
                                                                                                               patchDelegate.span, patchDelegate.zoomLevel))
                    }
                }
            }
        }

        // The 3D content of map items; beside the terrain node so its z-scale does not squash them.
        Node {
            id: mapContent3D
        }

        // Mouse pan: the motion made before the drag threshold applies at once, since a short drag
        // may end without a further update.
        DragHandler {
            id: mousePanHandler
            target: null
            acceptedDevices: PointerDevice.Mouse
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.NoModifier
            onActiveChanged: {
                if (active) {
                    root.completeCameraAnimations()
                    const p = centroid.pressPosition
                    geoCamera.beginPan(p, root._surfaceZAt(p))
                    root._panTo(centroid.position)
                }
            }
            onCentroidChanged: {
                if (active) {
                    root._panTo(centroid.position)
                }
            }
        }

        // Touchpads, pens and the like keep the anchor where the drag became active.
        DragHandler {
            id: panHandler
            target: null
            acceptedDevices: PointerDevice.AllDevices & ~(PointerDevice.Mouse | PointerDevice.TouchScreen)
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.NoModifier
            onActiveChanged: {
                if (active) {
                    root.completeCameraAnimations()
                    const p = centroid.position
                    geoCamera.beginPan(p, root._surfaceZAt(p))
                }
            }
            onCentroidChanged: {
                if (active) {
                    root._panTo(centroid.position)
                }
            }
        }

        // Touch screens: one finger pans, two zoom and twist, a tap clicks.
        MultiPointTouchArea {
            id: touchPanArea
            anchors.fill: parent
            mouseEnabled: false
            minimumTouchPoints: 1
            maximumTouchPoints: 2

            property bool gestureActive: false
            property bool _tapCandidate: false
            property var _previousPoints: []

            function positions(points) {
                const list = []
                for (let i = 0; i < points.length; ++i) {
                    list.push({ id: points[i].pointId, x: points[i].x, y: points[i].y })
                }
                list.sort((a, b) => a.id - b.id)
                return list
            }

            function resetGesture() {
                gestureActive = false
                _tapCandidate = false
                _previousPoints = []
            }

            function updateGesture(points) {
                const current = positions(points)
                if (current.length === 0) {
                    resetGesture()
                    return
                }
                if (_previousPoints.length === 0) {
                    _tapCandidate = current.length === 1
                } else if (current.length !== 1) {
                    _tapCandidate = false
                }
                let samePoints = current.length === _previousPoints.length
                for (let i = 0; samePoints && i < current.length; ++i) {
                    samePoints = current[i].id === _previousPoints[i].id
                }
                if (!samePoints) {
                    if (gestureActive && current.length === 1) {
                        const p = Qt.point(current[0].x, current[0].y)
                        geoCamera.beginPan(p, root._surfaceZAt(p))
                    }
                } else if (gestureActive && current.length === 1) {
                    root._panTo(Qt.point(current[0].x, current[0].y))
                } else if (gestureActive && current.length === 2 && !root.pinchZoomDisabledByVirtualJoysticks) {
                    const pdx = _previousPoints[1].x - _previousPoints[0].x
                    const pdy = _previousPoints[1].y - _previousPoints[0].y
                    const dx = current[1].x - current[0].x
                    const dy = current[1].y - current[0].y
                    const previousDistance = Math.hypot(pdx, pdy)
                    const distance = Math.hypot(dx, dy)
                    const centroid = Qt.point((current[0].x + current[1].x) / 2, (current[0].y + current[1].y) / 2)
                    if (previousDistance > 0 && distance > 0) {
                        geoCamera.zoomBy(previousDistance / distance, centroid)
                        let rotation = (Math.atan2(dy, dx) - Math.atan2(pdy, pdx)) * 180 / Math.PI
                        rotation = ((rotation + 540) % 360) - 180
                        geoCamera.rotateBy(rotation, centroid)
                    }
                }
                _previousPoints = current
            }

            onGestureStarted: (gesture) => {
                gesture.grab()
                gestureActive = true
                _tapCandidate = false
                root.completeCameraAnimations()
                _previousPoints = positions(gesture.touchPoints)
                if (_previousPoints.length === 1) {
                    const p = Qt.point(_previousPoints[0].x, _previousPoints[0].y)
                    geoCamera.beginPan(p, root._surfaceZAt(p))
                }
            }
            onTouchUpdated: (touchPoints) => updateGesture(touchPoints)
            // Runs before the update that reports the remaining points.
            onReleased: (touchPoints) => {
                if (_tapCandidate && !gestureActive && _previousPoints.length === 1 && touchPoints.length === 1) {
                    _tapCandidate = false
                    root.mapClicked(Qt.point(touchPoints[0].x, touchPoints[0].y))
                }
            }
            onCanceled: resetGesture()
            onVisibleChanged: {
                if (!visible) {
                    resetGesture()
                }
            }
            onEnabledChanged: {
                if (!enabled) {
                    resetGesture()
                }
            }
        }

        // Orbit about the ground point under the press; the motion before activation applies at once.
        DragHandler {
            id: orbitHandler
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            acceptedButtons: Qt.RightButton | Qt.MiddleButton
            acceptedModifiers: Qt.NoModifier
            onActiveChanged: {
                if (active) {
                    root.completeCameraAnimations()
                    geoCamera.beginOrbit(centroid.pressPosition, root._surfaceZAt(centroid.pressPosition))
                    geoCamera.orbitTo(centroid.position)
                }
            }
            onCentroidChanged: {
                if (active) {
                    geoCamera.orbitTo(centroid.position)
                }
            }
        }

        WheelHandler {
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                root.completeCameraAnimations()
                geoCamera.zoom(event.angleDelta.y, point.position)
            }
        }

        DragHandler {
            id: shiftOrbitHandler
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.ShiftModifier
            onActiveChanged: {
                if (active) {
                    root.completeCameraAnimations()
                    geoCamera.beginOrbit(centroid.pressPosition, root._surfaceZAt(centroid.pressPosition))
                    geoCamera.orbitTo(centroid.position)
                }
            }
            onCentroidChanged: {
                if (active) {
                    geoCamera.orbitTo(centroid.position)
                }
            }
        }

        // First-person look: the view turns about the eye, which stays where it is.
        DragHandler {
            id: lookHandler
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.ControlModifier
            onActiveChanged: {
                if (active) {
                    root.completeCameraAnimations()
                    geoCamera.beginLook(centroid.pressPosition)
                    geoCamera.lookTo(centroid.position)
                }
            }
            onCentroidChanged: {
                if (active) {
                    geoCamera.lookTo(centroid.position)
                }
            }
        }

        // macOS delivers Control with the left button as a right click with Meta.
        DragHandler {
            id: metaLookHandler
            target: null
            enabled: Qt.platform.os === "osx"
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            acceptedModifiers: Qt.MetaModifier
            onActiveChanged: {
                if (active) {
                    root.completeCameraAnimations()
                    geoCamera.beginLook(centroid.pressPosition)
                    geoCamera.lookTo(centroid.position)
                }
            }
            onCentroidChanged: {
                if (active) {
                    geoCamera.lookTo(centroid.position)
                }
            }
        }

        // Touchpad pinch and twist. The steps are taken from the running totals, which is what
        // this Qt offers (no per-step deltas).
        PinchHandler {
            id: pinchHandler
            target: null
            enabled: !root.pinchZoomDisabledByVirtualJoysticks
            acceptedDevices: PointerDevice.AllDevices & ~PointerDevice.TouchScreen

            property real _lastScale: 1
            property real _lastRotation: 0

            onActiveChanged: {
                if (active) {
                    root.completeCameraAnimations()
                    _lastScale = activeScale
                    _lastRotation = rotation
                }
            }
            onUpdated: {
                if (!active) {
                    return
                }
                if (_lastScale > 0 && activeScale > 0 && activeScale !== _lastScale) {
                    geoCamera.zoomBy(_lastScale / activeScale, centroid.position)
                }
                _lastScale = activeScale
                if (rotation !== _lastRotation) {
                    geoCamera.rotateBy(rotation - _lastRotation, centroid.position)
                }
                _lastRotation = rotation
            }
        }

        // A press that moves past the drag threshold is no tap, so a pan never clicks.
        TapHandler {
            acceptedDevices: PointerDevice.AllDevices & ~PointerDevice.TouchScreen
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.NoModifier
            onTapped: root.mapClicked(point.position)
        }
    }

    // The map seen straight down with the terrain flat, in Qt Quick's own items: the patches
    // and, above them, the 2D drawings of what the 3D scene draws in 3D (the map items put them
    // in mapContent2D). Over the transparent 3D view, under every other item of the map.
    GeoMapFlatSurface {
        id: flatSurface
        objectName: "geoMapFlatSurface"
        anchors.fill: parent
        z: -1
        visible: geoScene.flatTopDown
        model: patchModel
        scene: geoScene
        backgroundColor: root.skyColor
        untexturedColor: patchModel.mapType !== "" ? root.bareGroundColor : "transparent"
        groundCleared: groundClear.active && groundClear.enabled && Qt.colorEqual(groundClear.color, untexturedColor)
    }

    Item {
        id: mapContent2D
        objectName: "geoMapContent2D"
        anchors.fill: parent
        z: -1
        visible: geoScene.flatTopDown
    }

    // The ring of an orbit gesture, on the press point, which the orbit keeps in place.
    Rectangle {
        id: orbitPivotIndicator
        objectName: "geoMapOrbitPivotIndicator"

        readonly property point _pivot: orbitHandler.active ? orbitHandler.centroid.pressPosition
                                                            : shiftOrbitHandler.centroid.pressPosition

        visible: orbitHandler.active || shiftOrbitHandler.active
        width: ScreenTools.defaultFontPixelHeight * 1.5
        height: width
        radius: width / 2
        x: _pivot.x - width / 2
        y: _pivot.y - height / 2
        color: "transparent"
        border.color: Qt.rgba(0, 0, 0, 0.4)
        border.width: ScreenTools.defaultFontPixelHeight / 8 + 2

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: width / 2
            color: "transparent"
            border.color: "white"
            border.width: ScreenTools.defaultFontPixelHeight / 8
        }

        Rectangle {
            anchors.centerIn: parent
            width: ScreenTools.defaultFontPixelHeight / 4
            height: width
            radius: width / 2
            color: "white"
        }
    }

    // The ground station, turned by its heading when it knows one.
    GeoMapItem {
        id: gcsIndicator
        scene: geoScene
        surfaceModel: patchModel

        readonly property var _gcsPosition: Aerivon.positionManager ? Aerivon.positionManager.gcsPosition : QtPositioning.coordinate()
        readonly property real _gcsHeading: Aerivon.positionManager ? Aerivon.positionManager.gcsHeading : NaN

        coordinate: _gcsPosition
        visible: _gcsPosition.isValid
        width: gcsImage.width
        height: gcsImage.height
        anchorPoint: Qt.point(width / 2, height / 2)

        Image {
            id: gcsImage
            readonly property bool _hasHeading: !isNaN(gcsIndicator._gcsHeading)
            source: _hasHeading ? "/res/MOXLogoArrow.svg" : "/res/MOXLogoFull.svg"
            height: ScreenTools.defaultFontPixelHeight * (_hasHeading ? 2.5 : 1.75)
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            mipmap: true
            antialiasing: true
            rotation: _hasHeading ? gcsIndicator._gcsHeading + geoCamera.heading : 0
        }
    }

    // The view's texture in the window's own pixel order, which a software rasteriser draws again
    // with every frame far more cheaply.
    GeoMapSceneTextureOrder {
        view: viewport
    }

    // The window's frames and the view's scene renders; with GeoMap.FrameChanges on, what changed
    // before each frame.
    GeoMapFrameTrace {
        id: frameTrace
        objectName: "geoMapFrameTrace"
        view: viewport
    }

    // What this Qt's debug view offers: frame rate and frame, sync and render times. Made only
    // while shown: its figures change after each scene render, and even hidden they would ask the
    // window for a frame of their own.
    Loader {
        anchors.top: parent.top
        anchors.left: parent.left
        active: root.renderStats
        sourceComponent: DebugView {
            objectName: "geoMapRenderStats"
            source: viewport
        }
    }

    NumberAnimation {
        id: tiltAnimation
        target: geoCamera
        property: "tilt"
        duration: root.cameraAnimationMs
        easing.type: Easing.InOutQuad
    }

    NumberAnimation {
        id: headingAnimation
        target: geoCamera
        property: "heading"
        duration: root.cameraAnimationMs
        easing.type: Easing.InOutQuad
    }

    NumberAnimation {
        id: terrainAnimation
        target: geoScene
        property: "terrainScale"
        duration: root.cameraAnimationMs
        easing.type: Easing.InOutQuad
    }

    CoordinateAnimation {
        id: recenterAnimation
        target: geoCamera
        property: "center"
        duration: 1000
        easing.type: Easing.InOutQuad
    }

    // The one path of every mode change: tilt and terrain relief animate together, and a second
    // change reverses from where the first one stands.
    Connections {
        target: geoCamera
        function onModeChanged() {
            const to3D = geoCamera.mode === GeoMapCamera.Mode3D
            tiltAnimation.stop()
            tiltAnimation.to = to3D ? geoCamera.default3DTilt : 0
            tiltAnimation.start()
            terrainAnimation.stop()
            terrainAnimation.to = to3D ? 1 : 0
            terrainAnimation.start()
        }
        function onCenterChanged() {
            root._updateCenterElevation()
        }
    }

    Connections {
        target: patchModel
        function onTerrainDataChanged() {
            root._updateCenterElevation()
            root._updateHomeTerrainBias()
        }
    }

    Connections {
        target: geoScene
        function onTerrainScaleChanged() {
            root._updateCenterElevation()
        }
        function onSceneOriginChanged() {
            root._updateCenterElevation()
        }
    }

    Connections {
        target: root._activeVehicle
        ignoreUnknownSignals: true
        function onHomePositionChanged() {
            root._updateHomeTerrainBias()
        }
    }

    // GeoMap.MeasurementVisuals, for the map's hosts: a measuring tool's path projected on the
    // scene with its ends "A" and "B", while the tool measures. `measurement` offers active, path,
    // pointA and pointB. The item's origin must be the viewport's top-left corner: the path is
    // drawn in viewport pixels.
    component MeasurementVisuals: Item {
        id: visuals

        property var scene: null
        property var surfaceModel: null
        property var measurement: null
        // Prefix of the parts' object names.
        property string namePrefix: "geoMap"

        readonly property bool measuring: measurement !== null && measurement.active === true

        GeoMapProjectedPath {
            id: measurementPath
            scene: visuals.scene
            surfaceModel: visuals.surfaceModel
            coordinates: visuals.measuring ? visuals.measurement.path : []
        }
        Shape {
            objectName: visuals.namePrefix + "_measurementPath"
            visible: visuals.measuring && measurementPath.projected
            ShapePath {
                strokeColor: "#2fb7ff"
                strokeWidth: 3
                fillColor: "transparent"
                PathPolyline { path: measurementPath.screenPoints }
            }
        }
        GeoMapMissionLabel {
            objectName: visuals.namePrefix + "_measurementPointA"
            scene: visuals.scene
            surfaceModel: visuals.surfaceModel
            visible: visuals.measuring && visuals.measurement.pointA.isValid
            coordinate: visuals.measuring ? visuals.measurement.pointA : QtPositioning.coordinate()
            groundMarker: true
            label: "A"
        }
        GeoMapMissionLabel {
            objectName: visuals.namePrefix + "_measurementPointB"
            scene: visuals.scene
            surfaceModel: visuals.surfaceModel
            visible: visuals.measuring && visuals.measurement.pointB.isValid
            coordinate: visuals.measuring ? visuals.measurement.pointB : QtPositioning.coordinate()
            groundMarker: true
            label: "B"
        }
    }
}
