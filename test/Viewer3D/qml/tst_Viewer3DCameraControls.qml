import QtQuick
import QtTest

import Aerivon.Viewer3D

// Mouse gestures over the camera controls, read back from the controller.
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
    }
}
