import QtQuick
import QtTest

import MOX
import Aerivon
import Aerivon.Viewer3D

TestCase {
    id: testCase
    name: "Viewer3DScaleBar"
    width: 400
    height: 300
    when: windowShown

    Viewer3DCameraController { id: camera }

    Component {
        id: barComponent
        Viewer3DScaleBar {}
    }

    function init() {
        Aerivon.settingsManager.unitsSettings.horizontalDistanceUnits.value = UnitsSettings.HorizontalDistanceUnitsMeters
    }

    function cleanup() {
        Aerivon.settingsManager.unitsSettings.horizontalDistanceUnits.value = UnitsSettings.HorizontalDistanceUnitsMeters
    }

    function test_niceLengthMeters_data() {
        return [
            { tag: "0.8 m", length: 0.8, text: "5 m", line: 621 },
            { tag: "12 m", length: 12, text: "10 m", line: 100 * 10 / 12 - 4 },
            { tag: "7.5 m on a midpoint", length: 7.5, text: "10 m", line: 100 * 10 / 7.5 - 4 },
            { tag: "1500 m on a midpoint", length: 1500, text: "2 km", line: 100 * 2000 / 1500 - 4 },
            { tag: "3000 km", length: 3000000, text: "2000 km", line: 100 * 2000000 / 3000000 - 4 },
            { tag: "1000 m", length: 1000, text: "1000 m", line: 96 },
            { tag: "150 m is a step", length: 160, text: "150 m", line: 100 * 150 / 160 - 4 },
            { tag: "100 km", length: 100000, text: "100 km", line: 96 },
        ]
    }

    function test_niceLengthMeters(data) {
        const bar = createTemporaryObject(barComponent, testCase)
        const line = findChild(bar, "scaleCenterLine")
        const nice = bar._applyNiceLength(data.length, 100, bar._scaleLengthsMeters)
        compare(bar.formatDistanceMeters(nice), data.text)
        fuzzyCompare(line.width, data.line, 1e-9)
    }

    function test_niceLengthFeet_data() {
        return [
            { tag: "1000 m", meters: 1000, text: "3000 ft" },
            { tag: "1609 m", meters: 1609, text: "1 mile" },
            { tag: "10560 ft", meters: 10560 / 3.2808399, text: "2 miles" },
        ]
    }

    function test_niceLengthFeet(data) {
        const bar = createTemporaryObject(barComponent, testCase)
        compare(bar.formatDistanceFeet(bar._applyNiceLength(data.meters * 3.2808399, 100, bar._scaleLengthsFeet)), data.text)
    }

    function test_zeroLengthLeavesTheLine() {
        const bar = createTemporaryObject(barComponent, testCase)
        const line = findChild(bar, "scaleCenterLine")
        compare(bar._applyNiceLength(0, 100, bar._scaleLengthsMeters), 0)
        compare(line.width, 0)
    }

    // 1500 scene units at 60° over 1000 px: 1.732 units a pixel, 17.3 m per 100 px.
    function test_followsTheController() {
        const bar = createTemporaryObject(barComponent, testCase, { controller: camera })
        const text = findChild(bar, "scaleText")
        compare(text.text, "0 m") // no viewport yet: nothing computed
        camera.viewportSize = Qt.size(1500, 1000)
        compare(text.text, "10 m") // 17.3 m lies below the midpoint of 10 and 25
        camera.distance = 30000 // 346 m per 100 px
        compare(text.text, "250 m")
        Aerivon.settingsManager.unitsSettings.horizontalDistanceUnits.value = UnitsSettings.HorizontalDistanceUnitsFeet
        tryCompare(text, "text", "1000 ft")
        camera.distance = 1500
        camera.viewportSize = Qt.size(-1, -1)
    }

    function test_autoHideFadesOut() {
        const bar = createTemporaryObject(barComponent, testCase, { controller: camera, autoHide: true })
        camera.viewportSize = Qt.size(1500, 1000)
        compare(bar.opacity, 1)
        tryCompare(bar, "opacity", 0, 5000)
        camera.distance = 2000
        compare(bar.opacity, 1)
        camera.distance = 1500
        camera.viewportSize = Qt.size(-1, -1)
    }
}
