import QtQuick
import QtTest
import QtPositioning
import Aerivon.GeoMap

// Circle outlines (ring against GeodSolve, hidden as a whole when a rim point is behind the eye)
// and fence walls (standing in 3D, flat in 2D, the same wall from an open and a closed ring).
TestCase {
    id: testCase
    name: "GeoMapShapes"
    when: windowShown
    // Test cases are hidden by default; the scenes drawn here must be shown.
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0, 420)

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: circleComponent; GeoMapCircle {} }
    Component { id: wallComponent; GeoMapFenceWall {} }

    function createScene() {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.camera.lookAt(center, 0, 0, 1500)
        return view
    }

    function projectorOf(circle) {
        for (let i = 0; i < circle.data.length; ++i) {
            if (circle.data[i].circleCoordinates !== undefined) {
                return circle.data[i]
            }
        }
        return null
    }

    function childNamed(item, name) {
        for (let i = 0; i < item.data.length; ++i) {
            if (item.data[i].objectName === name) {
                return item.data[i]
            }
        }
        return null
    }

    function shapeOf(circle) {
        for (let i = 0; i < circle.children.length; ++i) {
            if (circle.children[i].objectName === "" && circle.children[i].data.length === 1) {
                return circle.children[i]
            }
        }
        return null
    }

    // A square of 2 × half metres around the centre, open (four corners).
    function square(half) {
        const ring = []
        for (const azimuth of [45, 135, 225, 315]) {
            ring.push(center.atDistanceAndAzimuth(half * Math.SQRT2, azimuth))
        }
        return ring
    }

    function orangePixels(view) {
        const image = grabImage(view)
        let count = 0
        for (let y = 0; y < view.height; y += 4) {
            for (let x = 0; x < view.width; x += 4) {
                const c = image.pixel(x, y)
                if (c.r > 0.8 && c.g > 0.2 && c.g < 0.8 && c.b < 0.2) {
                    ++count
                }
            }
        }
        return count
    }

    function test_ringAgreesWithGeodSolve_data() {
        return [
            { tag: "1 m", radius: 1 },
            { tag: "250 m", radius: 250 },
            { tag: "40 km", radius: 40000 },
        ]
    }

    function test_ringAgreesWithGeodSolve(data) {
        const view = createScene()
        const circle = createTemporaryObject(circleComponent, view.overlay, { scene: view.scene, center: center, radiusMeters: data.radius })
        const ring = projectorOf(circle).coordinates
        compare(ring.length, 33)
        const azimuths = []
        for (let i = 0; i <= 32; ++i) {
            azimuths.push(i * 360 / 32)
        }
        const expected = geoMapPeer.geodesicDirect(center, azimuths, data.radius)
        compare(expected.length, 33, "GeodSolve answers every azimuth")
        for (let i = 0; i <= 32; ++i) {
            const error = ring[i].distanceTo(expected[i])
            verify(error < 0.01, "rim point " + i + " is " + error + " m from GeodSolve's")
            compare(ring[i].altitude, 420)
        }
    }

    function test_noRing_data() {
        return [
            { tag: "radius 0", center: QtPositioning.coordinate(47, 8), radius: 0 },
            { tag: "negative radius", center: QtPositioning.coordinate(47, 8), radius: -5 },
            { tag: "invalid centre", center: QtPositioning.coordinate(), radius: 100 },
            { tag: "no centre", center: undefined, radius: 100 },
        ]
    }

    function test_noRing(data) {
        const view = createScene()
        const circle = createTemporaryObject(circleComponent, view.overlay,
                                             { scene: view.scene, center: data.center, radiusMeters: data.radius, extrudeHeightMeters: 30 })
        const projector = projectorOf(circle)
        compare(projector.coordinates.length, 0)
        compare(projector.projected, false)
        const wall = childNamed(circle, "geoMapCircleWall")
        compare(wall.coordinates.length, 0)
        compare(wall.coordinate.isValid, false)
    }

    function test_outlineProjectsWholeOrNotAtAll_data() {
        return [
            { tag: "top-down", tilt: 0, distance: 1500, projected: true },
            { tag: "tilted, rim in view", tilt: 55, distance: 3000, projected: true },
            { tag: "tilted, southern rim behind the eye", tilt: 85, distance: 100, projected: false },
        ]
    }

    function test_outlineProjectsWholeOrNotAtAll(data) {
        const view = createScene()
        const circle = createTemporaryObject(circleComponent, view.overlay, { scene: view.scene, center: center, radiusMeters: 500 })
        const projector = projectorOf(circle)
        const shape = shapeOf(circle)
        verify(shape)
        view.camera.lookAt(center, 0, data.tilt, data.distance)
        tryCompare(projector, "projected", data.projected)
        compare(shape.visible, data.projected)
        if (data.projected) {
            const points = projector.screenPoints
            compare(points.length, 33)
            fuzzyCompare(points[0].x, points[32].x, 1e-6)
            fuzzyCompare(points[0].y, points[32].y, 1e-6)
        } else {
            verify(projector.screenPoints.length < 33, "part of the rim lies behind the eye")
        }
    }

    function test_hidingStopsRingBuilding() {
        const view = createScene()
        const circle = createTemporaryObject(circleComponent, view.overlay, { scene: view.scene, center: center, radiusMeters: 300 })
        const projector = projectorOf(circle)
        compare(projector.coordinates.length, 33)
        circle.visible = false
        compare(projector.coordinates.length, 0)
        circle.visible = true
        compare(projector.coordinates.length, 33)
        tryCompare(projector, "projected", true)
    }

    function test_extrudeColourFollowsStroke() {
        const view = createScene()
        const circle = createTemporaryObject(circleComponent, view.overlay, { scene: view.scene, strokeColor: "red" })
        fuzzyCompare(circle.extrudeColor.r, 1, 1e-6)
        fuzzyCompare(circle.extrudeColor.g, 0, 1e-6)
        fuzzyCompare(circle.extrudeColor.a, 0.25, 1 / 255)
        circle.strokeColor = "blue"
        fuzzyCompare(circle.extrudeColor.b, 1, 1e-6)
        fuzzyCompare(circle.extrudeColor.a, 0.25, 1 / 255)
    }

    function test_circleRaisesWall() {
        const view = createScene()
        const circle = createTemporaryObject(circleComponent, view.overlay,
                                             { scene: view.scene, center: center, radiusMeters: 300, extrudeHeightMeters: 40 })
        const wall = childNamed(circle, "geoMapCircleWall")
        compare(wall.coordinates.length, 33)
        tryVerify(() => wall.coordinate.isValid)
        const extent = geoMapPeer.geometryExtent(wall._wallGeometry)
        fuzzyCompare(extent.maxZ - extent.minZ, 40 * view.scene.verticalScale, 1e-3)
        circle.extrudeHeightMeters = 0
        compare(wall.visible, false)
        compare(wall.coordinates.length, 0)
    }

    function test_wallStandsIn3DAndFlattensIn2D() {
        const view = createScene()
        view.camera.lookAt(center, 0, 60, 1200)
        const wall = createTemporaryObject(wallComponent, view.overlay,
                                           { scene: view.scene, coordinates: square(150), heightAglMeters: 100 })
        tryVerify(() => wall.coordinate.isValid)
        const node = wall.node3D
        verify(node)
        verify(node.visible)
        const extent = geoMapPeer.geometryExtent(wall._wallGeometry)
        verify(extent.vertexCount >= 10)
        // No terrain: the foot is at 0, the top at the wall's height.
        fuzzyCompare(extent.minZ, 0, 1e-3)
        fuzzyCompare(extent.maxZ, 100 * view.scene.verticalScale, 1e-3)
        compare(node.scale.z, 1)
        tryVerify(() => orangePixels(view) > 20, 5000, "the wall is drawn in 3D")

        view.scene.terrainScale = 0.5
        compare(node.scale.z, 0.5)
        view.scene.terrainScale = 0
        compare(node.scale.z, 0)
        compare(wall.scenePosition.z, 0)
        tryVerify(() => orangePixels(view) === 0, 5000, "a wall of zero height draws nothing")
    }

    function test_closedRingBuildsTheSameWall() {
        const view = createScene()
        const open = square(200)
        const closed = square(200)
        closed.push(open[0].atDistanceAndAzimuth(0.005, 10))
        const a = createTemporaryObject(wallComponent, view.overlay, { scene: view.scene, coordinates: open, heightAglMeters: 50 })
        const b = createTemporaryObject(wallComponent, view.overlay, { scene: view.scene, coordinates: closed, heightAglMeters: 50 })
        tryVerify(() => a.coordinate.isValid && b.coordinate.isValid)
        verify(geoMapPeer.sameVertices(a._wallGeometry, b._wallGeometry))
        compare(a.coordinate, b.coordinate)
    }

    function test_noWall_data() {
        const ring = square(100)
        return [
            { tag: "two corners", coordinates: ring.slice(0, 2), height: 50, nodeMade: true },
            { tag: "two corners and a closing duplicate", coordinates: [ring[0], ring[1], ring[0]], height: 50, nodeMade: true },
            // Without a height there is nothing to draw, and no 3D node is made for it.
            { tag: "height 0", coordinates: ring, height: 0, nodeMade: false },
            { tag: "negative height", coordinates: ring, height: -10, nodeMade: false },
        ]
    }

    function test_noWall(data) {
        const view = createScene()
        const wall = createTemporaryObject(wallComponent, view.overlay,
                                           { scene: view.scene, coordinates: data.coordinates, heightAglMeters: data.height })
        // Give the geometry's deferred rebuild its turn.
        wait(0)
        compare(wall.coordinate.isValid, false)
        if (data.nodeMade) {
            verify(wall._wallGeometry)
            compare(geoMapPeer.geometryExtent(wall._wallGeometry).vertexCount, 0)
            compare(wall.node3D.visible, false)
        } else {
            compare(wall.node3D, null)
            compare(wall._wallGeometry, null)
        }
    }

    // A circle without a wall (a marker's shadow, a loiter circle) makes no 3D node; raising a
    // wall makes one, lowering it again frees it.
    function test_circleWithoutWallMakesNo3DNode() {
        const view = createScene()
        const circle = createTemporaryObject(circleComponent, view.overlay, { scene: view.scene, center: center, radiusMeters: 300 })
        const wall = childNamed(circle, "geoMapCircleWall")
        verify(view.scene.content3D)
        compare(wall.node3D, null)
        circle.extrudeHeightMeters = 40
        verify(wall.node3D)
        tryVerify(() => wall.coordinate.isValid)
        circle.extrudeHeightMeters = 0
        compare(wall.node3D, null)
        tryVerify(() => !wall.coordinate.isValid)
    }

    function test_hiddenWallIsIdle() {
        const view = createScene()
        const wall = createTemporaryObject(wallComponent, view.overlay, { scene: view.scene, coordinates: square(100), heightAglMeters: 50 })
        tryVerify(() => wall.coordinate.isValid)
        wall.visible = false
        compare(wall._wallGeometry.coordinates.length, 0)
        tryVerify(() => !wall.coordinate.isValid)
        wall.visible = true
        tryVerify(() => wall.coordinate.isValid)
        verify(wall.node3D.visible)
    }
}
