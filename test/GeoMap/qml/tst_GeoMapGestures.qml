import QtQuick
import QtTest
import QtPositioning
import Aerivon.GeoMap

// The map control's gestures over analytic hills: the ground point under the pointer stays under
// it (a touchpad's from where its drag became active), the wheel zooms about the cursor, two fingers twist, taps and clicks emit mapClicked, the
// orbit and look gestures do what they claim.
Item {
    id: harness
    width: 600
    height: 400

    GeoMap {
        id: map
        anchors.fill: parent
        // Analytic hills and no imagery: nothing is fetched from outside.
        Component.onCompleted: {
            surfaceModel.debugHills = true
            surfaceModel.mapType = ""
        }
    }

    SignalSpy {
        id: clickSpy
        target: map
        signalName: "mapClicked"
    }

    TestCase {
        id: testCase
        name: "GeoMapGestures"
        when: windowShown

        readonly property point middle: Qt.point(300, 200)

        function init() {
            map.camera.mode = GeoMapCamera.Mode2D
            map.completeCameraAnimations()
            map.camera.lookAt(QtPositioning.coordinate(47.0, 8.0), 0, 0, 3000)
            clickSpy.clear()
        }

        function enter3D() {
            map.camera.mode = GeoMapCamera.Mode3D
            map.completeCameraAnimations()
            compare(map.terrainScale, 1)
            compare(map.camera.tilt, 55)
        }

        // The screen point of the drawn terrain at a coordinate.
        function groundScreenPoint(coordinate) {
            const onSurface = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude,
                                                       map.surfaceModel.terrainHeightAt(coordinate))
            return map.scene.screenPositionFor(onSurface)
        }

        function drag(from, to, steps, button, modifiers) {
            geoMapInput.mouseDrag(map, from, to, steps, button, modifiers)
        }

        // Each step is delivered at once (touch compression is off in this test program).
        function commit(sequence) {
            sequence.commit()
        }

        function test_mouseDragHoldsThePressedGround_data() {
            return [{ tag: "2D", threeD: false }, { tag: "3D", threeD: true }]
        }

        function test_mouseDragHoldsThePressedGround(data) {
            if (data.threeD) {
                enter3D()
            }
            tryVerify(() => map.patchCount > 0)
            const press = Qt.point(200, 250)
            const pressed = map.surfaceCoordinateAt(press)
            verify(pressed.isValid)
            const release = Qt.point(400, 250)
            drag(press, release, 10, Qt.LeftButton, Qt.NoModifier)
            const seen = groundScreenPoint(pressed)
            verify(seen !== undefined)
            verify(Math.abs(seen.x - release.x) <= 1, "x " + seen.x)
            verify(Math.abs(seen.y - release.y) <= 1, "y " + seen.y)
            compare(clickSpy.count, 0)
        }

        // A touchpad drag moves nothing below the drag threshold; past it, the ground under the
        // point where the drag became active follows the pointer (not the pressed point: the
        // motion before activation is not applied).
        function test_touchpadDragPansOnlyAfterActivation() {
            tryVerify(() => map.patchCount > 0)
            const threshold = Qt.styleHints.startDragDistance
            const press = Qt.point(200, 250)
            const centre = map.camera.center
            geoMapInput.touchpadPointerDrag(map, press, Qt.point(press.x + threshold - 2, press.y), 1)
            compare(map.camera.center, centre)
            compare(clickSpy.count, 1)  // below the threshold it is a click

            const activation = Qt.point(press.x + 20, press.y)
            const anchored = map.surfaceCoordinateAt(activation)
            const pressed = map.surfaceCoordinateAt(press)
            const release = Qt.point(400, 250)
            geoMapInput.touchpadPointerDrag(map, press, release, 10)
            const seen = groundScreenPoint(anchored)
            verify(Math.abs(seen.x - release.x) <= 1, "x " + seen.x)
            verify(Math.abs(seen.y - release.y) <= 1, "y " + seen.y)
            const pressedSeen = groundScreenPoint(pressed)
            verify(Math.abs(pressedSeen.x - (release.x - 20)) <= 1, "pressed x " + pressedSeen.x)
            compare(clickSpy.count, 1)
        }

        function test_wheelNotchZoomsAboutTheCursor_data() {
            return [{ tag: "forward", delta: 120, factor: 0.8 }, { tag: "back", delta: -120, factor: 1.25 },
                    { tag: "sideways", delta: 0, factor: 1 }]
        }

        function test_wheelNotchZoomsAboutTheCursor(data) {
            const cursor = Qt.point(450, 120)
            const under = map.camera.coordinateAtScreenPoint(cursor)
            const before = map.camera.distance
            mouseWheel(map, cursor.x, cursor.y, data.delta === 0 ? 120 : 0, data.delta)
            fuzzyCompare(map.camera.distance, before * data.factor, before * 1e-9)
            const after = map.scene.screenPositionFor(under)
            fuzzyCompare(after.x, cursor.x, 0.01)
            fuzzyCompare(after.y, cursor.y, 0.01)
        }

        // At the closest distance a notch forward changes nothing and the view stays usable.
        function test_wheelAtTheClosestDistance() {
            map.camera.distance = 10
            const centre = map.camera.center
            mouseWheel(map, 450, 120, 0, 120)
            compare(map.camera.distance, 10)
            compare(map.camera.center, centre)
            mouseWheel(map, 450, 120, 0, -120)
            fuzzyCompare(map.camera.distance, 12.5, 1e-9)
        }

        function test_twoFingerTwist_data() {
            // Finger angles (degrees, screen, clockwise) before and after.
            return [{ tag: "plus 10", from: 0, to: 10, turn: 10 },
                    { tag: "across 180", from: 179, to: -179, turn: 2 },
                    { tag: "minus 10", from: 30, to: 20, turn: -10 },
                    { tag: "joysticks down", from: 0, to: 10, turn: 10, blocked: true }]
        }

        function test_twoFingerTwist(data) {
            // Whole pixels, as touch points arrive; the expected turn is that of the rounded points.
            const radius = 150
            const at = (angle, sign) => Qt.point(Math.round(middle.x + sign * radius * Math.cos(angle * Math.PI / 180)),
                                                 Math.round(middle.y + sign * radius * Math.sin(angle * Math.PI / 180)))
            const angleOf = (angle) => Math.atan2(at(angle, 1).y - at(angle, -1).y, at(angle, 1).x - at(angle, -1).x) * 180 / Math.PI
            const expected = ((angleOf(data.to) - angleOf(data.from) + 540) % 360) - 180
            verify(Math.abs(expected - data.turn) < 0.5)
            const span = (angle) => Math.hypot(at(angle, 1).x - at(angle, -1).x, at(angle, 1).y - at(angle, -1).y)
            const distanceBefore = map.camera.distance
            map.pinchZoomDisabledByVirtualJoysticks = data.blocked === true
            let sequence = touchEvent(map)
            // Both fingers go past the drag threshold first, keeping their angle.
            commit(sequence.press(0, map, at(data.from, -1).x, at(data.from, -1).y).press(1, map, at(data.from, 1).x, at(data.from, 1).y))
            commit(sequence.move(0, map, at(data.from, -1).x - 30, at(data.from, -1).y).move(1, map, at(data.from, 1).x - 30, at(data.from, 1).y))
            commit(sequence.move(0, map, at(data.from, -1).x, at(data.from, -1).y).move(1, map, at(data.from, 1).x, at(data.from, 1).y))
            const headingAtStart = map.camera.heading
            commit(sequence.move(0, map, at(data.to, -1).x, at(data.to, -1).y).move(1, map, at(data.to, 1).x, at(data.to, 1).y))
            commit(sequence.release(0, map, at(data.to, -1).x, at(data.to, -1).y).release(1, map, at(data.to, 1).x, at(data.to, 1).y))
            map.pinchZoomDisabledByVirtualJoysticks = false
            const turned = ((map.camera.heading - headingAtStart + 540) % 360) - 180
            if (data.blocked) {
                compare(turned, 0)
                compare(map.camera.distance, distanceBefore)
                return
            }
            fuzzyCompare(turned, expected, 1e-6)
            fuzzyCompare(map.camera.distance, distanceBefore * span(data.from) / span(data.to), distanceBefore * 1e-6)
            compare(clickSpy.count, 0)
        }

        function test_touchTaps() {
            let sequence = touchEvent(map)
            commit(sequence.press(0, map, 250, 150))
            commit(sequence.release(0, map, 250, 150))
            compare(clickSpy.count, 1)
            compare(clickSpy.signalArguments[0][0], Qt.point(250, 150))
            commit(sequence.press(0, map, 250, 150).press(1, map, 350, 150))
            commit(sequence.release(0, map, 250, 150).release(1, map, 350, 150))
            compare(clickSpy.count, 1, "a two-finger tap is no click")
        }

        function test_mouseClicks_data() {
            return [{ tag: "plain", modifiers: Qt.NoModifier, clicks: 1 },
                    { tag: "shift", modifiers: Qt.ShiftModifier, clicks: 0 },
                    { tag: "control", modifiers: Qt.ControlModifier, clicks: 0 }]
        }

        function test_mouseClicks(data) {
            mouseClick(map, 320, 210, Qt.LeftButton, data.modifiers)
            compare(clickSpy.count, data.clicks)
            if (data.clicks > 0) {
                compare(clickSpy.signalArguments[0][0], Qt.point(320, 210))
            }
        }

        function test_rightDragTurnsByWidth_data() {
            return [{ tag: "full width", to: harness.width, turn: 0 }, { tag: "half width", to: harness.width / 2, turn: -180 },
                    { tag: "quarter width", to: harness.width / 4, turn: 90 }]
        }

        // 360 degrees per viewport width: a full-width drag comes back to the start.
        function test_rightDragTurnsByWidth(data) {
            enter3D()
            map.camera.heading = 40
            drag(Qt.point(0, 200), Qt.point(data.to, 200), 30, Qt.RightButton, Qt.NoModifier)
            const difference = ((map.camera.heading - 40 + 540) % 360) - 180
            fuzzyCompare(Math.abs(difference), Math.abs(data.turn), 1e-6)
        }

        function test_shiftDragShowsThePivotRing() {
            enter3D()
            const ring = findChild(map, "geoMapOrbitPivotIndicator")
            verify(ring)
            verify(!ring.visible)
            const headingBefore = map.camera.heading
            let ringSeen = false
            let pivot = Qt.point(-1, -1)
            const watch = () => { if (ring.visible) { ringSeen = true; pivot = Qt.point(ring.x + ring.width / 2, ring.y + ring.height / 2) } }
            ring.visibleChanged.connect(watch)
            drag(Qt.point(300, 200), Qt.point(400, 200), 10, Qt.LeftButton, Qt.ShiftModifier)
            ring.visibleChanged.disconnect(watch)
            verify(ringSeen)
            compare(pivot, Qt.point(300, 200))
            verify(!ring.visible)
            verify(map.camera.heading !== headingBefore)
            compare(clickSpy.count, 0)
        }

        function test_controlDragKeepsTheEye() {
            enter3D()
            const eye = map.camera.scenePosition
            const headingBefore = map.camera.heading
            drag(Qt.point(300, 200), Qt.point(380, 170), 10, Qt.LeftButton, Qt.ControlModifier)
            verify(map.camera.heading !== headingBefore)
            const moved = map.camera.scenePosition
            fuzzyCompare(moved.x, eye.x, 1e-3)
            fuzzyCompare(moved.y, eye.y, 1e-3)
            fuzzyCompare(moved.z, eye.z, 1e-3)
        }
    }
}
