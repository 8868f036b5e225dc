import QtQuick
import QtTest
import QtPositioning
import Aerivon.GeoMap

// The mission path: the route walk (home only for a mission that starts on the ground, stops at
// return-to-launch and at a landing, a complex item's span), long legs cut on the great circle,
// terrain legs draped with a bounded number of samples, and the collision colour on the leg
// through a ridge only, changing between coincident copies of the waypoint. A leg over ground
// without elevation data is drawn as unchecked, never as clear.
TestCase {
    id: testCase
    name: "GeoMapMissionPath"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)
    readonly property int generic: GeoMapMissionPath.Generic
    readonly property int terrain: GeoMapMissionPath.Terrain
    readonly property int takeoff: GeoMapMissionPath.Takeoff
    readonly property int land: GeoMapMissionPath.Land
    readonly property int interior: GeoMapMissionPath.Interior

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: itemComponent; FakeMissionItem {} }
    Component { id: vehicleComponent; FakeVehicle { property bool rover: false; property bool fixedWing: false } }
    Component { id: pathComponent; GeoMapMissionPath {} }
    Component { id: controllerComponent; QtObject { property var visualItems: null } }

    // At `east` metres east and `north` metres north of the centre, `alt` metres up.
    function at(east, north, alt) {
        const c = center.atDistanceAndAzimuth(Math.hypot(east, north), Math.atan2(east, north) * 180 / Math.PI)
        c.altitude = alt === undefined ? 100 : alt
        return c
    }

    // Mission items from short descriptions: { kind, at, ... } with kind "home", "wp", "takeoff",
    // "rtl", "land", "complex", "roi", "terrain".
    function makeItem(spec, sequence) {
        const props = { sequenceNumber: sequence }
        if (spec.at) {
            props.coordinate = spec.at
        }
        switch (spec.kind) {
        case "home":
            props.isSimpleItem = false
            break
        case "takeoff":
            props.isTakeoffItem = true
            break
        case "rtl":
            props.command = 20
            props.specifiesCoordinate = false
            break
        case "roi":
            props.isStandaloneCoordinate = true
            break
        case "terrain":
            props.altitudeFrame = 4
            break
        case "land":
        case "complex":
            props.isSimpleItem = false
            props.isLandCommand = spec.kind === "land"
            props.exitCoordinateSameAsEntry = false
            props.exitCoordinate = spec.exit
            break
        }
        // Owned by the controller's list (see makeController).
        const item = itemComponent.createObject(null, props)
        if (spec.agl !== undefined) {
            item.altitude.rawValue = spec.agl
        }
        if (spec.amsl !== undefined) {
            item.amslEntryAlt = spec.amsl
        }
        return item
    }

    function makeController(specs) {
        const controller = createTemporaryObject(controllerComponent, testCase)
        controller.visualItems = geoMapPeer.objectListModel(specs.map((spec, i) => makeItem(spec, i)), controller)
        return controller
    }

    function makePath(specs, properties, parentItem) {
        return createTemporaryObject(pathComponent, parentItem || testCase,
                                     Object.assign({ missionController: makeController(specs) }, properties || {}))
    }

    function test_routeWalk_data() {
        const home = { kind: "home", at: at(0, 0, 10) }
        const wp1 = { kind: "wp", at: at(100, 0) }
        const wp2 = { kind: "wp", at: at(200, 0) }
        const wp3 = { kind: "wp", at: at(300, 0) }
        const planned = at(-50, -50, 12)
        return [
            { tag: "no controller", specs: null, legs: [] },
            { tag: "only return to launch", specs: [home, { kind: "rtl" }, wp1], legs: [] },
            { tag: "airborne start: no home", specs: [home, wp1, wp2], legs: [generic, generic], first: wp1.at },
            { tag: "takeoff starts at home", specs: [home, { kind: "takeoff", at: at(0, 10, 50) }, wp1],
              legs: [generic, takeoff, generic], first: home.at },
            { tag: "takeoff after a standalone item still starts at home",
              specs: [home, { kind: "roi", at: at(500, 500) }, { kind: "takeoff", at: at(0, 10, 50) }, wp1],
              legs: [generic, takeoff, generic], first: home.at },
            { tag: "rover starts at home", specs: [home, wp1, wp2], rover: true, legs: [generic, generic, generic], first: home.at },
            { tag: "return to planned home, later items dropped", specs: [home, wp1, wp2, { kind: "rtl" }, wp3],
              planned: planned, legs: [generic, generic, generic], last: planned },
            { tag: "return to the vehicle's home", specs: [home, wp1, { kind: "rtl" }, wp3], vehicleHome: at(-10, 0, 7),
              legs: [generic, generic], last: at(-10, 0, 7) },
            { tag: "return without any home", specs: [home, wp1, { kind: "rtl" }, wp3], legs: [generic] },
            { tag: "landing ends at its entry", specs: [home, wp1, { kind: "land", at: at(400, 0, 40), exit: at(900, 0, 0) }, wp3],
              legs: [generic, land], last: at(400, 0, 40) },
            { tag: "complex item spans entry to exit", specs: [home, wp1, { kind: "complex", at: at(400, 0), exit: at(600, 0) }, wp3],
              legs: [generic, generic, interior, generic] },
            { tag: "terrain-frame waypoint", specs: [home, wp1, { kind: "terrain", at: at(300, 0, 150), agl: 50 }],
              legs: [generic, terrain] },
            { tag: "zero-length leg", specs: [home, wp1, wp1], legs: [generic, generic] },
            { tag: "unknown altitudes", specs: [{ kind: "home", at: at(0, 0, NaN) }, { kind: "takeoff", at: at(0, 10, NaN) },
                                                { kind: "terrain", at: at(100, 0, NaN) }, { kind: "complex", at: at(200, 0, NaN), exit: at(300, 0, NaN) }],
              legs: [generic, takeoff, terrain, generic, interior] },
        ]
    }

    function test_routeWalk(data) {
        const vehicle = createTemporaryObject(vehicleComponent, testCase, { rover: !!data.rover })
        if (data.vehicleHome) {
            vehicle.homePosition = data.vehicleHome
        }
        const path = createTemporaryObject(pathComponent, testCase, {
            missionController: data.specs ? makeController(data.specs) : null,
            vehicle: vehicle,
            plannedHomePosition: data.planned ? data.planned : QtPositioning.coordinate()
        })
        compare(path._routePoints.map((point) => point.leg), data.legs)
        if (data.first) {
            compare(path._routePoints[0].coordinate, data.first)
        }
        if (data.last) {
            const last = path._routePoints[path._routePoints.length - 1].coordinate
            compare(last, data.last)
            compare(last.altitude, data.last.altitude)
        }
        // Without a surface model nothing is collision-coloured and no leg is draped.
        const expanded = path._expandedPath()
        compare(expanded.highlights.every((weight) => weight === 0), true)
        compare(expanded.coordinates.length, path._routePoints.length)
        // Unknown altitudes are drawn somewhere, never as NaN.
        verify(expanded.coordinates.every((coordinate) => isFinite(coordinate.altitude)))
    }

    // A downloaded mission of 2,000 waypoints arrives in batches with its altitudes above sea level
    // unknown, then learns them item by item, a batch of items per turn of the event loop. The
    // route is walked once per batch, not once per item: the item reads stay within a few walks
    // of the whole list per batch.
    function test_largeMissionIsWalkedOncePerBatch() {
        const waypoints = 2000
        const batches = 10
        const perBatch = waypoints / batches
        const controller = createTemporaryObject(controllerComponent, testCase)
        const list = geoMapPeer.countingObjectListModel(controller)
        controller.visualItems = list
        const path = createTemporaryObject(pathComponent, testCase, { missionController: controller })
        list.appendBatch([makeItem({ kind: "home", at: at(0, 0, 10) }, 0)])
        const items = []
        for (let b = 0; b < batches; ++b) {
            const batch = []
            for (let i = 0; i < perBatch; ++i) {
                const n = b * perBatch + i
                batch.push(makeItem({ kind: "wp", at: at(10 * n, 0, NaN), amsl: NaN }, n + 1))
            }
            items.push(...batch)
            list.appendBatch(batch)
            wait(0)
        }
        tryVerify(() => path._routePoints.length === waypoints, 5000, "every waypoint on the route")
        verify(path._hasPendingAmsl)
        verify(path._routePoints.every((point) => point.pendingAmsl))

        for (let b = 0; b < batches; ++b) {
            for (let i = 0; i < perBatch; ++i) {
                const n = b * perBatch + i
                items[n].amslEntryAlt = 200 + n
            }
            wait(0)
        }
        tryVerify(() => !path._hasPendingAmsl, 5000, "every altitude known")
        const points = path._routePoints
        compare(points.length, waypoints)
        compare(points.every((point, n) => point.leg === generic && !point.pendingAmsl
                                           && point.coordinate.altitude === 200 + n
                                           && point.coordinate.distanceTo(at(10 * n, 0, 0)) < 0.01), true)
        // Two batch phases of ten batches each, with room for a few walks of the whole list more.
        const walks = list.reads() / (waypoints + 1)
        verify(walks <= 2 * batches + 6, "the route was walked " + walks.toFixed(1) + " times over")
    }

    Component {
        id: droppedPathComponent
        Repeater {
            property var controller
            model: 1
            GeoMapMissionPath { missionController: controller }
        }
    }

    // A vehicle that goes away takes its plan's path with it: the repeater that made the path
    // clears its context at once and deletes it a turn later. A rebuild asked for before then (an
    // item that moved) comes to nothing, without an error.
    function test_pathDroppedWithARebuildPending() {
        failOnWarning(/GeoMapMissionPath/)
        const controller = createTemporaryObject(controllerComponent, testCase)
        const items = [makeItem({ kind: "home", at: at(0, 0, 10) }, 0), makeItem({ kind: "wp", at: at(100, 0) }, 1),
                       makeItem({ kind: "wp", at: at(200, 0) }, 2)]
        controller.visualItems = geoMapPeer.objectListModel(items, controller)
        const repeater = createTemporaryObject(droppedPathComponent, testCase, { controller: controller })
        const path = repeater.itemAt(0)
        tryVerify(() => path._routePoints.length === 2, 5000)
        items[2].coordinate = at(300, 0)
        repeater.model = 0
        compare(repeater.count, 0)
        wait(300)
    }

    function test_longLegsAreCutOnTheGreatCircle_data() {
        return [
            { tag: "just under 50 km: straight", distance: 49990, interior: 0 },
            { tag: "50.1 km: two pieces", distance: 50100, interior: 1 },
            { tag: "120 km: three pieces", distance: 120000, interior: 2 },
        ]
    }

    function test_longLegsAreCutOnTheGreatCircle(data) {
        const start = at(0, 0, 100)
        const end = start.atDistanceAndAzimuth(data.distance, 60)
        end.altitude = 400
        const path = makePath([{ kind: "home", at: start }, { kind: "wp", at: start }, { kind: "wp", at: end }])
        const interior = path._longLegSubdivision(start, end)
        compare(interior.length, data.interior)
        const pieces = data.interior + 1
        for (let j = 1; j <= interior.length; ++j) {
            fuzzyCompare(start.distanceTo(interior[j - 1]), data.distance * j / pieces, 1)
            fuzzyCompare(interior[j - 1].azimuthTo(end), start.atDistanceAndAzimuth(data.distance * j / pieces, 60).azimuthTo(end), 1e-6)
            fuzzyCompare(interior[j - 1].altitude, 100 + 300 * j / pieces, 1e-6)
        }
        compare(path._expandedPath().coordinates.length, 2 + data.interior)
    }

    // A scene with debug hills whose elevation data and drawn heights have arrived around the centre.
    function createTerrainScene() {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.camera.lookAt(center, 0, 0, 6000)
        view.surfaceModel.scene = view.scene
        tryVerify(() => view.surfaceModel.terrainDataHeightAt(center) !== 0 && view.surfaceModel.terrainHeightAt(center) !== 0,
                  10000, "terrain arrives")
        return view
    }

    function test_terrainLegsAreDraped_data() {
        return [
            { tag: "40 m: straight", distance: 40, samples: 0 },
            { tag: "2 km: 39 samples", distance: 2000, samples: 39 },
            { tag: "30 km: capped at 199", distance: 30000, samples: 199 },
        ]
    }

    function test_terrainLegsAreDraped(data) {
        const view = createTerrainScene()
        const start = at(-data.distance / 2, 0, 0)
        const end = at(data.distance / 2, 0, 0)
        start.altitude = view.surfaceModel.terrainHeightAt(start) + 30
        end.altitude = view.surfaceModel.terrainHeightAt(end) + 90
        const path = makePath([{ kind: "home", at: start }, { kind: "wp", at: start },
                               { kind: "terrain", at: end, agl: 90 }], { surfaceModel: view.surfaceModel })
        const coordinates = path._expandedPath().coordinates
        compare(coordinates.length, 2 + data.samples)
        for (let j = 1; j <= data.samples; ++j) {
            const s = j / (data.samples + 1)
            const point = coordinates[j]
            // The height above the drawn terrain ramps from 30 m to 90 m.
            fuzzyCompare(point.altitude - view.surfaceModel.terrainHeightAt(point), 30 + 60 * s, 0.01)
            fuzzyCompare(start.distanceTo(point), data.distance * s, 0.5)
        }
    }

    // A pending terrain-frame item stands at its height above the drawn terrain.
    function test_pendingAltitudeStandsOnTheDrawnTerrain() {
        const view = createTerrainScene()
        const spot = at(300, 200, 0)
        const path = makePath([{ kind: "home", at: at(0, 0, 10) }, { kind: "wp", at: at(0, 0, 200) },
                               { kind: "terrain", at: spot, agl: 45, amsl: NaN }],
                              { surfaceModel: view.surfaceModel, homeTerrainBias: 7 })
        const point = path._routePoints[1]
        verify(point.pendingAmsl)
        fuzzyCompare(point.coordinate.altitude, view.surfaceModel.terrainHeightAt(spot) - 7 + 45, 1e-6)
    }

    // Finds a peak of the debug hills near the centre by sampling the elevation data.
    function findPeak(surfaceModel) {
        let best = { height: -1, east: 0, north: 0 }
        for (let east = -2000; east <= 2000; east += 50) {
            for (let north = -2000; north <= 2000; north += 50) {
                const h = surfaceModel.terrainDataHeightAt(at(east, north, 0))
                if (h > best.height) {
                    best = { height: h, east: east, north: north }
                }
            }
        }
        return best
    }

    function test_collisionOnTheRidgeLegOnly() {
        const view = createTerrainScene()
        const peak = findPeak(view.surfaceModel)
        verify(peak.height > 190, "the hills reach 200 m, found " + peak.height)
        // Along the east-west line through the peak the hills fall to the valley floor 1.3 km away.
        const alt = 170
        const a = at(peak.east - 1300, peak.north, alt)
        const b = at(peak.east - 600, peak.north, alt)
        const c = at(peak.east + 600, peak.north, alt)
        const d = at(peak.east + 1300, peak.north, alt)
        for (const point of [a, b, c, d]) {
            verify(view.surfaceModel.terrainDataHeightAt(point) < alt - 20)
        }
        const path = makePath([{ kind: "home", at: at(0, 0, 0) }, { kind: "wp", at: a }, { kind: "wp", at: b },
                               { kind: "wp", at: c }, { kind: "wp", at: d }],
                              { surfaceModel: view.surfaceModel, scene: view.scene }, view.overlay)
        tryVerify(() => path._geometry !== null)
        // Elevation data may still be arriving (and a leg checked may be unchecked again by it):
        // every leg checked and the ridge leg alone below the terrain, both at once, and the path
        // read in that same state.
        const checkedAsExpected = () => JSON.stringify(path._legUnchecked) === JSON.stringify([false, false, false, false])
                                        && JSON.stringify(path._legCollisions) === JSON.stringify([false, false, true, false])
        tryVerify(checkedAsExpected, 10000, "unchecked " + JSON.stringify(path._legUnchecked) + ", below " + JSON.stringify(path._legCollisions))

        // b is repeated where the colour changes, and c where it changes back.
        const expanded = path._expandedPath()
        compare(expanded.highlights, [0, 0, 1, 1, 0, 0])
        compare(expanded.coordinates[1], b)
        compare(expanded.coordinates[2], b)
        compare(expanded.coordinates[3], c)
        compare(expanded.coordinates[4], c)
        tryVerify(() => geoMapPeer.pathHighlights(path._geometry).indexOf(1) >= 0)
        compare(geoMapPeer.pathHighlights(path._geometry), expanded.highlights)

        // The bias lifts the route into the elevation frame: 40 m more clears the ridge.
        path.homeTerrainBias = 40
        tryCompare(path, "_legCollisions", [false, false, false, false])
    }

    // Far from any loaded elevation tile a leg cannot be checked: it is drawn halfway to the
    // collision colour, not as clear, and turns into a checked leg when terrain data arrives.
    function test_legWithoutElevationDataIsUnchecked() {
        const view = createTerrainScene()
        const near = at(0, 0, 500)
        const far = at(0, 150000, 500)
        verify(view.surfaceModel.segmentTerrainClearance(near, far, 0, 0) === SurfacePatchModel.TerrainUnknown)
        const path = makePath([{ kind: "home", at: at(0, 0, 0) }, { kind: "wp", at: near }, { kind: "wp", at: far }],
                              { surfaceModel: view.surfaceModel, scene: view.scene }, view.overlay)
        tryVerify(() => path._geometry !== null)
        tryCompare(path, "_legUnchecked", [false, true])
        compare(path._legCollisions, [false, false])
        const weights = geoMapPeer.pathHighlights(path._geometry)
        verify(weights.length > 2)
        for (const weight of weights) {
            fuzzyCompare(weight, 0.5, 0.01)
        }
    }
}
