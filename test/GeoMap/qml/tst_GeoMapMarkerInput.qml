import QtQuick
import QtTest
import QtPositioning
import Aerivon.GeoMap

// The marker mouse area: modified presses go to the map, a drag starts at exactly the platform's
// start-drag distance, and a drag ends in dragFinished without a click.
TestCase {
    id: testCase
    name: "GeoMapMarkerInput"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)
    readonly property int dragDistance: Qt.styleHints.startDragDistance

    Component { id: sceneComponent; GeoMapTestScene {} }

    Component {
        id: markerComponent

        Item {
            property alias marker: marker
            property alias area: area
            property alias mapArea: mapArea
            anchors.fill: parent

            // Stands for the map under the marker.
            MouseArea {
                id: mapArea
                anchors.fill: parent
            }

            GeoMapItem {
                id: marker
                width: 40
                height: 40
                anchorPoint: Qt.point(20, 20)
                coordinate: testCase.center

                GeoMapMarkerMouseArea {
                    id: area
                    anchors.fill: parent
                    marker: marker
                }
            }
        }
    }

    SignalSpy { id: clickedSpy; signalName: "markerClicked" }
    SignalSpy { id: draggedSpy; signalName: "dragged" }
    SignalSpy { id: finishedSpy; signalName: "dragFinished" }

    function createMarker(draggable) {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.camera.lookAt(center, 0, 0, 1500)
        const fixture = createTemporaryObject(markerComponent, view.overlay)
        fixture.marker.scene = view.scene
        fixture.area.draggable = draggable
        tryVerify(() => fixture.marker.projected)
        for (const spy of [clickedSpy, draggedSpy, finishedSpy]) {
            spy.target = fixture.area
            spy.clear()
        }
        return fixture
    }

    function test_modifiedPressGoesToTheMap_data() {
        return [
            { tag: "Shift", modifier: Qt.ShiftModifier },
            { tag: "Control", modifier: Qt.ControlModifier },
            { tag: "Alt", modifier: Qt.AltModifier },
            { tag: "Meta", modifier: Qt.MetaModifier },
        ]
    }

    function test_modifiedPressGoesToTheMap(data) {
        const fixture = createMarker(true)
        mousePress(fixture.area, 20, 20, Qt.LeftButton, data.modifier)
        verify(!fixture.area.pressed)
        verify(fixture.mapArea.pressed, "the map below receives the press")
        mouseMove(fixture.area, 20 + 3 * dragDistance, 20, -1, Qt.LeftButton, data.modifier)
        mouseRelease(fixture.area, 20 + 3 * dragDistance, 20, Qt.LeftButton, data.modifier)
        compare(clickedSpy.count, 0)
        compare(draggedSpy.count, 0)
        compare(finishedSpy.count, 0)
    }

    // Moves from the press point (inside the 40-pixel marker) and whether each starts the drag.
    function test_dragThreshold_data() {
        const d = dragDistance
        const k = Math.floor(d / Math.SQRT2) // a diagonal just under the distance
        return [
            { tag: "one pixel short", press: [20, 20], move: [d - 1, 0], drags: false },
            { tag: "exactly the distance", press: [20, 20], move: [d, 0], drags: true },
            { tag: "exactly the distance, upwards", press: [20, 20], move: [0, -d], drags: true },
            { tag: "diagonal just short", press: [20, 20], move: [k, k], drags: false },
            { tag: "pressed off the anchor", press: [30, 25], move: [d, 0], drags: true },
        ]
    }

    function test_dragThreshold(data) {
        const fixture = createMarker(true)
        const anchor = fixture.marker.mapToItem(fixture.marker.parent, 20, 20)
        mousePress(fixture.area, data.press[0], data.press[1])
        verify(fixture.area.pressed)
        mouseMove(fixture.area, data.press[0] + data.move[0], data.press[1] + data.move[1])
        compare(draggedSpy.count, data.drags ? 1 : 0)
        if (data.drags) {
            // The anchor at the press plus the pointer's displacement, not the pointer itself.
            const target = draggedSpy.signalArguments[0][0]
            fuzzyCompare(target.x, anchor.x + data.move[0], 1e-6)
            fuzzyCompare(target.y, anchor.y + data.move[1], 1e-6)
            // Past the threshold every move drags, also one back at the press point.
            mouseMove(fixture.area, data.press[0], data.press[1])
            compare(draggedSpy.count, 2)
        }
        mouseRelease(fixture.area, data.press[0], data.press[1])
        compare(finishedSpy.count, data.drags ? 1 : 0)
        compare(clickedSpy.count, data.drags ? 0 : 1, "a drag is not a click")
    }

    function test_markerThatIsNotDraggableNeverDrags() {
        const fixture = createMarker(false)
        verify(!fixture.area.preventStealing)
        mousePress(fixture.area, 20, 20)
        mouseMove(fixture.area, 20 + 2 * dragDistance, 20)
        mouseMove(fixture.area, 20 + 3 * dragDistance, 20)
        mouseRelease(fixture.area, 20 + 3 * dragDistance, 20)
        compare(draggedSpy.count, 0)
        compare(finishedSpy.count, 0)
    }

    function test_disabledAreaLetsPressesThrough() {
        const fixture = createMarker(true)
        fixture.area.enabled = false
        mousePress(fixture.area, 20, 20)
        verify(fixture.mapArea.pressed, "a marker that cannot be picked leaves the press to the map")
        mouseMove(fixture.area, 20 + 2 * dragDistance, 20)
        mouseRelease(fixture.area, 20 + 2 * dragDistance, 20)
        compare(clickedSpy.count, 0)
        compare(draggedSpy.count, 0)
    }

    function test_cancellation_data() {
        return [
            { tag: "during a drag", move: dragDistance + 2, finished: 1 },
            { tag: "before the threshold", move: 1, finished: 0 },
        ]
    }

    function test_cancellation(data) {
        const fixture = createMarker(true)
        mousePress(fixture.area, 20, 20)
        mouseMove(fixture.area, 20 + data.move, 20)
        // Taking the grab away (the area is hidden) cancels the press.
        fixture.area.visible = false
        compare(finishedSpy.count, data.finished)
        mouseRelease(fixture.area, 20 + data.move, 20)
        compare(clickedSpy.count, 0)
    }
}
