import QtQuick
import QtTest
import QtPositioning
import MOX
import Aerivon.GeoMap

// Geofence visuals over a plan's real fence controller: colours and walls by the inclusion rule,
// vertex selection, splitting the last edge, removing down to three vertices, the drag protocol
// (live drag path, one path announcement at the end, altitude kept, flags cleared when editing
// stops mid-drag), the breach return point's drag and the parameter circle's absence.
TestCase {
    id: testCase
    name: "GeoMapGeoFenceVisuals"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: visualsComponent; GeoMapGeoFenceVisuals {} }
    Component { id: planComponent; PlanMasterController {} }

    SignalSpy { id: pathSpy; signalName: "pathChanged" }
    SignalSpy { id: dragPathSpy; signalName: "dragPathChanged" }

    // A flat top-down 2D map with the drawn terrain loaded, a plan with one editable inclusion
    // polygon of four vertices (at 30 m) around the centre, and the visuals with editing on.
    function createFixture() {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.scene.terrainScale = 0
        view.camera.lookAt(center, 0, 0, 2500)
        view.surfaceModel.scene = view.scene
        tryVerify(() => view.surfaceModel.surfaceCoordinateAtScreenPoint(view.camera, Qt.point(200, 150), 0).isValid, 10000)
        const plan = createTemporaryObject(planComponent, testCase)
        const fence = plan.geoFenceController
        fence.addInclusionPolygon(view.camera.coordinateAtScreenPoint(Qt.point(0, 0), 0),
                                  view.camera.coordinateAtScreenPoint(Qt.point(400, 300), 0))
        const polygon = fence.polygons.get(0)
        for (let i = 0; i < polygon.count; ++i) {
            const vertex = polygon.vertexCoordinate(i)
            polygon.adjustVertex(i, QtPositioning.coordinate(vertex.latitude, vertex.longitude, 30))
        }
        const visuals = createTemporaryObject(visualsComponent, view.overlay,
                                              { scene: view.scene, surfaceModel: view.surfaceModel, geoFenceController: fence, editingEnabled: true })
        pathSpy.target = polygon
        dragPathSpy.target = polygon
        pathSpy.clear()
        dragPathSpy.clear()
        return { view: view, plan: plan, fence: fence, polygon: polygon, visuals: visuals }
    }

    // The polygon's vertices now, as copies: a list property read from JavaScript keeps reading
    // the live property.
    function copyPath(polygon) {
        const copy = []
        for (let i = 0; i < polygon.count; ++i) {
            const vertex = polygon.vertexCoordinate(i)
            copy.push(QtPositioning.coordinate(vertex.latitude, vertex.longitude, vertex.altitude))
        }
        return copy
    }

    function handle(fixture, name) {
        const found = findChild(fixture.visuals, name)
        verify(found, name + " exists")
        tryVerify(() => found.projected, 2000, name + " projects")
        return found
    }

    function clickHandle(item) {
        mouseClick(item, item.width / 2, item.height / 2)
    }

    // Presses `item` at its centre and moves it by (dx, dy) pixels in a few steps, not released.
    function pressAndMove(fixture, item, dx, dy) {
        const start = item.mapToItem(fixture.view.overlay, item.width / 2, item.height / 2)
        mousePress(item, item.width / 2, item.height / 2)
        for (let i = 1; i <= 4; ++i) {
            mouseMove(fixture.view.overlay, start.x + dx * i / 4, start.y + dy * i / 4)
        }
        return Qt.point(start.x + dx, start.y + dy)
    }

    function test_coloursByInclusion_data() {
        return [
            { tag: "inclusion", inclusion: true, stroke: "#ffa500", strokeAlpha: 1, fillAlpha: 0 },
            { tag: "exclusion", inclusion: false, stroke: "#ffa500", strokeAlpha: 0, fillAlpha: 0.2 },
        ]
    }

    function test_coloursByInclusion(data) {
        const fixture = createFixture()
        fixture.polygon.inclusion = data.inclusion
        const outline = findChild(fixture.visuals, "geoMapFencePolygon")
        fuzzyCompare(outline.strokeColor.a, data.strokeAlpha, 0.01)
        if (data.strokeAlpha > 0) {
            compare(outline.strokeColor, data.stroke)
            compare(outline.strokeWidth, 2)
        }
        fuzzyCompare(outline.fillColor.a, data.fillAlpha, 0.01)
        compare(outline.extrudeHeightMeters, 121.92)
        fuzzyCompare(outline.extrudeColor.a, 0.25, 0.01)
        fuzzyCompare(outline.extrudeColor.r, 1, 0.01)
        compare(outline.coordinates.length, 4)
    }

    function test_vertexSelection() {
        const fixture = createFixture()
        const first = handle(fixture, "geoMapFencePolygonVertexHandle0")
        const second = handle(fixture, "geoMapFencePolygonVertexHandle1")
        compare(fixture.polygon.selectedVertex, -1)
        clickHandle(first)
        compare(fixture.polygon.selectedVertex, 0)
        verify(first.checked)
        compare(first.parent.z, 1, "the selected vertex lies above the others")
        clickHandle(second)
        compare(fixture.polygon.selectedVertex, 1)
        verify(!first.checked)
        clickHandle(second)
        compare(fixture.polygon.selectedVertex, -1, "a click on the selected vertex deselects it")
    }

    function test_splitLastEdgeAppends() {
        const fixture = createFixture()
        const path = copyPath(fixture.polygon)
        const insert = handle(fixture, "geoMapFencePolygonInsertHandle3")
        const last = path[3]
        const expected = last.atDistanceAndAzimuth(last.distanceTo(path[0]) / 2, last.azimuthTo(path[0]))
        verify(insert.coordinate.distanceTo(expected) < 0.01)
        verify(Math.abs(insert.coordinate.distanceTo(last) - insert.coordinate.distanceTo(path[0])) < 0.01)
        clickHandle(insert)
        compare(fixture.polygon.count, 5)
        verify(fixture.polygon.vertexCoordinate(4).distanceTo(expected) < 0.01, "appended at the end")
        for (let i = 0; i < 4; ++i) {
            verify(fixture.polygon.vertexCoordinate(i).distanceTo(path[i]) < 0.001, "vertex " + i + " unchanged")
        }
        verify(findChild(fixture.visuals, "geoMapFencePolygonVertexHandle4"), "numbered as the fifth vertex")
    }

    function test_coincidentVerticesHaveNoInsertHandle() {
        const fixture = createFixture()
        fixture.polygon.adjustVertex(1, fixture.polygon.vertexCoordinate(0))
        const insert = findChild(fixture.visuals, "geoMapFencePolygonInsertHandle0")
        // The polygon announces its path from the event loop.
        tryVerify(() => !insert.coordinate.isValid)
        verify(!insert.projected)
    }

    // The remove button under the selected vertex: enabled above three vertices only.
    function test_removeVertex_data() {
        return [
            { tag: "4 vertices", vertices: 4, enabled: true, after: 3 },
            { tag: "3 vertices", vertices: 3, enabled: false, after: 3 },
        ]
    }

    function test_removeVertex(data) {
        const fixture = createFixture()
        if (data.vertices === 3) {
            fixture.polygon.removeVertex(3)
        }
        clickHandle(handle(fixture, "geoMapFencePolygonVertexHandle1"))
        const button = findChild(handle(fixture, "geoMapFencePolygonVertexHandle1").parent, "geoMapFenceRemoveVertex")
        verify(button.visible)
        compare(button.enabled, data.enabled)
        mouseClick(button)
        compare(fixture.polygon.count, data.after)
        compare(fixture.polygon.selectedVertex, data.enabled ? -1 : 1)
    }

    function test_vertexDragAnnouncesPathOnce() {
        const fixture = createFixture()
        const vertex = handle(fixture, "geoMapFencePolygonVertexHandle1")
        const before = fixture.polygon.vertexCoordinate(1)
        const insert = findChild(fixture.visuals, "geoMapFencePolygonInsertHandle0")
        const target = pressAndMove(fixture, vertex, -40, 30)
        verify(fixture.polygon.vertexDrag)
        verify(!fixture.polygon.centerDrag)
        verify(!insert.visible, "the insert handles hide during a drag")
        tryVerify(() => dragPathSpy.count > 0, 1000, "the outline follows the pointer")
        const outline = findChild(fixture.visuals, "geoMapFencePolygon")
        verify(outline.coordinates[1].distanceTo(before) > 20, "the outline shows the dragged vertex")
        compare(pathSpy.count, 0, "the committed path is not announced mid-drag")
        mouseRelease(fixture.view.overlay, target.x, target.y)
        verify(!fixture.polygon.vertexDrag)
        compare(pathSpy.count, 1)
        verify(insert.visible)
        const after = fixture.polygon.vertexCoordinate(1)
        verify(after.distanceTo(before) > 20, "the vertex moved")
        compare(after.altitude, 30)
        const picked = fixture.view.camera.coordinateAtScreenPoint(target, 0)
        verify(after.distanceTo(picked) < 15, "to the pointer")
    }

    function test_centerDragMovesEveryVertex() {
        const fixture = createFixture()
        const before = copyPath(fixture.polygon)
        const centerHandle = handle(fixture, "geoMapFencePolygonCenterHandle")
        const target = pressAndMove(fixture, centerHandle, 50, 0)
        verify(fixture.polygon.centerDrag)
        mouseRelease(fixture.view.overlay, target.x, target.y)
        verify(!fixture.polygon.centerDrag)
        compare(pathSpy.count, 1)
        const shift = before[0].distanceTo(fixture.polygon.vertexCoordinate(0))
        verify(shift > 20)
        for (let i = 0; i < 4; ++i) {
            const moved = fixture.polygon.vertexCoordinate(i)
            verify(Math.abs(before[i].distanceTo(moved) - shift) < 0.5, "vertex " + i + " moved as far as the others")
            fuzzyCompare(before[i].azimuthTo(moved), 90, 0.5)
        }
    }

    function test_editingOffMidDragClearsFlagsAndSelection() {
        const fixture = createFixture()
        clickHandle(handle(fixture, "geoMapFencePolygonVertexHandle2"))
        compare(fixture.polygon.selectedVertex, 2)
        const target = pressAndMove(fixture, handle(fixture, "geoMapFencePolygonVertexHandle2"), 30, 30)
        verify(fixture.polygon.vertexDrag)
        fixture.visuals.editingEnabled = false
        verify(!fixture.polygon.vertexDrag)
        verify(!fixture.polygon.centerDrag)
        compare(fixture.polygon.selectedVertex, -1)
        mouseRelease(fixture.view.overlay, target.x, target.y)
        tryVerify(() => !findChild(fixture.visuals, "geoMapFencePolygonVertexHandle2"), 1000, "the handles are gone")
    }

    function test_noHandlesWithoutEditing() {
        const fixture = createFixture()
        fixture.visuals.editingEnabled = false
        tryVerify(() => !findChild(fixture.visuals, "geoMapFencePolygonCenterHandle"))
        verify(findChild(fixture.visuals, "geoMapFencePolygon").visible, "the outline stays")
    }

    // The breach return point moves only while editing and selected, and keeps its altitude; while
    // editing it is green (checked) only when selected, without editing always.
    function test_breachReturnDrag_data() {
        return [
            { tag: "selected", editing: true, selected: true, moves: true, green: true },
            { tag: "not selected", editing: true, selected: false, moves: false, green: false },
            { tag: "editing off", editing: false, selected: true, moves: false, green: true },
            { tag: "editing off, not selected", editing: false, selected: false, moves: false, green: true },
        ]
    }

    function test_breachReturnDrag(data) {
        const fixture = createFixture()
        const point = center.atDistanceAndAzimuth(100, 200)
        fixture.fence.breachReturnPoint = QtPositioning.coordinate(point.latitude, point.longitude, 42)
        fixture.visuals.editingEnabled = data.editing
        fixture.visuals.breachReturnSelected = data.selected
        const marker = handle(fixture, "geoMapBreachReturnPoint")
        verify(marker.visible)
        compare(marker.checked, data.green)
        compare(marker.pickable, data.moves)
        const target = pressAndMove(fixture, marker, 40, -20)
        mouseRelease(fixture.view.overlay, target.x, target.y)
        const moved = fixture.fence.breachReturnPoint
        compare(moved.distanceTo(point) > 20, data.moves)
        compare(moved.altitude, 42)
    }

    function test_breachMarkerHiddenWithoutPoint() {
        const fixture = createFixture()
        verify(!findChild(fixture.visuals, "geoMapBreachReturnPoint").visible)
    }

    // Imported shapes the view must survive without a QML error: a 2,000-vertex ring (as from a
    // KML file) and a self-intersecting bow tie; outline and wall are drawn, nothing is written.
    function test_largeAndSelfIntersectingFences_data() {
        const ring = []
        for (let i = 0; i < 2000; ++i) {
            ring.push(center.atDistanceAndAzimuth(800 + 40 * Math.sin(i / 7), i * 360 / 2000))
        }
        const bowTie = [center.atDistanceAndAzimuth(500, 315), center.atDistanceAndAzimuth(500, 135),
                        center.atDistanceAndAzimuth(500, 45), center.atDistanceAndAzimuth(500, 225)]
        return [
            // Editing handles for 2,000 vertices take about ten seconds to build: displayed only.
            { tag: "2000 vertices", vertices: ring, edit: false },
            { tag: "bow tie", vertices: bowTie, edit: true },
        ]
    }

    function test_largeAndSelfIntersectingFences(data) {
        failOnWarning(/.*/)
        const fixture = createFixture()
        fixture.visuals.editingEnabled = false
        // The handles are deleted once the event loop runs; until then they follow every new vertex.
        wait(0)
        fixture.polygon.clear()
        fixture.polygon.appendVertices(data.vertices)
        fixture.polygon.dirty = false
        const outline = findChild(fixture.visuals, "geoMapFencePolygon")
        tryCompare(outline.coordinates, "length", data.vertices.length)
        const projector = findChild(outline, "geoMapPolygonProjector")
        tryVerify(() => projector.projected && projector.screenPoints.length === data.vertices.length + 1)
        if (data.edit) {
            fixture.visuals.editingEnabled = true
            verify(findChild(fixture.visuals, "geoMapFencePolygonVertexHandle" + (data.vertices.length - 1)))
        }
        wait(0)
        compare(fixture.polygon.dirty, false, "showing the shape writes nothing")
    }

    // Offline there is no parameter fence: nothing drawn around home.
    function test_noParameterCircleOffline() {
        const fixture = createFixture()
        fixture.visuals.homePosition = center
        const circle = findChild(fixture.visuals, "geoMapParamCircularFence")
        compare(circle.radiusMeters, 0)
        compare(circle._hasRing, false)
    }
}
