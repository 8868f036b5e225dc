import QtQuick
import QtTest
import QtPositioning
import Aerivon.GeoMap

// The shared altitude rules: the display altitude with its terrain fallback, the pick under a
// dragged marker (one pick on a level plane, at most four with a height function) and the home
// terrain bias.
TestCase {
    id: testCase
    name: "GeoMapAltitude"

    function test_displayAmsl_data() {
        return [
            { tag: "known altitude wins", amsl: 100, agl: 30, terrain: 250, bias: 5, expected: 100 },
            { tag: "pending: height above drawn terrain", amsl: NaN, agl: 30, terrain: 250, bias: 5, expected: 275 },
            { tag: "pending without terrain or height", amsl: NaN, agl: NaN, terrain: NaN, bias: 5, expected: -5 },
            { tag: "pending without terrain", amsl: NaN, agl: 30, terrain: NaN, bias: 5, expected: 25 },
            { tag: "pending without height", amsl: NaN, agl: NaN, terrain: 250, bias: -20, expected: 270 },
        ]
    }

    function test_displayAmsl(data) {
        compare(GeoMapAltitude.displayAmsl(data.amsl, data.agl, data.terrain, data.bias), data.expected)
    }

    // A camera stand-in that records every pick and answers from a script of results.
    Component {
        id: pickingCamera

        QtObject {
            property var answers: []
            property var picks: []
            function coordinateAtScreenPoint(target, worldZ) {
                picks.push({ target: target, z: worldZ })
                const answer = answers[Math.min(picks.length, answers.length) - 1]
                return answer ? answer : QtPositioning.coordinate()
            }
        }
    }

    function test_coordinateUnderCursor_data() {
        const a = QtPositioning.coordinate(47.0, 8.0)
        const b = QtPositioning.coordinate(47.001, 8.0)
        const c = QtPositioning.coordinate(47.002, 8.0)
        const invalid = QtPositioning.coordinate()
        return [
            { tag: "level marker: one pick", answers: [a], withHeight: false, picks: 1, result: a, heightCalls: 0 },
            { tag: "refined up to three times", answers: [a, b, c, b], withHeight: true, picks: 4, result: b, heightCalls: 3 },
            { tag: "first pick misses", answers: [invalid], withHeight: true, picks: 1, result: invalid, heightCalls: 0 },
            { tag: "refinement misses: last valid", answers: [a, b, invalid], withHeight: true, picks: 3, result: b, heightCalls: 2 },
        ]
    }

    function test_coordinateUnderCursor(data) {
        const camera = createTemporaryObject(pickingCamera, testCase, { answers: data.answers })
        let heightCalls = 0
        // A height that changes with every call: the refinement still stops after three rounds.
        const heightAt = (coordinate) => { ++heightCalls; return 100 + heightCalls * 10 }
        const target = Qt.point(120, 80)
        const result = GeoMapAltitude.coordinateUnderCursor(camera, target, 42, 0.5, data.withHeight ? heightAt : null)
        compare(camera.picks.length, data.picks)
        compare(heightCalls, data.heightCalls)
        compare(camera.picks[0].z, 42)
        for (let i = 1; i < camera.picks.length; ++i) {
            compare(camera.picks[i].z, (100 + i * 10) * 0.5)
            compare(camera.picks[i].target, target)
        }
        compare(result.isValid, data.result.isValid)
        if (data.result.isValid) {
            compare(result.latitude, data.result.latitude)
        }
    }

    Component {
        id: flatTerrain
        QtObject {
            property real height: 480
            function terrainDataHeightAt(coordinate) { return height }
        }
    }

    function test_homeTerrainBias() {
        const terrain = createTemporaryObject(flatTerrain, testCase)
        compare(GeoMapAltitude.homeTerrainBias(terrain, QtPositioning.coordinate(47, 8, 500)), -20)
        compare(GeoMapAltitude.homeTerrainBias(null, QtPositioning.coordinate(47, 8, 500)), 0)
        compare(GeoMapAltitude.homeTerrainBias(terrain, null), 0)
        compare(GeoMapAltitude.homeTerrainBias(terrain, QtPositioning.coordinate()), 0)
        compare(GeoMapAltitude.homeTerrainBias(terrain, QtPositioning.coordinate(47, 8)), 0)
        terrain.height = NaN
        compare(GeoMapAltitude.homeTerrainBias(terrain, QtPositioning.coordinate(47, 8, 500)), 0)
    }
}
