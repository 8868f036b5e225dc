import QtQuick
import QtTest
import QtPositioning
import Aerivon.GeoMap

// The vehicle marker (home terrain bias, the landed dart on the terrain, dimming of other
// vehicles, the crossfade to the dart) and its flight-path ribbon (appending, colour and width on
// screen, emptied when the trajectory is cleared).
TestCase {
    id: testCase
    name: "GeoMapVehicle"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)
    readonly property var home: QtPositioning.coordinate(47.0, 8.001)

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: vehicleComponent; FakeVehicle {} }
    Component { id: markerComponent; GeoMapVehicleItem {} }
    Component { id: trailComponent; GeoMapFlightPath {} }
    Component { id: spyComponent; SignalSpy {} }

    property int frameCount: 0
    Connections {
        target: testCase.Window.window
        function onFrameSwapped() { ++testCase.frameCount }
    }

    function createScene() {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.camera.lookAt(center, 0, 0, 1500)
        return view
    }

    // The scene with the analytic hills loaded; the elevation data's height at home.
    function loadTerrain(view) {
        const spy = createTemporaryObject(spyComponent, testCase, { target: view.surfaceModel, signalName: "terrainDataChanged" })
        view.surfaceModel.scene = view.scene
        spy.wait(10000)
        tryVerify(() => view.surfaceModel.terrainDataHeightAt(home) > 0, 10000)
        return view.surfaceModel.terrainDataHeightAt(home)
    }

    function at(coordinate, altitude) {
        return QtPositioning.coordinate(coordinate.latitude, coordinate.longitude, altitude)
    }

    function test_landedVehicleStandsOnTheTerrain() {
        const view = createScene()
        const ground = loadTerrain(view)
        // Home reported 12 m below the elevation data there: a bias of +12 m.
        const vehicle = createTemporaryObject(vehicleComponent, testCase,
                                              { homePosition: at(home, ground - 12), coordinate: at(home, ground - 12) })
        const marker = createTemporaryObject(markerComponent, view.overlay,
                                             { scene: view.scene, surfaceModel: view.surfaceModel, vehicle: vehicle })
        fuzzyCompare(marker._homeTerrainBias, 12, 1e-6)
        fuzzyCompare(marker.coordinate.altitude, ground, 1e-6)
        verify(marker.node3D)
        tryVerify(() => marker.node3D.visible)
        fuzzyCompare(marker.node3D.position.z, ground * view.scene.verticalScale, 1e-3)
        view.scene.terrainScale = 0
        fuzzyCompare(marker.scenePosition.z, 0, 1e-6)
        // Hidden in 2D, the dart takes the flattened height again as it fades in.
        view.scene.terrainScale = 0.5
        fuzzyCompare(marker.node3D.position.z, 0.5 * ground * view.scene.verticalScale, 1e-3)
    }

    function test_biasFollowsHomeAndTerrainData() {
        const view = createScene()
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { homePosition: at(home, 100), coordinate: at(home, 100) })
        const marker = createTemporaryObject(markerComponent, view.overlay,
                                             { scene: view.scene, surfaceModel: view.surfaceModel, vehicle: vehicle })
        // No elevation data yet: the height there counts as 0.
        compare(marker._homeTerrainBias, -100)
        const ground = loadTerrain(view)
        tryVerify(() => Math.abs(marker._homeTerrainBias - (ground - 100)) < 1e-6, 5000, "sampled again when elevation data arrives")
        vehicle.homePosition = at(home, 90)
        fuzzyCompare(marker._homeTerrainBias, ground - 90, 1e-6)
        // A position update alone does not sample the terrain again.
        const before = marker._homeTerrainBias
        vehicle.coordinate = at(center, 400)
        compare(marker._homeTerrainBias, before)
        fuzzyCompare(marker.coordinate.altitude, 400 + before, 1e-6)
    }

    function test_badInput_data() {
        return [
            { tag: "invalid home", home: QtPositioning.coordinate(), position: QtPositioning.coordinate(47, 8, 50), surface: true, shown: true, bias: 0 },
            { tag: "home without altitude", home: QtPositioning.coordinate(47, 8.001), position: QtPositioning.coordinate(47, 8, 50), surface: true, shown: true, bias: 0 },
            { tag: "no surface model", home: QtPositioning.coordinate(47, 8.001, 100), position: QtPositioning.coordinate(47, 8, 50), surface: false, shown: true, bias: 0 },
            { tag: "NaN position", home: QtPositioning.coordinate(47, 8.001, 100), position: QtPositioning.coordinate(NaN, NaN), surface: true, shown: false,
              bias: -100 }, // no elevation data loaded: the height at home counts as 0
        ]
    }

    function test_badInput(data) {
        const view = createScene()
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { homePosition: data.home, coordinate: data.position })
        const properties = { scene: view.scene, vehicle: vehicle }
        if (data.surface) {
            properties.surfaceModel = view.surfaceModel
        }
        const marker = createTemporaryObject(markerComponent, view.overlay, properties)
        compare(marker._homeTerrainBias, data.bias)
        compare(marker.visible, data.shown)
        if (data.shown) {
            fuzzyCompare(marker.coordinate.altitude, 50 + data.bias, 1e-6)
        }
    }

    function test_withoutVehicle() {
        const view = createScene()
        const marker = createTemporaryObject(markerComponent, view.overlay, { scene: view.scene, surfaceModel: view.surfaceModel })
        compare(marker.visible, false)
        compare(marker.coordinate.isValid, false)
        compare(marker._homeTerrainBias, 0)
        const trail = createTemporaryObject(trailComponent, view.overlay, { scene: view.scene })
        compare(trail.visible, false)
        verify(trail._geometry)
        compare(trail._geometry.pointCount, 0)
    }

    // Icon and dart opacity through the crossfade, for a vehicle that is not the active one.
    function test_otherVehicleCrossfades_data() {
        return [
            { tag: "2D", terrainScale: 0 },
            { tag: "halfway", terrainScale: 0.5 },
            { tag: "3D", terrainScale: 1 },
        ]
    }

    function test_otherVehicleCrossfades(data) {
        const view = createScene()
        view.scene.terrainScale = data.terrainScale
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { coordinate: at(center, 0) })
        const marker = createTemporaryObject(markerComponent, view.overlay, { scene: view.scene, vehicle: vehicle })
        compare(marker._dimming, 0.5)
        const icon = marker.children[0]
        compare(icon.objectName, "geoMapVehicleIcon")
        fuzzyCompare(icon.opacity, (1 - data.terrainScale) * 0.5, 1e-6)
        fuzzyCompare(marker.node3D.opacity, data.terrainScale, 1e-6)
        const dart = marker.node3D.children[0]
        compare(dart.objectName, "geoMapVehicleDart")
        compare(dart.opacity, 0.5)
    }

    // A change that only the dart shows (its attitude) draws a frame in 3D, and none in 2D,
    // where the dart is faded out: 20 vehicles' attitudes had the map drawn again all the time.
    function test_unseenDartDrawsNoFrame_data() {
        return [
            { tag: "2D roll", terrainScale: 0, fact: "roll", drawn: false },
            { tag: "2D pitch", terrainScale: 0, fact: "pitch", drawn: false },
            { tag: "2D after 3D", terrainScale: 0, fact: "roll", viaScale: 1, drawn: false },
            { tag: "3D roll", terrainScale: 1, fact: "roll", drawn: true },
            { tag: "3D after 2D", terrainScale: 1, fact: "pitch", viaScale: 0, drawn: true },
            { tag: "halfway", terrainScale: 0.5, fact: "roll", drawn: true },
        ]
    }

    function test_unseenDartDrawsNoFrame(data) {
        const view = createScene()
        if (data.viaScale !== undefined) {
            view.scene.terrainScale = data.viaScale
        }
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { coordinate: at(center, 100) })
        const marker = createTemporaryObject(markerComponent, view.overlay, { scene: view.scene, vehicle: vehicle })
        view.scene.terrainScale = data.terrainScale
        // Settled: a while without a frame.
        tryVerify(() => { frameCount = 0; wait(300); return frameCount === 0 }, 10000, "the scene settles")
        vehicle[data.fact].rawValue = 20
        if (data.drawn) {
            tryVerify(() => frameCount > 0, 5000, "a frame shows the dart turned")
        } else {
            wait(500)
            compare(frameCount, 0)
        }
        // The dart takes the attitude as it fades in.
        view.scene.terrainScale = 1
        const dart = marker.node3D.children[0]
        compare(data.fact === "roll" ? dart.eulerRotation.y : dart.eulerRotation.x, 20)
        verify(marker.node3D.visible)
    }

    // In 3D the dart turns only for a turn that shows (its tips move by half a pixel or more:
    // about a degree for this 48 px marker); across north counts the short way round.
    function test_dartTurnsWhenItShows_data() {
        return [
            { tag: "small roll", fact: "roll", from: 0, to: 0.5, turned: false },
            { tag: "roll", fact: "roll", from: 0, to: 3, turned: true },
            { tag: "small pitch", fact: "pitch", from: 2, to: 1.4, turned: false },
            { tag: "small heading across north", fact: "heading", from: 359.7, to: 0.3, turned: false },
            { tag: "heading across north", fact: "heading", from: 359, to: 1, turned: true },
        ]
    }

    function test_dartTurnsWhenItShows(data) {
        const view = createScene()
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { coordinate: at(center, 100) })
        vehicle[data.fact].rawValue = data.from
        const marker = createTemporaryObject(markerComponent, view.overlay, { scene: view.scene, vehicle: vehicle, size: 48 })
        const dart = marker.node3D.children[0]
        const drawn = () => data.fact === "roll" ? dart.eulerRotation.y
                                                 : data.fact === "pitch" ? dart.eulerRotation.x : -marker.node3D.eulerRotation.z
        fuzzyCompare(drawn(), data.from, 1e-4)
        tryVerify(() => { frameCount = 0; wait(300); return frameCount === 0 }, 10000, "the scene settles")
        vehicle[data.fact].rawValue = data.to
        if (data.turned) {
            fuzzyCompare(drawn(), data.to, 1e-4)
            tryVerify(() => frameCount > 0, 5000, "a frame shows the turn")
        } else {
            fuzzyCompare(drawn(), data.from, 1e-4)
            wait(300)
            compare(frameCount, 0)
        }
        // Fading in again, the dart takes the exact attitude.
        view.scene.terrainScale = 0
        view.scene.terrainScale = 1
        fuzzyCompare(drawn(), data.to, 1e-4)
    }

    // In 3D another vehicle's dart moves and turns with the active vehicle's dart, whose moves
    // draw the scene anyway (here the scene's pacer stands in for it), or after the fallback while
    // that one is still; with no active dart shown it moves at once.
    function test_otherDartFollowsTheLeader_data() {
        return [
            { tag: "leader moves", leading: true, release: "tick" },
            { tag: "leader still", leading: true, release: "fallback" },
            { tag: "no leader", leading: false },
        ]
    }

    function test_otherDartFollowsTheLeader(data) {
        const view = createScene()
        const pacer = view.scene.nodePacer
        verify(pacer)
        pacer.fallbackInterval = data.release === "fallback" ? 100 : 60000
        pacer.leading = data.leading
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { coordinate: at(center, 100) })
        const marker = createTemporaryObject(markerComponent, view.overlay, { scene: view.scene, vehicle: vehicle, size: 48 })
        compare(marker._dimming, 0.5)
        compare(marker.node3DPacer, pacer)
        const node = marker.node3D
        const dart = node.children[0]
        // Copies: a value read from a property follows the property.
        const copy = p => Qt.vector3d(p.x, p.y, p.z)
        const start = copy(node.position)
        vehicle.coordinate = QtPositioning.coordinate(center.latitude + 0.001, center.longitude, 150)
        vehicle.roll.rawValue = 10
        vehicle.heading.rawValue = 45
        const wanted = copy(marker.scenePosition)
        const placed = p => node.position.minus(p).length() < 1e-3
        verify(wanted.minus(start).length() > 1)
        if (!data.leading) {
            verify(placed(wanted))
            compare(dart.eulerRotation.y, 10)
            return
        }
        verify(placed(start), "held")
        compare(dart.eulerRotation.y, 0)
        compare(node.eulerRotation.z, 0)
        if (data.release === "tick") {
            pacer.tick()
        } else {
            tryCompare(pacer, "holding", false, 5000)
        }
        verify(placed(wanted), "released")
        compare(dart.eulerRotation.y, 10)
        fuzzyCompare(node.eulerRotation.z, -45, 1e-4)
        verify(!pacer.holding)
    }

    // The active vehicle's dart in 3D: a turn of a pixel or more shows at once; one of half a pixel
    // to a pixel waits for the vehicle's next attitude update (not the other angles of the same
    // one), the dart's move or the other darts' changes going in, at most its bound; what is left
    // below half a pixel goes in with such a frame. For this 48 px dart half a pixel is about 1.2
    // degrees at the tips.
    function test_leadingDartTurnsWithTheScene_data() {
        return [
            { tag: "a pixel or more", roll: 3, at: "once" },
            { tag: "under a pixel, no update", roll: 1.6, at: "bound" },
            { tag: "under a pixel, next update", roll: 1.6, at: "update" },
            { tag: "under a pixel, moved", roll: 1.6, at: "move" },
            { tag: "under half a pixel, moved", roll: 0.6, at: "move" },
            { tag: "under a pixel, others released", roll: 1.6, at: "release" },
            { tag: "under a pixel, then back", roll: 1.6, back: 0.4, at: "never" },
            { tag: "under half a pixel, still", roll: 0.6, at: "never" },
        ]
    }

    function test_leadingDartTurnsWithTheScene(data) {
        const view = createScene()
        const pacer = view.scene.nodePacer
        pacer.fallbackInterval = 100
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { coordinate: at(center, 100) })
        const marker = createTemporaryObject(markerComponent, view.overlay, { scene: view.scene, vehicle: vehicle, size: 48 })
        marker._leadsDarts = true
        marker.turnWaitMs = data.at === "bound" ? 300 : 60000
        compare(marker.node3DPacer, null)
        tryVerify(() => pacer.leading)
        const dart = marker.node3D.children[0]
        tryVerify(() => { frameCount = 0; wait(300); return frameCount === 0 }, 10000, "the scene settles")
        // One update: its angles one after the other.
        vehicle.roll.rawValue = data.roll
        vehicle.pitch.rawValue = 0.1
        if (data.at === "once") {
            compare(dart.eulerRotation.y, data.roll)
            return
        }
        compare(dart.eulerRotation.y, 0)
        compare(dart.eulerRotation.x, 0)
        if (data.back !== undefined) {
            vehicle.roll.rawValue = data.back
        }
        if (data.at === "bound") {
            wait(100)
            compare(dart.eulerRotation.y, 0)
            tryCompare(dart.eulerRotation, "y", data.roll, 2000)
            return
        }
        wait(400)
        compare(frameCount, 0, "nothing drawn for the held turn")
        compare(dart.eulerRotation.y, 0)
        if (data.at === "update") {
            vehicle.pitch.rawValue = 0.2
        } else if (data.at === "move") {
            vehicle.coordinate = QtPositioning.coordinate(center.latitude + 0.001, center.longitude, 100)
        } else if (data.at === "release") {
            verify(pacer.hold())
            tryCompare(pacer, "holding", false, 5000)
        } else {
            compare(dart.eulerRotation.y, 0)
            return
        }
        compare(dart.eulerRotation.y, data.roll)
        fuzzyCompare(dart.eulerRotation.x, data.at === "update" ? 0.2 : 0.1, 1e-5)
    }

    function test_iconHeading_data() {
        return [
            { tag: "north, map turned", heading: 0, cameraHeading: 30, rotation: 30 },
            { tag: "east, map turned", heading: 90, cameraHeading: 30, rotation: 120 },
            { tag: "NaN heading", heading: NaN, cameraHeading: 30, rotation: 30 },
        ]
    }

    function test_iconHeading(data) {
        const view = createScene()
        view.camera.heading = data.cameraHeading
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { coordinate: at(center, 0) })
        vehicle.heading.rawValue = data.heading
        vehicle.roll.rawValue = NaN
        const marker = createTemporaryObject(markerComponent, view.overlay, { scene: view.scene, vehicle: vehicle })
        fuzzyCompare(marker.children[0].rotation, data.rotation, 1e-9)
        compare(marker.node3D.eulerRotation.z, -(isNaN(data.heading) ? 0 : data.heading))
        compare(marker._roll, 0)
    }

    // A trail east-west through the view's centre, at altitude 0.
    function trailPoints(count) {
        const points = []
        for (let i = 0; i < count; ++i) {
            points.push(QtPositioning.coordinate(center.latitude, center.longitude - 0.02 + 0.04 * i / (count - 1), 0))
        }
        return points
    }

    function redRunInColumn(view, column) {
        const image = grabImage(view)
        let run = 0
        let reddest = null
        for (let y = 0; y < view.height; ++y) {
            const c = image.pixel(column, y)
            if (c.r > 0.5 && c.g < 0.2 && c.b < 0.2) {
                ++run
                if (!reddest || c.r > reddest.r) {
                    reddest = c
                }
            }
        }
        return { rows: run, color: reddest }
    }

    function test_trailFollowsTheTrajectory() {
        const view = createScene()
        const vehicle = createTemporaryObject(vehicleComponent, testCase)
        const points = trailPoints(3)
        vehicle.trajectoryPoints.points = points.slice(0, 2)
        const trail = createTemporaryObject(trailComponent, view.overlay, { scene: view.scene, vehicle: vehicle })
        verify(trail._geometry)
        compare(trail._geometry.pointCount, 2)
        compare(trail.coordinate.latitude, points[0].latitude)

        vehicle.trajectoryPoints.pointAdded(points[2])
        compare(trail._geometry.pointCount, 3)
        const before = geoMapPeer.geometryExtent(trail._geometry)
        vehicle.trajectoryPoints.updateLastPoint(at(points[2], 200))
        compare(trail._geometry.pointCount, 3)
        const after = geoMapPeer.geometryExtent(trail._geometry)
        compare(before.maxZ, 0)
        fuzzyCompare(after.maxZ, 200 * view.scene.verticalScale, 1e-3)

        vehicle.trajectoryPoints.pointsCleared()
        compare(trail._geometry.pointCount, 0)
        compare(trail.coordinate.isValid, false)
        compare(trail.node3D.visible, false)
    }

    // Seen from above, the trail takes its newest points in at most every holdMs2D (each change
    // of the ribbon draws the whole map scene again); a line stands in for them meanwhile. In 3D,
    // and on the way there, they go in at once.
    function test_trailHeldFromAbove_data() {
        return [
            { tag: "2D", terrainScale: 0, holdMs: 400, heldFirst: true },
            { tag: "3D", terrainScale: 1, holdMs: 400, heldFirst: false },
            { tag: "2D without a hold", terrainScale: 0, holdMs: 0, heldFirst: false },
            { tag: "2D, then 3D", terrainScale: 0, holdMs: 60000, heldFirst: true, thenScale: 1 },
        ]
    }

    function test_trailHeldFromAbove(data) {
        const view = createScene()
        view.scene.terrainScale = data.terrainScale
        const vehicle = createTemporaryObject(vehicleComponent, testCase)
        const points = trailPoints(4)
        vehicle.trajectoryPoints.points = points.slice(0, 2)
        const trail = createTemporaryObject(trailComponent, view.overlay, { scene: view.scene, vehicle: vehicle, holdMs2D: data.holdMs })
        verify(trail._geometry)
        compare(trail._geometry.pointCount, 2)
        const line = findChild(view.overlay, "geoMapFlightPathHeldLine")
        verify(line)

        vehicle.trajectoryPoints.pointAdded(points[2])
        vehicle.trajectoryPoints.updateLastPoint(at(points[2], 50))
        vehicle.trajectoryPoints.pointAdded(points[3])
        if (!data.heldFirst) {
            compare(trail._geometry.pointCount, 4)
            compare(line.visible, false)
            return
        }
        compare(trail._geometry.pointCount, 2)
        // The stand-in runs from the ribbon's end to the newest point, as wide as the ribbon.
        tryVerify(() => line.visible, 2000, "the held points are drawn as a line")
        compare(line.height, trail.lineWidth)
        const from = view.scene.screenPositionFor(points[1])
        const to = view.scene.screenPositionFor(points[3])
        fuzzyCompare(line.width, Math.hypot(to.x - from.x, to.y - from.y), 1)
        if (data.thenScale !== undefined) {
            view.scene.terrainScale = data.thenScale
            compare(trail._geometry.pointCount, 4)
        } else {
            tryCompare(trail._geometry, "pointCount", 4, 3000)
        }
        // Gone once the ribbon shows what it stood for.
        tryCompare(line, "visible", false, 3000)
        // In order: the update moved the point it followed, not the newest one.
        fuzzyCompare(trail._geometry.lastCoordinate().longitude, points[3].longitude, 1e-9)
        fuzzyCompare(geoMapPeer.geometryExtent(trail._geometry).maxZ, 50 * view.scene.verticalScale, 1e-3)
    }

    // A point that comes once the hold is over takes the held ones in with it, in the frame its
    // vehicle's move draws anyway (no timer); the line stays until the next point moves it on.
    function test_trailHeldPointsGoInWithTheNextPoint() {
        const view = createScene()
        view.scene.terrainScale = 0
        const vehicle = createTemporaryObject(vehicleComponent, testCase)
        const points = trailPoints(5)
        vehicle.trajectoryPoints.points = points.slice(0, 2)
        const trail = createTemporaryObject(trailComponent, view.overlay, { scene: view.scene, vehicle: vehicle, holdMs2D: 400 })
        const line = findChild(view.overlay, "geoMapFlightPathHeldLine")
        verify(trail._geometry && line)
        vehicle.trajectoryPoints.pointAdded(points[2])
        compare(trail._geometry.pointCount, 2)
        wait(450)
        // (The timer that would take them in when no point comes waits longer.)
        compare(trail._geometry.pointCount, 2)
        vehicle.trajectoryPoints.pointAdded(points[3])
        compare(trail._geometry.pointCount, 4)
        verify(line.visible)
        vehicle.trajectoryPoints.pointAdded(points[4])
        compare(trail._geometry.pointCount, 4)
        const from = view.scene.screenPositionFor(points[3])
        const to = view.scene.screenPositionFor(points[4])
        tryVerify(() => line.visible && Math.abs(line.width - Math.hypot(to.x - from.x, to.y - from.y)) < 1, 2000, "the line runs on from the new end")
        fuzzyCompare(line.x, from.x, 1)
    }

    // Paced with its vehicle, a new point goes in with the vehicle's next move on screen, or a
    // moment later when the vehicle is not moved.
    function test_trailPacedWithTheVehicle_data() {
        return [
            { tag: "with the move", moved: true },
            { tag: "without a move", moved: false },
        ]
    }

    function test_trailPacedWithTheVehicle(data) {
        const view = createScene()
        const vehicle = createTemporaryObject(vehicleComponent, testCase)
        const points = trailPoints(4)
        vehicle.trajectoryPoints.points = points.slice(0, 2)
        const trail = createTemporaryObject(trailComponent, view.overlay, { scene: view.scene, vehicle: vehicle, paceWithVehicle: true })
        verify(trail._geometry)
        vehicle.trajectoryPoints.pointAdded(points[2])
        vehicle.trajectoryPoints.updateLastPoint(at(points[2], 40))
        vehicle.trajectoryPoints.pointAdded(points[3])
        compare(trail._geometry.pointCount, 2)
        if (data.moved) {
            vehicle.coordinate = points[3]
            compare(trail._geometry.pointCount, 4)
        } else {
            tryCompare(trail._geometry, "pointCount", 4, 2000)
        }
        fuzzyCompare(trail._geometry.lastCoordinate().longitude, points[3].longitude, 1e-9)
        fuzzyCompare(geoMapPeer.geometryExtent(trail._geometry).maxZ, 40 * view.scene.verticalScale, 1e-3)
    }

    function test_trailOnScreen_data() {
        return [
            { tag: "3D", terrainScale: 1 },
            { tag: "2D", terrainScale: 0 },
        ]
    }

    function test_trailOnScreen(data) {
        const view = createScene()
        view.scene.terrainScale = data.terrainScale
        const vehicle = createTemporaryObject(vehicleComponent, testCase)
        vehicle.trajectoryPoints.points = trailPoints(5)
        const trail = createTemporaryObject(trailComponent, view.overlay, { scene: view.scene, vehicle: vehicle, lineWidth: 6 })
        tryVerify(() => trail.node3D && trail.node3D.visible)

        let near = null
        tryVerify(() => (near = redRunInColumn(view, 200)).rows > 0, 5000, "the trail is drawn")
        // The colour given is the colour shown: "red" is (255, 0, 0) within one step.
        verify(near.color.r >= 254 / 255, "red " + near.color.r)
        verify(near.color.g <= 1 / 255 && near.color.b <= 1 / 255, "green " + near.color.g + ", blue " + near.color.b)
        verify(Math.abs(near.rows - 6) <= 1, near.rows + " rows")

        // Eight times farther away the ribbon keeps its width in pixels.
        view.camera.distance = 12000
        let far = null
        tryVerify(() => view.camera.distance === 12000 && (far = redRunInColumn(view, 200)).rows > 0, 5000)
        verify(Math.abs(far.rows - near.rows) <= 1, "width " + near.rows + " then " + far.rows)
    }
}
