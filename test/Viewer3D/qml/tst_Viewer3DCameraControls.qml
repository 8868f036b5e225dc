import QtQuick
import QtTest

import Aerivon.Viewer3D

// Mouse and touch gestures over the camera controls, read back from the controller. Touch steps
// are delivered as they come (touch compression is off in this test program).
Item {
    id: harness
    width: 800
    height: 600

    Viewer3DCameraController {
        id: camera
        viewportSize: Qt.size(800, 600)
    }

    Viewer3DCameraControls {
        id: controls
        controller: camera
    }

    TestCase {
        name: "Viewer3DCameraControls"
        when: windowShown

        function init() {
            camera.reset()
        }

        function test_wheelZoomsByTheNotch() {
            mouseWheel(controls, 400, 300, 0, 120)
            fuzzyCompare(camera.distance, 1500 * Math.exp(-0.12), 1e-6)
            fuzzyCompare(camera.distance / 1500, 0.887, 0.001)
            mouseWheel(controls, 400, 300, 0, -120)
            fuzzyCompare(camera.distance, 1500, 1e-6)
            camera.distance = 1000
            mouseWheel(controls, 400, 300, 0, -120)
            fuzzyCompare(camera.distance / 1000, 1.127, 0.001)
        }

        // 100 px upwards: amount 300, factor e^-0.3 ≈ 0.741, about the press point even when the
        // pointer moves sideways.
        function test_rightDragZooms() {
            camera.tilt = 40
            const press = Qt.point(200, 400)
            const groundBefore = camera.groundPointAtScreen(press)
            mousePress(controls, press.x, press.y, Qt.RightButton)
            for (let i = 1; i <= 10; ++i) {
                mouseMove(controls, press.x + 13 * i, press.y - 10 * i, -1, Qt.RightButton)
            }
            mouseRelease(controls, press.x + 130, press.y - 100, Qt.RightButton)
            fuzzyCompare(camera.distance, 1500 * Math.exp(-0.3), 1e-3)
            fuzzyCompare(camera.distance / 1500, 0.741, 0.001)
            const groundAfter = camera.groundPointAtScreen(press)
            fuzzyCompare(groundAfter.x, groundBefore.x, 0.05)
            fuzzyCompare(groundAfter.y, groundBefore.y, 0.05)
        }

        function test_leftDragPans() {
            mouseDrag(controls, 400, 300, 100, 0, Qt.LeftButton)
            // Dragging the ground to the right moves the centre west; the heading stays.
            verify(camera.orbitCenter.x < -10)
            compare(camera.heading, 0)
        }

        function test_middleDragOrbits() {
            mouseDrag(controls, 400, 300, 80, 0, Qt.MiddleButton)
            // 80 px of 800 are 36°; the pivot under the press point stays put.
            fuzzyCompare(camera.heading, 36, 1e-6)
            compare(camera.tilt, 0)
            mouseDrag(controls, 400, 300, 0, -60, Qt.MiddleButton)
            // 60 px of 600 upwards are 18° of tilt.
            fuzzyCompare(camera.tilt, 18, 1e-6)
        }

        // Trackpads without a middle button: Shift with the left button orbits about the pressed
        // ground point and does not pan.
        function test_shiftLeftDragOrbits() {
            const pivot = camera.groundPointAtScreen(Qt.point(200, 300))
            viewer3DInput.mouseDrag(controls, Qt.point(200, 300), Qt.point(280, 300), 10, Qt.LeftButton, Qt.ShiftModifier)
            fuzzyCompare(camera.heading, 36, 1e-6)
            compare(camera.tilt, 0)
            compare(camera.distance, 1500)
            // The pivot keeps its distance from the orbit centre: the camera turned about it.
            fuzzyCompare(camera.orbitCenter.minus(pivot).length(), pivot.length(), 1e-2)
            verify(camera.orbitCenter.minus(Qt.vector3d(0, 0, 0)).length() > 10)
            viewer3DInput.mouseDrag(controls, Qt.point(400, 300), Qt.point(400, 240), 10, Qt.LeftButton, Qt.ShiftModifier)
            fuzzyCompare(camera.tilt, 18, 1e-6)
            fuzzyCompare(camera.heading, 36, 1e-6)
        }

        // A one-finger drag pans like the left button (touch points carry no buttons): the pressed
        // ground point follows the finger; nothing turns or zooms.
        function test_oneFingerTouchDragPans() {
            camera.tilt = 30
            const press = Qt.point(300, 250)
            const pressed = camera.groundPointAtScreen(press)
            const release = Qt.point(press.x + 120, press.y + 50)
            let touch = touchEvent(controls)
            touch.press(0, controls, press.x, press.y).commit()
            for (let i = 1; i <= 10; ++i) {
                touch.move(0, controls, press.x + 12 * i, press.y + 5 * i).commit()
            }
            touch.release(0, controls, release.x, release.y).commit()
            const under = camera.groundPointAtScreen(release)
            fuzzyCompare(under.x, pressed.x, 0.05)
            fuzzyCompare(under.y, pressed.y, 0.05)
            verify(camera.orbitCenter.minus(Qt.vector3d(0, 0, 0)).length() > 10)
            compare(camera.heading, 0)
            compare(camera.tilt, 30)
            compare(camera.distance, 1500)
        }

        // Two fingers `span` pixels apart about `centre`, the line through them at `angle` degrees
        // (clockwise on the screen), in whole pixels as touch points arrive.
        function fingers(centre, span, angle) {
            const dx = span / 2 * Math.cos(angle * Math.PI / 180)
            const dy = span / 2 * Math.sin(angle * Math.PI / 180)
            return [Qt.point(Math.round(centre.x - dx), Math.round(centre.y - dy)),
                    Qt.point(Math.round(centre.x + dx), Math.round(centre.y + dy))]
        }

        function spanOf(points) {
            return Math.hypot(points[1].x - points[0].x, points[1].y - points[0].y)
        }

        function angleOf(points) {
            return Math.atan2(points[1].y - points[0].y, points[1].x - points[0].x) * 180 / Math.PI
        }

        function step(touch, kind, points) {
            touch[kind](0, controls, points[0].x, points[0].y)[kind](1, controls, points[1].x, points[1].y).commit()
        }

        // A two-finger gesture from one finger pair to another in `steps` moves. It starts with the
        // pair moving 30 px sideways and back, so that the pinch handler is active (and its running
        // scale and rotation start) at `from`; the moves after that are what the test measures.
        function pinch(from, to, steps) {
            let touch = touchEvent(controls)
            step(touch, "press", from)
            step(touch, "move", [Qt.point(from[0].x + 30, from[0].y), Qt.point(from[1].x + 30, from[1].y)])
            step(touch, "move", from)
            const before = { heading: camera.heading, tilt: camera.tilt, distance: camera.distance }
            for (let i = 1; i <= steps; ++i) {
                const t = i / steps
                step(touch, "move", [Qt.point(Math.round(from[0].x + (to[0].x - from[0].x) * t), Math.round(from[0].y + (to[0].y - from[0].y) * t)),
                                     Qt.point(Math.round(from[1].x + (to[1].x - from[1].x) * t), Math.round(from[1].y + (to[1].y - from[1].y) * t))])
            }
            step(touch, "release", to)
            return before
        }

        // Vertical swipes of both fingers: the full view height (600 px) asks for 180 degrees of tilt,
        // up towards the horizon, within the controller's 0 to 85 degrees. Spread and twist zoom and
        // turn by the fingers' own ratio and angle (away from the tilt limits, so that the half-pixel
        // wobble of the centroid of rounded finger points cancels out). None of it reaches the
        // button-driven handlers.
        function test_twoFingerGestures_data() {
            return [
                { tag: "swipe up a quarter height tilts 45", tilt: 0, from: [400, 300, 200, 0], to: [400, 150, 200, 0], tiltTurn: 45 },
                { tag: "swipe down a sixth height tilts back 30", tilt: 60, from: [400, 200, 200, 0], to: [400, 300, 200, 0], tiltTurn: -30 },
                { tag: "swipe up half the height asks for 90", tilt: 0, from: [400, 450, 200, 0], to: [400, 150, 200, 0], tiltTurn: 85 },
                { tag: "half-height swipe down from 85 asks for -90", tilt: 85, from: [400, 150, 200, 0], to: [400, 450, 200, 0], tiltTurn: -85 },
                { tag: "spread to twice the span", tilt: 40, from: [400, 300, 200, 0], to: [400, 300, 400, 0] },
                { tag: "pinch to half the span", tilt: 40, from: [400, 300, 400, 0], to: [400, 300, 200, 0] },
                { tag: "twist clockwise", tilt: 40, from: [400, 300, 300, 0], to: [400, 300, 300, 20] },
                { tag: "twist anticlockwise", tilt: 40, from: [400, 300, 300, 30], to: [400, 300, 300, 5] },
            ]
        }

        function test_twoFingerGestures(data) {
            camera.tilt = data.tilt
            const from = fingers(Qt.point(data.from[0], data.from[1]), data.from[2], data.from[3])
            const to = fingers(Qt.point(data.to[0], data.to[1]), data.to[2], data.to[3])
            const before = pinch(from, to, 10)
            fuzzyCompare(camera.tilt - before.tilt, data.tiltTurn === undefined ? 0 : data.tiltTurn, 1e-6)
            // Spreading the fingers brings the camera closer by the span's ratio.
            fuzzyCompare(camera.distance / before.distance, spanOf(from) / spanOf(to), 1e-6)
            // A clockwise twist on the y-down screen raises the heading: the world follows the fingers.
            fuzzyCompare(camera.heading - before.heading, angleOf(to) - angleOf(from), 1e-6)
        }

        // A second twist starts from its own fingers, not from where the first one ended.
        function test_secondTwistStartsAfresh() {
            const centre = Qt.point(400, 300)
            pinch(fingers(centre, 300, 0), fingers(centre, 300, 20), 5)
            const first = camera.heading
            fuzzyCompare(first, angleOf(fingers(centre, 300, 20)) - angleOf(fingers(centre, 300, 0)), 1e-6)
            pinch(fingers(centre, 300, 40), fingers(centre, 300, 50), 5)
            fuzzyCompare(camera.heading - first, angleOf(fingers(centre, 300, 50)) - angleOf(fingers(centre, 300, 40)), 1e-6)
            // Rounded finger points change the span a little: each gesture zooms by its own ratio.
            const spans = [0, 20, 40, 50].map((angle) => spanOf(fingers(centre, 300, angle)))
            fuzzyCompare(camera.distance, 1500 * spans[0] / spans[1] * spans[2] / spans[3], 1e-6)
        }
    }
}
