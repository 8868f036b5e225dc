import QtQuick
import QtQuick3D
import QtTest
import QtPositioning
import Aerivon.Controls
import Aerivon.GeoMap

// The mission label marker (dot, tag and side label; sphere or ground disc in 3D; clicks and drags
// picked on the surface the marker is drawn on) and the height badge hanging below its point.
TestCase {
    id: testCase
    name: "GeoMapMissionLabel"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)
    readonly property int dragDistance: Qt.styleHints.startDragDistance

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: labelComponent; GeoMapMissionLabel {} }
    Component { id: badgeComponent; GeoMapMissionHeightBadge {} }
    Component { id: terrainSpyComponent; SignalSpy { signalName: "terrainHeightsChanged" } }

    SignalSpy { id: clickedSpy; signalName: "clicked" }
    SignalSpy { id: draggedSpy; signalName: "dragged" }
    SignalSpy { id: finishedSpy; signalName: "dragFinished" }

    function createScene(tilt) {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.camera.lookAt(center, 0, tilt, 2000)
        return view
    }

    function createLabel(view, properties) {
        const label = createTemporaryObject(labelComponent, view.overlay, Object.assign({ scene: view.scene }, properties))
        for (const spy of [clickedSpy, draggedSpy, finishedSpy]) {
            spy.target = label
            spy.clear()
        }
        return label
    }

    function part(item, name) {
        return findChild(item, name)
    }

    function test_texts_data() {
        return [
            { tag: "index 0", index: 0, label: "", center: "0", side: false },
            { tag: "letter only", index: -1, label: "R", center: "R", side: false },
            { tag: "index wins over a letter", index: 3, label: "R", center: "3", side: false },
            { tag: "index and a word", index: 7, label: "Land", center: "7", side: true },
            { tag: "word only", index: -1, label: "Loiter", center: "", side: true },
            { tag: "empty", index: -1, label: "", center: "", side: false },
        ]
    }

    function test_texts(data) {
        const view = createScene(0)
        const label = createLabel(view, { coordinate: center, index: data.index, label: data.label })
        compare(part(label, "geoMapMissionLabelIndex").text, data.center)
        const side = part(label, "geoMapMissionLabelSide")
        compare(side.visible, data.side)
        if (data.side) {
            compare(side.children[0].text, data.label)
            // Beside the dot, not over it.
            verify(side.x >= label.width)
        }
    }

    function test_colourAndSize_data() {
        return [
            { tag: "unchecked", checked: false, scale: 0.75 },
            { tag: "checked", checked: true, scale: 1 },
        ]
    }

    function test_colourAndSize(data) {
        const view = createScene(0)
        const label = createLabel(view, { coordinate: center, checked: data.checked })
        const size = ScreenTools.defaultFontPixelHeight * 1.5
        // The click area keeps the full size either way.
        compare(label.width, size)
        compare(label.height, size)
        const dot = part(label, "geoMapMissionLabelDot")
        fuzzyCompare(dot.width, size * data.scale, 1e-9)
        if (data.checked) {
            verify(Qt.colorEqual(dot.color, "green"))
        } else {
            verify(!Qt.colorEqual(dot.color, "green"))
            verify(Qt.colorEqual(dot.color, label._markerColor))
        }
    }

    // What shows of a floating and a ground marker in the flat map and in full relief.
    function test_crossfade_data() {
        return [
            { tag: "floating, 2D", ground: false, terrainScale: 0, dot: 1, disc: false, sphere: true },
            { tag: "floating, 3D", ground: false, terrainScale: 1, dot: 0, disc: false, sphere: true },
            { tag: "ground, 2D", ground: true, terrainScale: 0, dot: 1, disc: false, sphere: false },
            { tag: "ground, 3D", ground: true, terrainScale: 1, dot: 0, disc: true, sphere: false },
        ]
    }

    function test_crossfade(data) {
        const view = createScene(45)
        view.scene.terrainScale = data.terrainScale
        const label = createLabel(view, { coordinate: center, groundMarker: data.ground, index: 4 })
        tryVerify(() => label.projected)
        compare(label.crossfade3D, !data.ground)
        compare(label.node3D !== null, data.sphere)
        if (data.sphere) {
            compare(label.node3D.children[0].children[0].objectName, "geoMapMissionLabelSphere")
        }
        fuzzyCompare(part(label, "geoMapMissionLabelDot").opacity, data.dot, 1e-9)
        const disc = part(label, "geoMapGroundMarkerCircle")
        compare(disc.visible, data.disc)
        if (data.ground && data.terrainScale > 0) {
            verify(disc.radiusMeters > 0)
            // The disc draws in viewport pixels: it undoes its marker's offset.
            compare(disc.x, -label.x)
        }
        // The texts never fade.
        compare(part(label, "geoMapMissionLabelIndex").opacity, 1)
        compare(part(label, "geoMapMissionLabelIndex").text, "4")
    }

    function test_groundDiscCoversTheDot() {
        const view = createScene(45)
        const label = createLabel(view, { coordinate: center, groundMarker: true })
        tryVerify(() => label.projected)
        const eye = view.camera.scenePosition.minus(label.scenePosition).length()
        const expected = (label._indicatorSize / 2) * eye * view.camera.unitsPerPixelAtUnitDistance * Math.cos(center.latitude * Math.PI / 180)
        fuzzyCompare(part(label, "geoMapGroundMarkerCircle").radiusMeters, expected, 1e-6)
        label.groundMarker = false
        compare(label._groundRadiusMeters, 0)
        verify(label.node3D !== null, "switching to a floating marker brings the sphere")
    }

    function test_clickIsNotADrag() {
        const view = createScene(0)
        const label = createLabel(view, { coordinate: center, pickable: true, draggable: true })
        tryVerify(() => label.projected)
        mouseClick(label, label.width / 2, label.height / 2)
        compare(clickedSpy.count, 1)
        compare(finishedSpy.count, 0)
        compare(draggedSpy.count, 0)
    }

    function test_notPickableLeavesPressesToTheMap() {
        const view = createScene(0)
        const mapArea = createTemporaryObject(mapAreaComponent, view.overlay)
        const label = createLabel(view, { coordinate: center })
        tryVerify(() => label.projected)
        mousePress(label, label.width / 2, label.height / 2)
        verify(mapArea.pressed)
        mouseRelease(label, label.width / 2, label.height / 2)
        compare(clickedSpy.count, 0)
    }

    Component { id: mapAreaComponent; MouseArea { anchors.fill: parent; z: -1 } }

    function dragBy(label, dx, dy) {
        const from = Qt.point(label.width / 2, label.height / 2)
        const anchor = label.mapToItem(label.parent, from.x, from.y)
        mousePress(label, from.x, from.y)
        mouseMove(label, from.x + dx / 2, from.y + dy / 2)
        mouseMove(label, from.x + dx, from.y + dy)
        mouseRelease(label, from.x + dx, from.y + dy)
        return Qt.point(anchor.x + dx, anchor.y + dy)
    }

    // A floating marker is picked on the level plane at its own height (or at the height its
    // height function gives there); the dragged coordinate has altitude 0 and the marker stays put.
    function test_dragOnThePlane_data() {
        return [
            { tag: "plane at its height", heightAt: null, pickHeight: 300 },
            { tag: "height function", heightAt: 550, pickHeight: 550 },
        ]
    }

    function test_dragOnThePlane(data) {
        const view = createScene(50)
        const start = QtPositioning.coordinate(center.latitude, center.longitude, 300)
        let calls = 0
        const label = createLabel(view, {
            coordinate: start, altitudeMode: GeoMapItem.Absolute, pickable: true, draggable: true,
            dragHeightAt: data.heightAt === null ? null : (coordinate) => { ++calls; return data.heightAt }
        })
        tryVerify(() => label.projected)
        const target = dragBy(label, 40, -30)
        verify(draggedSpy.count >= 1)
        compare(finishedSpy.count, 1)
        compare(clickedSpy.count, 0)
        const dragged = draggedSpy.signalArguments[draggedSpy.count - 1][0]
        compare(dragged.altitude, 0)
        const zScale = view.scene.verticalScale * view.scene.terrainScale
        const expected = view.camera.coordinateAtScreenPoint(target, data.pickHeight * zScale)
        verify(expected.isValid)
        fuzzyCompare(dragged.latitude, expected.latitude, 1e-9)
        fuzzyCompare(dragged.longitude, expected.longitude, 1e-9)
        // The pick at the marker's own height lies elsewhere at this tilt when the function differs.
        if (data.heightAt !== null) {
            const onOwnPlane = view.camera.coordinateAtScreenPoint(target, label.scenePosition.z)
            verify(onOwnPlane.distanceTo(dragged) > 10)
            verify(calls <= 3 * draggedSpy.count, "at most three refinements per move")
        }
        compare(label.coordinate, start, "the owner moves the marker, not the marker itself")
    }

    function test_heightFunctionStopsAfterThreeRefinements() {
        const view = createScene(50)
        let calls = 0
        const label = createLabel(view, { coordinate: center })
        const coordinate = label._coordinateUnderCursor(view.camera, Qt.point(200, 150), 0, 1,
                                                        (c) => { ++calls; return calls * 100 })
        verify(coordinate.isValid)
        compare(calls, 3)
        // A first pick that misses (a point above the horizon) never asks the height function.
        calls = 0
        view.camera.lookAt(center, 0, 85, 2000)
        const missed = label._coordinateUnderCursor(view.camera, Qt.point(200, 0), 0, 1, (c) => { ++calls; return 0 })
        verify(!missed.isValid)
        compare(calls, 0)
    }

    function test_groundClampedDragPicksTheTerrain() {
        const view = createScene(50)
        const heights = createTemporaryObject(terrainSpyComponent, testCase, { target: view.surfaceModel })
        view.surfaceModel.scene = view.scene
        heights.wait(10000)
        const label = createLabel(view, { coordinate: center, surfaceModel: view.surfaceModel, groundMarker: true,
                                          pickable: true, draggable: true })
        tryVerify(() => label.projected)
        const target = dragBy(label, -35, 25)
        verify(draggedSpy.count >= 1)
        const dragged = draggedSpy.signalArguments[draggedSpy.count - 1][0]
        compare(dragged.altitude, 0)
        const expected = view.surfaceModel.surfaceCoordinateAtScreenPoint(view.camera, target,
                                                                          view.scene.verticalScale * view.scene.terrainScale)
        verify(expected.isValid)
        fuzzyCompare(dragged.latitude, expected.latitude, 1e-9)
        fuzzyCompare(dragged.longitude, expected.longitude, 1e-9)
    }

    function test_dragWithoutSurfaceEmitsNothing() {
        const view = createScene(0)
        const label = createLabel(view, { coordinate: center, pickable: true, draggable: true })
        tryVerify(() => label.projected)
        dragBy(label, 40, 0)
        compare(draggedSpy.count, 0, "a ground-clamped marker needs the terrain to pick on")
        compare(finishedSpy.count, 1)
    }

    function test_heightBadge() {
        const view = createScene(45)
        const badge = createTemporaryObject(badgeComponent, view.overlay, { scene: view.scene, coordinate: center })
        compare(badge.width, 0, "an empty text has no width")
        badge.text = "40.0 m"
        verify(badge.width > 0)
        tryVerify(() => badge.projected)
        // The top centre of the badge sits on the point; it stays there as the text grows.
        const point = view.camera.coordinateAtScreenPoint(Qt.point(badge.x + badge.width / 2, badge.y), 0)
        verify(point.distanceTo(center) < 1, "top centre on the point")
        badge.text = "1234.5 m above"
        fuzzyCompare(badge.x + badge.width / 2, badge.anchorPoint.x + badge.x, 1e-9)
        const grown = view.camera.coordinateAtScreenPoint(Qt.point(badge.x + badge.width / 2, badge.y), 0)
        verify(grown.distanceTo(center) < 1)
        compare(badge.node3D, null)
        compare(badge.contentOpacity2D, 1)
        compare(badge.altitudeMode, GeoMapItem.ClampToGround)
    }
}
