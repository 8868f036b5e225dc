import QtQuick
import QtQuick3D
import QtTest
import QtPositioning
import MOX
import Aerivon
import Aerivon.Controls
import Aerivon.GeoMap

// The classic-map interface: zoom and centre written through to the camera once and echoed back,
// the position and zoom shared with the other maps only while shown, the conversions' answers for
// what cannot be seen, the satellite test of the map type, the scale hidden under a tilt, and the
// bare ground and sky in the palette's brightness, and the flat surface drawing the map in place
// of the 3D view only while it is seen straight down.
Item {
    id: harness
    width: 500
    height: 400

    GeoMapView {
        id: view
        anchors.fill: parent
        showScale: true
        showControls: true
        // Analytic hills and no imagery: nothing is fetched from outside.
        Component.onCompleted: {
            surfaceModel.debugHills = true
            surfaceModel.mapType = ""
        }
    }

    SignalSpy {
        id: distanceSpy
        target: view.camera
        signalName: "distanceChanged"
    }

    MOXPalette {
        id: palette
    }

    Component { id: vehicleComponent; FakeVehicle {} }
    Component { id: missionItemComponent; FakeMissionItem {} }
    Component { id: controllerComponent; QtObject { property var visualItems: null } }
    Component { id: trackComponent; GeoMapFlightPath {} }
    Component { id: routeComponent; GeoMapMissionPath {} }

    TestCase {
        name: "GeoMapView"
        when: windowShown

        property int _themeBefore: MOXPalette.Light

        function initTestCase() {
            _themeBefore = palette.globalTheme
        }

        function cleanup() {
            palette.globalTheme = _themeBefore
            view.surfaceModel.mapType = ""
        }

        readonly property var _mapType: Aerivon.settingsManager.flightMapSettings.mapType

        function init() {
            view.visible = true
            view.sharedZoom = true
            view.camera.mode = GeoMapCamera.Mode2D
            view.completeCameraAnimations()
            view.camera.lookAt(QtPositioning.coordinate(47.0, 8.0), 0, 0, 3000)
            distanceSpy.clear()
        }

        function test_zoomLevelWritesTheCameraOnce() {
            view.zoomLevel = 15
            compare(distanceSpy.count, 1)
            fuzzyCompare(view.camera.distance, view.camera.distanceForZoomLevel(15), 1e-6)
            fuzzyCompare(view.zoomLevel, 15, 1e-9)
            fuzzyCompare(Aerivon.flightMapZoom, 15, 1e-9)
        }

        // The camera stops at 10 scene units: the echoed zoom is that of the clamped distance.
        function test_zoomLevelBeyondTheLimitEchoesTheClamp() {
            view.zoomLevel = 40
            compare(view.camera.distance, 10)
            fuzzyCompare(view.zoomLevel, view.camera.zoomLevelForDistance(10), 1e-9)
        }

        function test_centerMovesTheCameraAndEchoes() {
            view.center = QtPositioning.coordinate(46.5, 7.5)
            fuzzyCompare(view.camera.center.latitude, 46.5, 1e-9)
            fuzzyCompare(Aerivon.flightMapPosition.longitude, 7.5, 1e-9)
            const before = view.camera.center
            view.center = QtPositioning.coordinate()
            compare(view.camera.center, before)
        }

        function test_hiddenViewKeepsTheSharedPosition() {
            const shared = QtPositioning.coordinate(47.0, 8.0)
            Aerivon.flightMapPosition = shared
            view.visible = false
            view.camera.center = QtPositioning.coordinate(45.0, 6.0)
            compare(Aerivon.flightMapPosition, shared)
            view.visible = true
            fuzzyCompare(view.camera.center.latitude, 47.0, 1e-9)
        }

        function test_sharedZoomReturns() {
            Aerivon.flightMapZoom = 14
            view.sharedZoom = false
            view.zoomLevel = 12
            fuzzyCompare(Aerivon.flightMapZoom, 14, 1e-9)
            view.sharedZoom = true
            fuzzyCompare(view.zoomLevel, 14, 1e-9)
        }

        function test_conversionsOfWhatCannotBeSeen() {
            view.camera.mode = GeoMapCamera.Mode3D
            view.completeCameraAnimations()
            view.camera.tilt = 85
            compare(view.toCoordinate(Qt.point(250, 0), false).isValid, false)
            compare(view.fromCoordinate(QtPositioning.coordinate(), false), Qt.point(-1, -1))
            view.camera.tilt = 0
            const centre = view.fromCoordinate(view.camera.center, true)
            fuzzyCompare(centre.x, 250, 0.01)
            fuzzyCompare(centre.y, 200, 0.01)
        }

        function test_isSatelliteMap_data() {
            return [{ tag: "Hybrid", type: "Hybrid", satellite: true },
                    { tag: "Satellite", type: "Satellite Map", satellite: true },
                    { tag: "lower case", type: "satellite", satellite: false },
                    { tag: "Street", type: "Street Map", satellite: false }]
        }

        function test_isSatelliteMap(data) {
            const previous = _mapType.rawValue
            _mapType.rawValue = data.type
            compare(view.isSatelliteMap, data.satellite)
            _mapType.rawValue = previous
        }

        // The scene's texture is as large as the view and drawn again with every frame of the
        // window: one texel to a pixel, read without filtering (a filtered read costs a software
        // rasteriser four texels a pixel for the same picture).
        function test_sceneTextureDrawnTexelForTexel() {
            const viewport = findChild(view, "geoMapViewport")
            verify(viewport)
            compare(viewport.renderMode, View3D.Offscreen)
            compare(viewport.smooth, false)
            compare(viewport.width, view.width)
            compare(viewport.height, view.height)
        }

        // Settled in 2D (turned or not) the flat surface draws the map and the 3D view is
        // transparent; in 3D and while the tilt comes down, the reverse.
        function test_flatSurfaceOnlyWhenSettledIn2D() {
            const viewport = findChild(view, "geoMapViewport")
            const surface = findChild(view, "geoMapFlatSurface")
            const content2D = findChild(view, "geoMapContent2D")
            verify(viewport && surface && content2D)
            const flat = () => view.scene.flatTopDown && surface.visible && content2D.visible && viewport.opacity === 0
            const deep = () => !view.scene.flatTopDown && !surface.visible && !content2D.visible && viewport.opacity === 1
            verify(flat())
            tryVerify(() => surface.drawnPatchCount > 0)
            view.camera.heading = 30
            verify(flat(), "turned")
            view.camera.mode = GeoMapCamera.Mode3D
            view.completeCameraAnimations()
            verify(deep(), "in 3D")
            view.camera.mode = GeoMapCamera.Mode2D
            verify(deep(), "while the tilt comes down")
            tryVerify(flat)
            view.camera.heading = 0
        }

        // Seen from above a vehicle's track lies over the mission's route where they cross, as on
        // the classic map, whichever was made first.
        function test_trackOverTheMissionRoute_data() {
            return [{ tag: "track made first", trackFirst: true },
                    { tag: "route made first", trackFirst: false }]
        }

        function test_trackOverTheMissionRoute(data) {
            const centre = QtPositioning.coordinate(47.0, 8.0, 100)
            const along = (north, east) => QtPositioning.coordinate(centre.latitude + north, centre.longitude + east, 100)
            const vehicle = createTemporaryObject(vehicleComponent, harness)
            vehicle.trajectoryPoints.points = [along(-0.004, 0), along(0.004, 0)]
            const controller = createTemporaryObject(controllerComponent, harness)
            const items = [QtPositioning.coordinate(), along(0, -0.006), along(0, 0.006)]
                .map((coordinate, i) => missionItemComponent.createObject(null, { coordinate: coordinate, sequenceNumber: i, isSimpleItem: i > 0 }))
            controller.visualItems = geoMapPeer.objectListModel(items, controller)
            const makeTrack = () => createTemporaryObject(trackComponent, view, { scene: view.scene, vehicle: vehicle, lineWidth: 6, lineColor: "#ff0000" })
            const makeRoute = () => createTemporaryObject(routeComponent, view, { scene: view.scene, missionController: controller, lineWidth: 6,
                                                                                  lineColor: "#0000ff", collisionColor: "#0000ff" })
            const made = data.trackFirst ? [makeTrack(), makeRoute()] : [makeRoute(), makeTrack()]
            verify(made[0] && made[1])
            const crossing = view.scene.screenPositionFor(centre)
            const onRoute = view.scene.screenPositionFor(along(0, 0.003))
            const red = (c) => c.r > 0.9 && c.g < 0.1 && c.b < 0.1
            const blue = (c) => c.b > 0.9 && c.r < 0.1 && c.g < 0.1
            tryVerify(() => blue(grabImage(view).pixel(onRoute.x, onRoute.y)), 5000, "the route is drawn")
            const seen = grabImage(view).pixel(crossing.x, crossing.y)
            verify(red(seen), "at the crossing " + seen)
        }

        function test_scaleOnlyTopDownIn2D() {
            const scale = findChild(view, "geoMapScale")
            verify(scale)
            verify(scale.visible)
            view.camera.mode = GeoMapCamera.Mode3D
            verify(!scale.visible)
            view.completeCameraAnimations()
            view.camera.mode = GeoMapCamera.Mode2D
            verify(!scale.visible, "hidden while the tilt comes down")
            tryVerify(() => scale.visible)
            compare(view.camera.tilt, 0)
        }

        // Without imagery (here a map type no provider knows, so that nothing is fetched) the
        // ground is light in the light palette and dark in the dark one, as on the classic map,
        // and so is the sky beyond the farthest patches.
        function test_bareGroundInPalette_data() {
            return [{ tag: "light", theme: MOXPalette.Light, light: true },
                    { tag: "dark", theme: MOXPalette.Dark, light: false }]
        }

        // Flat bare ground that fills the view is a fill under the scene, in the palette's ground
        // colour: the scene leaves the ground out and draws in the window's own pass. With the
        // horizon in sight the scene draws the ground itself again, under its sky.
        function test_flatGroundUnderTheScene_data() {
            return [{ tag: "light", theme: MOXPalette.Light, ground: "#dfe4e8" },
                    { tag: "dark", theme: MOXPalette.Dark, ground: "#3a4048" }]
        }

        function test_flatGroundUnderTheScene(data) {
            palette.globalTheme = data.theme
            // Flat ground of no elevation data, from no source outside.
            view.surfaceModel.terrain = false
            view.surfaceModel.debugHills = false
            view.surfaceModel.mapType = "No Provider Map"
            const viewport = findChild(view, "geoMapViewport")
            const sceneGround = findChild(view, "geoMapBareGround")
            verify(viewport && sceneGround)
            const near = (c, hex) => {
                const e = Qt.color(hex)
                return Math.abs(c.r - e.r) < 1.5 / 255 && Math.abs(c.g - e.g) < 1.5 / 255 && Math.abs(c.b - e.b) < 1.5 / 255
            }
            view.camera.mode = GeoMapCamera.Mode3D
            view.completeCameraAnimations()
            view.camera.lookAt(QtPositioning.coordinate(47.0, 8.0), 30, GeoMapCamera.default3DTilt, 3000)
            tryVerify(() => viewport.renderMode === View3D.Inline && !sceneGround.visible, 10000, "the ground under the scene")
            const corners = [Qt.point(1, 1), Qt.point(view.width - 2, 1), Qt.point(view.width / 2, view.height / 2),
                             Qt.point(1, view.height - 2), Qt.point(view.width - 2, view.height - 2)]
            tryVerify(() => { const image = grabImage(view); return corners.every(p => near(image.pixel(p.x, p.y), data.ground)) },
                      10000, "ground " + grabImage(view).pixel(view.width / 2, view.height / 2))
            view.camera.lookAt(QtPositioning.coordinate(47.0, 8.0), 0, 89, 300)
            tryVerify(() => viewport.renderMode === View3D.Offscreen && sceneGround.visible, 10000, "the ground in the scene")
            tryVerify(() => {
                const image = grabImage(view)
                return near(image.pixel(view.width / 2, view.height - 2), data.ground)
                       && !near(image.pixel(view.width / 2, 2), data.ground)
            }, 10000, "sky " + grabImage(view).pixel(view.width / 2, 2) + " ground " + grabImage(view).pixel(view.width / 2, view.height - 2))
            view.surfaceModel.debugHills = true
            view.surfaceModel.terrain = true
        }

        // Seen straight down, bare ground that fills the view is the window's clear in the
        // ground colour and the flat surface leaves it undrawn; with the whole world smaller than
        // the view the surface draws the ground and the background around it itself again.
        function test_flatGroundByTheWindowsClear_data() {
            return test_flatGroundUnderTheScene_data()
        }

        function test_flatGroundByTheWindowsClear(data) {
            palette.globalTheme = data.theme
            view.surfaceModel.terrain = false
            view.surfaceModel.debugHills = false
            view.surfaceModel.mapType = "No Provider Map"
            const surface = findChild(view, "geoMapFlatSurface")
            const clear = findChild(view, "geoMapGroundClear")
            verify(surface && clear)
            const near = (c, hex) => {
                const e = Qt.color(hex)
                return Math.abs(c.r - e.r) < 1.5 / 255 && Math.abs(c.g - e.g) < 1.5 / 255 && Math.abs(c.b - e.b) < 1.5 / 255
            }
            const corners = [Qt.point(1, 1), Qt.point(view.width - 2, 1), Qt.point(view.width / 2, view.height / 2),
                             Qt.point(1, view.height - 2), Qt.point(view.width - 2, view.height - 2)]
            tryVerify(() => surface.visible && surface.groundFillsView && clear.enabled, 10000, "the ground fills the view")
            compare(surface.groundCleared, clear.active)
            tryVerify(() => { const image = grabImage(view); return corners.every(p => near(image.pixel(p.x, p.y), data.ground)) },
                      10000, "ground " + grabImage(view).pixel(view.width / 2, view.height / 2))
            view.camera.lookAt(QtPositioning.coordinate(0.0, 0.0), 0, 0, 150000000)
            tryVerify(() => !surface.groundFillsView && !clear.enabled && !surface.groundCleared, 10000, "the world inside the view")
            tryVerify(() => {
                const image = grabImage(view)
                return near(image.pixel(view.width / 2, view.height / 2), data.ground) && !near(image.pixel(1, 1), data.ground)
            }, 10000, "ground " + grabImage(view).pixel(view.width / 2, view.height / 2) + " beyond " + grabImage(view).pixel(1, 1))
            view.camera.lookAt(QtPositioning.coordinate(47.0, 8.0), 0, 0, 3000)
            tryVerify(() => surface.groundFillsView && clear.enabled, 10000, "the ground fills the view again")
            tryVerify(() => { const image = grabImage(view); return corners.every(p => near(image.pixel(p.x, p.y), data.ground)) },
                      10000, "ground again " + grabImage(view).pixel(1, 1))
            view.surfaceModel.debugHills = true
            view.surfaceModel.terrain = true
        }

        function test_bareGroundInPalette(data) {
            palette.globalTheme = data.theme
            view.surfaceModel.mapType = "No Provider Map"
            const luma = (c) => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b
            const inPalette = (c) => data.light ? luma(c) > 0.7 : luma(c) < 0.3
            const ground = Qt.point(view.width / 2, view.height * 0.6)
            tryVerify(() => inPalette(grabImage(view).pixel(ground.x, ground.y)), 10000,
                      "ground " + grabImage(view).pixel(ground.x, ground.y))
            // Looking along the ground, the top of the view shows the sky.
            view.camera.mode = GeoMapCamera.Mode3D
            view.completeCameraAnimations()
            view.camera.lookAt(QtPositioning.coordinate(47.0, 8.0), 0, 89, 300)
            tryVerify(() => {
                const image = grabImage(view)
                const sky = image.pixel(view.width / 2, 2)
                const below = image.pixel(view.width / 2, view.height - 2)
                return inPalette(sky) && inPalette(below) && !Qt.colorEqual(sky, below)
            }, 10000, "sky " + grabImage(view).pixel(view.width / 2, 2) + " ground " + grabImage(view).pixel(view.width / 2, view.height - 2))
        }
    }
}
