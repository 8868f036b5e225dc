import QtQuick
import QtTest
import QtPositioning
import MOX
import Aerivon.GeoMap

// Circle visuals: the rotation arrows' directions with the camera heading, flipping them, and the
// drags of the centre and radius handles written back into the circle (the radius never below
// its fact's minimum, the centre keeping its altitude).
TestCase {
    id: testCase
    name: "GeoMapCircleVisuals"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: visualsComponent; GeoMapCircleVisuals {} }
    Component {
        id: circleComponent
        MOXMapCircle {}
    }

    // A top-down 2D scene (flat ground) with a circle of 150 m around `centre`.
    function createFixture(centre, properties) {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.scene.terrainScale = 0
        view.camera.lookAt(center, 0, 0, 1500)
        // Ground-clamped handles are picked on the drawn terrain (flat in 2D).
        view.surfaceModel.scene = view.scene
        tryVerify(() => view.surfaceModel.surfaceCoordinateAtScreenPoint(view.camera, Qt.point(200, 150), 0).isValid, 10000)
        const circle = createTemporaryObject(circleComponent, testCase)
        circle.center = centre
        circle.radius.rawValue = 150
        circle.dirty = false
        const props = Object.assign({ scene: view.scene, surfaceModel: view.surfaceModel, mapCircle: circle }, properties || {})
        const visuals = createTemporaryObject(visualsComponent, view.overlay, props)
        return { view: view, circle: circle, visuals: visuals }
    }

    function arrows(visuals) {
        const found = []
        for (let i = 0; i < visuals.children.length; ++i) {
            if (visuals.children[i].objectName === "geoMapCircleRotationIndicator") {
                found.push(visuals.children[i])
            }
        }
        return found
    }

    function screenPoint(view, coordinate) {
        const p = view.scene.screenPositionFor(coordinate)
        verify(p !== undefined, "the coordinate projects")
        return p
    }

    // Presses `handle` at its centre and drags it to the viewport point `target` in a few moves.
    function dragHandle(view, handle, target) {
        tryVerify(() => handle.projected)
        const start = handle.mapToItem(view.overlay, handle.width / 2, handle.height / 2)
        mousePress(handle, handle.width / 2, handle.height / 2)
        for (let i = 1; i <= 4; ++i) {
            mouseMove(view.overlay, start.x + (target.x - start.x) * i / 4, start.y + (target.y - start.y) * i / 4)
        }
        mouseRelease(view.overlay, target.x, target.y)
    }

    function test_arrowsOnlyWithRotationShown() {
        const fixture = createFixture(center)
        compare(arrows(fixture.visuals).length, 0)
        fixture.circle.showRotation = true
        const shown = arrows(fixture.visuals)
        compare(shown.length, 2)
        fuzzyCompare(shown[0].coordinate.distanceTo(center), 150, 0.01)
        fuzzyCompare(center.azimuthTo(shown[0].coordinate), 0, 1e-6)
        fuzzyCompare(center.azimuthTo(shown[1].coordinate), 180, 1e-6)
    }

    // Screen rotation of each arrow (0 = tip to the left, clockwise) and where the north arrow
    // lies from the centre on the screen.
    function test_arrowDirections_data() {
        return [
            { tag: "heading 0, clockwise", heading: 0, clockwise: true, north: 180, south: 0, northSide: "up" },
            { tag: "heading 0, counter-clockwise", heading: 0, clockwise: false, north: 0, south: 180, northSide: "up" },
            { tag: "heading 90, clockwise", heading: 90, clockwise: true, north: 270, south: 90, northSide: "right" },
            { tag: "heading 90, counter-clockwise", heading: 90, clockwise: false, north: 90, south: 270, northSide: "right" },
        ]
    }

    function test_arrowDirections(data) {
        const fixture = createFixture(center)
        fixture.circle.showRotation = true
        fixture.circle.clockwiseRotation = data.clockwise
        fixture.view.camera.lookAt(center, data.heading, 0, 1500)
        const shown = arrows(fixture.visuals)
        compare((shown[0].arrowRotation % 360 + 360) % 360, data.north)
        compare((shown[1].arrowRotation % 360 + 360) % 360, data.south)
        tryVerify(() => shown[0].projected)
        const middle = screenPoint(fixture.view, center)
        const north = screenPoint(fixture.view, shown[0].coordinate)
        if (data.northSide === "up") {
            verify(north.y < middle.y - 20 && Math.abs(north.x - middle.x) < 1)
        } else {
            verify(north.x > middle.x + 20 && Math.abs(north.y - middle.y) < 1)
        }
    }

    function test_arrowClickFlipsOnlyWhileInteractive_data() {
        return [
            { tag: "interactive", interactive: true, clockwiseAfter: false },
            { tag: "not interactive", interactive: false, clockwiseAfter: true },
        ]
    }

    function test_arrowClickFlipsOnlyWhileInteractive(data) {
        const fixture = createFixture(center)
        fixture.circle.showRotation = true
        fixture.circle.clockwiseRotation = true
        fixture.circle.interactive = data.interactive
        const arrow = arrows(fixture.visuals)[1]
        tryVerify(() => arrow.projected)
        mouseClick(arrow, arrow.width / 2, arrow.height / 2)
        compare(fixture.circle.clockwiseRotation, data.clockwiseAfter)
        compare(fixture.circle.dirty, false, "the direction is no shape change")
    }

    function test_handlesOnlyWhileInteractive() {
        const fixture = createFixture(center)
        verify(!findChild(fixture.visuals, "geoMapCircleRadiusHandle"))
        fixture.circle.interactive = true
        verify(findChild(fixture.visuals, "geoMapCircleRadiusHandle"))
        verify(findChild(fixture.visuals, "geoMapCircleCenterHandle").visible)
        fixture.visuals.centerDragHandleVisible = false
        verify(!findChild(fixture.visuals, "geoMapCircleCenterHandle").visible)
        fixture.circle.center = QtPositioning.coordinate()
        tryVerify(() => !findChild(fixture.visuals, "geoMapCircleRadiusHandle"), 1000, "no handles without a centre")
    }

    // Where the radius handle is dropped and the radius it writes: the distance from the centre in
    // any direction, but never below the fact's minimum of 0.1 m.
    function test_radiusDrag_data() {
        return [
            { tag: "250 m north", azimuth: 0, distance: 250, radius: 250, tolerance: 3 },
            { tag: "90 m south-west", azimuth: 225, distance: 90, radius: 90, tolerance: 3 },
            // Close up, where a pixel is a few millimetres: the pointer lands within the minimum.
            { tag: "onto the centre", azimuth: 0, distance: 0, radius: 0.1, tolerance: 1e-9, start: 2, eye: 10 },
        ]
    }

    function test_radiusDrag(data) {
        const fixture = createFixture(center, { radiusLabelVisible: true })
        if (data.start !== undefined) {
            fixture.circle.radius.rawValue = data.start
            fixture.view.camera.lookAt(center, 0, 0, data.eye)
        }
        fixture.circle.interactive = true
        const handle = findChild(fixture.visuals, "geoMapCircleRadiusHandle")
        const target = screenPoint(fixture.view, center.atDistanceAndAzimuth(data.distance, data.azimuth))
        if (data.distance === 0) {
            // Where the pointer really lands is closer to the centre than the minimum radius.
            const landed = fixture.view.surfaceModel.surfaceCoordinateAtScreenPoint(fixture.view.camera, Qt.point(Math.round(target.x), Math.round(target.y)), 0)
            verify(landed.distanceTo(center) < 0.1)
        }
        dragHandle(fixture.view, handle, target)
        // Pixels are a metre or two wide at the default distance.
        fuzzyCompare(fixture.circle.radius.rawValue, data.radius, data.tolerance)
        verify(fixture.circle.radius.rawValue >= 0.1)
        verify(fixture.circle.dirty)
        fuzzyCompare(center.azimuthTo(handle.coordinate), 90, 1e-6)
        fuzzyCompare(center.distanceTo(handle.coordinate), fixture.circle.radius.rawValue, 0.01)
    }

    function test_radiusLabel() {
        const fixture = createFixture(center, { radiusLabelVisible: true })
        fixture.circle.interactive = true
        const label = findChild(findChild(fixture.visuals, "geoMapCircleRadiusHandle"), "geoMapDragHandleLabel")
        verify(label.visible)
        compare(label.text, "150 " + Aerivon.unitsConversion.appSettingsHorizontalDistanceUnitsString)
        fixture.circle.radius.rawValue = 149.5
        compare(label.text, "150 " + Aerivon.unitsConversion.appSettingsHorizontalDistanceUnitsString)
    }

    // The centre moves horizontally and keeps its altitude, or its lack of one; the radius handle
    // and the ring go with it.
    function test_centerDragKeepsAltitude_data() {
        return [
            { tag: "absolute at 100 m", altitude: 100, mode: GeoMapItem.Absolute },
            { tag: "ground-clamped without altitude", altitude: NaN, mode: GeoMapItem.ClampToGround },
        ]
    }

    function test_centerDragKeepsAltitude(data) {
        const centre = isNaN(data.altitude) ? center : QtPositioning.coordinate(center.latitude, center.longitude, data.altitude)
        const fixture = createFixture(centre, { altitudeMode: data.mode })
        fixture.circle.interactive = true
        const handle = findChild(fixture.visuals, "geoMapCircleCenterHandle")
        const destination = center.atDistanceAndAzimuth(200, 60)
        dragHandle(fixture.view, handle, screenPoint(fixture.view, destination))
        verify(fixture.circle.center.distanceTo(destination) < 3, "moved to the pointer")
        if (isNaN(data.altitude)) {
            verify(isNaN(fixture.circle.center.altitude))
        } else {
            compare(fixture.circle.center.altitude, data.altitude)
        }
        compare(fixture.circle.radius.rawValue, 150)
        const radiusHandle = findChild(fixture.visuals, "geoMapCircleRadiusHandle")
        fuzzyCompare(fixture.circle.center.distanceTo(radiusHandle.coordinate), 150, 0.01)
    }
}
