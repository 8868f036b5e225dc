import QtQuick
import QtTest
import QtPositioning
import Aerivon
import Aerivon.GeoMap

// The camera controls and the map's animations: the mode button's text and the animated switch,
// the compass's short way back to north, the needle, a row without a map, and gestures or mode
// changes that meet a running animation.
Item {
    id: harness
    width: 500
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

    GeoMapControls {
        id: controls
        geoMap: map
    }

    GeoMapControls {
        id: orphanControls
        y: 100
        geoMap: null
    }

    MOXPalette {
        id: palette
        colorGroupEnabled: true
    }

    TestCase {
        name: "GeoMapControls"
        when: windowShown

        function init() {
            map.cameraAnimationMs = 500
            map.camera.mode = GeoMapCamera.Mode2D
            map.completeCameraAnimations()
            map.camera.lookAt(QtPositioning.coordinate(47.0, 8.0), 0, 0, 3000)
        }

        function test_modeButtonSwitchesAndAnimates() {
            const button = findChild(controls, "geoMapModeButton")
            compare(button.text, "3D")
            compare(map.cameraAnimationMs, 500)
            // A slow switch, so that a loaded machine still draws frames in its middle.
            map.cameraAnimationMs = 4000
            mouseClick(button)
            compare(map.camera.mode, GeoMapCamera.Mode3D)
            compare(button.text, "2D")
            // Tilt and relief move together and arrive together.
            tryVerify(() => map.camera.tilt > 0 && map.camera.tilt < 55)
            verify(map.terrainScale > 0 && map.terrainScale < 1)
            tryCompare(map.camera, "tilt", 55, 10000)
            tryCompare(map, "terrainScale", 1)
            mouseClick(button)
            compare(button.text, "3D")
            tryCompare(map.camera, "tilt", 0, 10000)
            tryCompare(map, "terrainScale", 0)
        }

        // A second change during a transition turns back from where the first one stands.
        function test_modeChangeReversesWithoutAJump() {
            map.cameraAnimationMs = 4000
            map.camera.mode = GeoMapCamera.Mode3D
            tryVerify(() => map.camera.tilt > 10)
            map.camera.mode = GeoMapCamera.Mode2D
            const tiltAtReversal = map.camera.tilt
            verify(tiltAtReversal > 10 && tiltAtReversal < 55)
            tryVerify(() => map.camera.tilt < tiltAtReversal)
            verify(map.camera.tilt > 0, "no jump to either end")
            tryCompare(map.camera, "tilt", 0, 10000)
        }

        // A gesture finishes a running transition first, so the two never fight.
        function test_gestureCompletesTheTransition() {
            map.camera.mode = GeoMapCamera.Mode3D
            tryVerify(() => map.camera.tilt > 0)
            mouseWheel(map, 250, 200, 0, 120)
            compare(map.camera.tilt, 55)
            compare(map.terrainScale, 1)
        }

        function test_compassTurnsTheShortWayToNorth_data() {
            return [{ tag: "300 through 360", heading: 300, rising: true },
                    { tag: "100 through 0", heading: 100, rising: false },
                    { tag: "180 to 0", heading: 180, rising: false },
                    { tag: "180.5 through 360", heading: 180.5, rising: true }]
        }

        function test_compassTurnsTheShortWayToNorth(data) {
            map.camera.heading = data.heading
            const seen = []
            const record = () => seen.push(map.camera.heading)
            map.camera.headingChanged.connect(record)
            mouseClick(findChild(controls, "geoMapCompassButton"))
            tryCompare(map.camera, "heading", 0, 2000)
            map.camera.headingChanged.disconnect(record)
            verify(seen.length > 2)
            // Every step on the way lies on the short side of north.
            for (let i = 0; i < seen.length - 1; ++i) {
                if (data.rising) {
                    verify(seen[i] >= data.heading, "step " + seen[i])
                } else {
                    verify(seen[i] <= data.heading, "step " + seen[i])
                }
            }
        }

        function test_animateHeadingToNorthFromJustPastSouth() {
            map.camera.heading = 180.5
            map.animateHeadingToNorth()
            tryVerify(() => map.camera.heading > 181)
            tryCompare(map.camera, "heading", 0, 2000)
        }

        function test_needleFollowsTheHeading_data() {
            return [{ tag: "east", heading: 90 }, { tag: "west", heading: 270 }]
        }

        function test_needleFollowsTheHeading(data) {
            map.camera.heading = data.heading
            const needle = findChild(controls, "geoMapCompassNeedle")
            // The red tip (upper part of the needle) as drawn on screen.
            const tip = needle.mapToItem(harness, needle.width / 2, needle.height * 0.2)
            const centre = needle.mapToItem(harness, needle.width / 2, needle.height / 2)
            if (data.heading === 90) {
                verify(tip.x > centre.x + 1)
            } else {
                verify(tip.x < centre.x - 1)
            }
            fuzzyCompare(tip.y, centre.y, 0.5)
        }

        function test_withoutAMap() {
            const button = findChild(orphanControls, "geoMapModeButton")
            compare(button.text, "2D")
            compare(findChild(orphanControls, "geoMapCompassNeedle").rotation, 0)
            failOnWarning(/.*/)
            mouseClick(button)
            mouseClick(findChild(orphanControls, "geoMapCompassButton"))
            compare(button.text, "2D")
        }

        function test_renderStatsFollowTheSwitch() {
            verify(!findChild(map, "geoMapRenderStats"))
            map.renderStats = true
            const stats = findChild(map, "geoMapRenderStats")
            verify(stats)
            verify(stats.visible)
            compare(map.surfaceModel.statsEnabled, true)
            map.renderStats = false
            tryVerify(() => !findChild(map, "geoMapRenderStats"))
        }

        // Waits until the window has drawn no frame for half a second.
        function waitForQuiet(trace) {
            for (let i = 0; i < 40; ++i) {
                const frames = trace.windowFrames()
                wait(500)
                if (trace.windowFrames() === frames) {
                    return true
                }
            }
            return false
        }

        // A frame of the window that does not draw the scene shows nothing new: after a change of
        // the camera every frame draws the scene in 3D. Settled in 2D the flat surface draws the
        // map in the window's frames and the scene is not drawn at all.
        function test_everyFrameDrawsTheScene_data() {
            return [{ tag: "2D", mode: GeoMapCamera.Mode2D, sceneDrawn: false },
                    { tag: "3D", mode: GeoMapCamera.Mode3D, sceneDrawn: true }]
        }

        function test_everyFrameDrawsTheScene(data) {
            const trace = findChild(map, "geoMapFrameTrace")
            verify(trace)
            map.camera.mode = data.mode
            map.completeCameraAnimations()
            verify(waitForQuiet(trace))
            const frames = trace.windowFrames()
            const renders = trace.sceneRenders()
            map.camera.distance = map.camera.distance * 1.01
            if (data.sceneDrawn) {
                tryVerify(() => trace.sceneRenders() > renders)
            } else {
                tryVerify(() => trace.windowFrames() > frames)
            }
            verify(waitForQuiet(trace))
            compare(trace.windowFrames() - frames > 0, true)
            compare(trace.sceneRenders() - renders, data.sceneDrawn ? trace.windowFrames() - frames : 0)
        }

        function test_pressedFaceShowsTheAccent_data() {
            return [{ tag: "mode", name: "geoMapModeButton" }, { tag: "compass", name: "geoMapCompassButton" }]
        }

        function test_pressedFaceShowsTheAccent(data) {
            const button = findChild(controls, data.name)
            compare(button.color, palette.windowCard)
            mousePress(button)
            compare(button.color, palette.accent)
            mouseRelease(button)
            compare(button.color, palette.windowCard)
            map.camera.mode = GeoMapCamera.Mode2D
            map.completeCameraAnimations()
        }

        // The orbit pivot rides the elevation data under the centre, scaled like the drawn relief:
        // at sea level in 2D, on the hills in 3D, and again after the centre moves far away.
        function test_pivotRidesTheElevationData() {
            const expectedPivot = () => map.surfaceModel.terrainDataHeightAt(map.camera.center) * map.scene.verticalScale * map.terrainScale
            compare(map.camera.centerElevation, 0)
            map.camera.mode = GeoMapCamera.Mode3D
            map.completeCameraAnimations()
            tryVerify(() => map.surfaceModel.terrainDataHeightAt(map.camera.center) !== 0)
            fuzzyCompare(map.camera.centerElevation, expectedPivot(), 1e-6)
            verify(map.camera.centerElevation !== 0)
            map.camera.center = QtPositioning.coordinate(46.0, 9.5)
            tryVerify(() => map.surfaceModel.terrainDataHeightAt(map.camera.center) !== 0)
            fuzzyCompare(map.camera.centerElevation, expectedPivot(), 1e-6)
        }

        function test_stopPerfCaptureWithoutACapture() {
            compare(map.stopPerfCapture(), "")
        }
    }
}
