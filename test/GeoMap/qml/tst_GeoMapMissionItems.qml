import QtQuick
import QtTest
import QtPositioning
import Aerivon.GeoMap

// Waypoint markers, direction arrows and the mission items overlay: marker colour, size and
// altitude (with the terrain fallback of a pending item), drags that report only a horizontal
// position, arrows placed on the projected segment (draped chord on terrain legs, hidden while an
// end altitude is unknown), and the overlay's grouping, clicks, drags and invalidation.
TestCase {
    id: testCase
    name: "GeoMapMissionItems"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: itemComponent; FakeMissionItem {} }
    Component { id: controllerComponent; QtObject { property var visualItems: null; property var directionArrows: null } }
    Component { id: markerComponent; GeoMapWaypointItem {} }
    Component { id: overlayComponent; GeoMapMissionItems {} }
    Component { id: arrowsComponent; GeoMapMissionDirectionArrows {} }
    Component { id: segmentArrowComponent; GeoMapSegmentArrow {} }
    Component {
        id: segmentComponent
        QtObject {
            property var coordinate1
            property var coordinate2
            property real coord1AMSLAlt: 100
            property real coord2AMSLAlt: 100
            property int segmentType: 1
        }
    }

    SignalSpy { id: spy1 }
    SignalSpy { id: spy2 }

    function at(east, north, alt) {
        const c = center.atDistanceAndAzimuth(Math.hypot(east, north), Math.atan2(east, north) * 180 / Math.PI)
        c.altitude = alt === undefined ? 100 : alt
        return c
    }

    function createScene(tilt) {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.camera.lookAt(center, 0, tilt || 0, 2000)
        return view
    }

    function makeController(itemProps, segmentProps) {
        const controller = createTemporaryObject(controllerComponent, testCase)
        controller.visualItems = geoMapPeer.objectListModel((itemProps || []).map((props) => itemComponent.createObject(null, props)), controller)
        controller.directionArrows = geoMapPeer.objectListModel((segmentProps || []).map((props) => segmentComponent.createObject(null, props)), controller)
        return controller
    }

    function childNamed(parentItem, name) {
        for (let i = 0; i < parentItem.children.length; ++i) {
            if (parentItem.children[i].objectName === name) {
                return parentItem.children[i]
            }
        }
        return null
    }

    // A waypoint marker's number: its own, or the one an overlay's number layer holds for it.
    function numberOf(marker) {
        const own = childNamed(marker, "geoMapWaypointNumber")
        return own ? own : Array.from(marker.numberLayer.children).find((t) => t.text === String(marker.item.sequenceNumber))
    }

    // --- Waypoint marker ---------------------------------------------------------------------

    function test_markerLooks_data() {
        return [
            { tag: "plain", current: false, grouped: false, green: false, full: false, ring: false },
            { tag: "current", current: true, grouped: false, green: true, full: true, ring: true },
            { tag: "grouped", current: false, grouped: true, green: false, full: true, ring: false },
        ]
    }

    function test_markerLooks(data) {
        const view = createScene()
        const item = createTemporaryObject(itemComponent, testCase, { coordinate: at(0, 0, 120), isCurrentItem: data.current, sequenceNumber: 7 })
        const marker = createTemporaryObject(markerComponent, view.overlay, { item: item, scene: view.scene, grouped: data.grouped })
        const dot = childNamed(marker, "geoMapWaypointDot")
        compare(Qt.colorEqual(dot.color, "green"), data.green)
        compare(dot.width, data.full ? marker.size : marker.size * 0.75)
        // The ring and the badge exist only on the markers that show them (a long mission has
        // one current item and few groups).
        const ring = childNamed(marker, "geoMapWaypointRing")
        const badge = childNamed(marker, "geoMapWaypointGroupBadge")
        compare(ring.visible, data.ring)
        compare(ring.item !== null, data.ring)
        compare(badge.visible, data.grouped)
        compare(badge.item !== null, data.grouped)
        compare(childNamed(marker, "geoMapWaypointNumber").text, "7")
        compare(marker.coordinate.altitude, 120)
        verify(marker.visible)
        if (data.ring) {
            compare(ring.item.width, dot.width + marker._indicatorSize * 0.4)
            compare(ring.item.border.width, 1)
        }
        if (data.grouped) {
            compare(badge.item.text, "\u2026")
        }

        // Made and dropped as the marker's state changes.
        item.isCurrentItem = !data.current
        compare(ring.item !== null, !data.ring)
        marker.grouped = !data.grouped
        compare(badge.item !== null, !data.grouped)
    }

    function test_markerOnlyForSimpleItemsWithACoordinate() {
        const view = createScene()
        const complex = createTemporaryObject(itemComponent, testCase, { coordinate: at(0, 0), isSimpleItem: false })
        const rtl = createTemporaryObject(itemComponent, testCase, { specifiesCoordinate: false })
        for (const item of [complex, rtl]) {
            const marker = createTemporaryObject(markerComponent, view.overlay, { item: item, scene: view.scene })
            verify(!marker.hasMarker)
            verify(!marker.visible)
        }
        const marker = createTemporaryObject(markerComponent, view.overlay, { scene: view.scene })
        verify(!marker.coordinate.isValid)
        // Without a place it has no 3D form either.
        view.camera.mode = GeoMapCamera.Mode3D
        verify(!marker._placed3D)
    }

    // A terrain-frame item waiting for its terrain query stands at its height above the drawn
    // terrain and follows arriving tiles, then jumps to its reported altitude plus the bias.
    function test_pendingItemFollowsTheDrawnTerrain() {
        const view = createScene(45)
        const item = createTemporaryObject(itemComponent, testCase, { coordinate: at(300, 200, 0), amslEntryAlt: NaN, altitudeFrame: 4 })
        item.altitude.rawValue = 40
        const marker = createTemporaryObject(markerComponent, view.overlay,
                                             { item: item, scene: view.scene, surfaceModel: view.surfaceModel, homeTerrainBias: -20 })
        compare(marker.coordinate.altitude, 40)
        view.surfaceModel.scene = view.scene
        tryVerify(() => view.surfaceModel.terrainHeightAt(item.coordinate) > 0, 10000)
        tryCompare(marker.coordinate, "altitude", view.surfaceModel.terrainHeightAt(item.coordinate) + 40)
        item.amslEntryAlt = 333
        compare(marker.coordinate.altitude, 313)
    }

    function test_dragReportsAHorizontalPosition_data() {
        return [
            { tag: "level item: one plane", frame: 2 },
            { tag: "terrain-relative item", frame: 4 },
        ]
    }

    function test_dragReportsAHorizontalPosition(data) {
        const view = createScene(30)
        view.surfaceModel.scene = view.scene
        const item = createTemporaryObject(itemComponent, testCase, { coordinate: at(0, 0, 150), altitudeFrame: data.frame, isCurrentItem: true })
        item.altitude.rawValue = 50
        const marker = createTemporaryObject(markerComponent, view.overlay,
                                             { item: item, scene: view.scene, surfaceModel: view.surfaceModel, draggable: true })
        tryVerify(() => marker.projected)
        spy1.target = null
        spy1.signalName = "dragged"
        spy1.target = marker
        spy1.clear()
        const cx = marker.width / 2
        const cy = marker.height / 2
        mousePress(marker, cx, cy)
        for (let i = 1; i <= 6; ++i) {
            mouseMove(marker, cx + i * 10, cy - i * 5)
        }
        mouseRelease(marker, cx + 60, cy - 30)
        verify(spy1.count > 0)
        const dragged = spy1.signalArguments[spy1.count - 1][0]
        verify(dragged.isValid)
        verify(dragged.longitude > center.longitude)
        // The marker never moves its item; the host writes latitude and longitude.
        compare(item.coordinate, at(0, 0, 150))
        compare(item.coordinate.altitude, 150)
    }

    // --- Arrows ------------------------------------------------------------------------------

    function test_segmentArrowFollowsTheProjectedSegment_data() {
        return [
            { tag: "north, up the screen", azimuth: 0, heading: 0, mapHeading: 0 },
            { tag: "east, to the right", azimuth: 90, heading: 90, mapHeading: 0 },
            { tag: "north on a map turned by 90", azimuth: 0, heading: 90, mapHeading: 90 },
        ]
    }

    function test_segmentArrowFollowsTheProjectedSegment(data) {
        const view = createScene()
        view.camera.lookAt(center, data.mapHeading, 0, 2000)
        const from = center.atDistanceAndAzimuth(200, data.azimuth + 180)
        const to = center.atDistanceAndAzimuth(200, data.azimuth)
        const arrow = createTemporaryObject(segmentArrowComponent, view.overlay, { scene: view.scene, fromCoord: from, toCoord: to })
        const chevron = childNamed(arrow, "geoMapSegmentChevron")
        tryVerify(() => chevron.visible)
        fuzzyCompare(chevron.heading, data.heading, 0.5)
        const p0 = view.scene.screenPositionFor(from)
        const p1 = view.scene.screenPositionFor(to)
        for (const fraction of [0, 0.75, 1]) {
            arrow.fraction = fraction
            fuzzyCompare(chevron.screenPoint.x, p0.x + (p1.x - p0.x) * fraction, 0.5)
            fuzzyCompare(chevron.screenPoint.y, p0.y + (p1.y - p0.y) * fraction, 0.5)
        }
        // The tip, not the centre, sits on the point; turning keeps it there.
        compare(chevron.x + chevron.width / 2, chevron.screenPoint.x)
        compare(chevron.y, chevron.screenPoint.y)
        compare(chevron.width, 30)
        compare(chevron.height, 15)
        arrow.toCoord = QtPositioning.coordinate()
        tryVerify(() => !chevron.visible)
    }

    function test_directionArrows() {
        const view = createScene()
        view.surfaceModel.scene = view.scene
        tryVerify(() => view.surfaceModel.terrainDataHeightAt(center) !== 0 && view.surfaceModel.terrainHeightAt(center) !== 0, 10000)
        const a = at(-500, 0)
        const b = at(500, 0)
        const controller = makeController([], [
            { coordinate1: a, coordinate2: b, coord1AMSLAlt: 100, coord2AMSLAlt: 200 },
            { coordinate1: a, coordinate2: b, coord1AMSLAlt: NaN, coord2AMSLAlt: 200 },
            { coordinate1: a, coordinate2: b, coord1AMSLAlt: 300, coord2AMSLAlt: 360, segmentType: 3 },
            { coordinate1: a, coordinate2: a, coord1AMSLAlt: 300, coord2AMSLAlt: 300, segmentType: 3 },
        ])
        const arrows = createTemporaryObject(arrowsComponent, view.overlay,
                                             { missionController: controller, scene: view.scene, surfaceModel: view.surfaceModel, homeTerrainBias: 5 })
        const repeater = childNamed(arrows, "geoMapDirectionArrowRepeater")
        tryCompare(repeater, "count", 4)
        const straight = repeater.itemAt(0)
        const pending = repeater.itemAt(1)
        const draped = repeater.itemAt(2)
        const zeroLength = repeater.itemAt(3)
        verify(straight.visible)
        verify(!pending.visible)
        compare(straight.fraction, 0.75)
        compare(straight.fromCoord.altitude, 105)
        compare(straight.toCoord.altitude, 205)

        // A 1000 m terrain leg: the chord runs from 725 m to 775 m, the chevron at its middle.
        compare(draped.fraction, 0.5)
        fuzzyCompare(draped._halfChordFraction, 0.025, 1e-3)
        fuzzyCompare(a.distanceTo(draped.fromCoord), 725, 1)
        fuzzyCompare(a.distanceTo(draped.toCoord), 775, 1)
        const surface = view.surfaceModel
        const a1 = 300 - surface.terrainHeightAt(a)
        const a2 = 360 - surface.terrainHeightAt(b)
        const f = a.distanceTo(draped.fromCoord) / a.distanceTo(b)
        fuzzyCompare(draped.fromCoord.altitude, surface.terrainHeightAt(draped.fromCoord) + a1 + (a2 - a1) * f + 5, 0.5)
        compare(zeroLength._halfChordFraction, 0.05)

        // Without a surface model every leg is straight.
        arrows.surfaceModel = null
        compare(draped.fraction, 0.75)
        compare(draped.fromCoord.altitude, 305)
    }

    // --- Overlay -----------------------------------------------------------------------------

    function createOverlay(view, itemProps) {
        const controller = makeController(itemProps)
        const overlay = createTemporaryObject(overlayComponent, view.overlay,
                                              { missionController: controller, scene: view.scene, surfaceModel: view.surfaceModel })
        const items = []
        for (let i = 0; i < controller.visualItems.count; ++i) {
            items.push(controller.visualItems.get(i))
        }
        return { overlay: overlay, items: items }
    }

    function overlappingMission() {
        return [
            { coordinate: at(0, 0, 10), isSimpleItem: false, sequenceNumber: 0 },
            { coordinate: at(0, 0, 100), sequenceNumber: 1 },
            { coordinate: at(1, 1, 100), sequenceNumber: 2 },
            { coordinate: at(600, 0, 100), sequenceNumber: 3 },
            { coordinate: at(-600, 0, 100), isSimpleItem: false, sequenceNumber: 4 },
        ]
    }

    // In the flat map only the items in view (and a little around it) and the current one have a
    // visual, and a pan brings the others'; after a turn to 3D and back those in view keep theirs.
    function test_flatMapMakesVisualsInViewOnly() {
        const view = createScene()
        view.camera.mode = GeoMapCamera.Mode2D
        view.scene.terrainScale = 0
        const fixture = createOverlay(view, [
            { coordinate: at(0, 0, 100), sequenceNumber: 1 },
            { coordinate: at(20000, 0, 100), sequenceNumber: 2 },
            { coordinate: at(40000, 0, 100), sequenceNumber: 3, isCurrentItem: true },
        ])
        const overlay = fixture.overlay
        const numbers = () => overlay._waypointMarkers().map((marker) => marker.item.sequenceNumber).sort()
        tryVerify(() => overlay._waypointMarkers().length === 2)
        compare(numbers(), [1, 3])
        view.camera.center = at(20000, 0, 0)
        tryVerify(() => String(numbers()) === "2,3")
        const second = overlay._waypointMarkers().find((marker) => marker.item.sequenceNumber === 2)

        view.camera.mode = GeoMapCamera.Mode3D
        view.scene.terrainScale = 1
        view.camera.mode = GeoMapCamera.Mode2D
        view.scene.terrainScale = 0
        compare(numbers(), [2, 3])
        verify(overlay._waypointMarkers().indexOf(second) >= 0, "the marker in view is kept")

        // The direction arrows the same, a leg standing where its chevron does.
        const controller = makeController([], [
            { coordinate1: at(19000, 0), coordinate2: at(20300, 0) },
            { coordinate1: at(20300, 0), coordinate2: at(40000, 0) },
        ])
        const arrows = createTemporaryObject(arrowsComponent, view.overlay, { missionController: controller, scene: view.scene })
        const repeater = childNamed(arrows, "geoMapDirectionArrowRepeater")
        tryCompare(repeater, "count", 1)
        compare(repeater.itemAt(0).object, controller.directionArrows.get(0))
    }

    // In 3D a marker stands at its height: only those in front of the camera and in view have a
    // visual (two that cover each other both), the current item wherever it is; an orbit brings
    // the ones it turns into view. The direction arrows the same.
    function test_3DMakesVisualsInViewOnly() {
        const view = createScene()
        view.camera.mode = GeoMapCamera.Mode3D
        view.scene.terrainScale = 1
        // The eye 1 000 m up and 1 732 m south of the centre, looking north.
        view.camera.lookAt(center, 0, 60, 2000)
        const fixture = createOverlay(view, [
            { coordinate: at(0, 0, 100), sequenceNumber: 1 },
            { coordinate: at(0, 300, 100), sequenceNumber: 2 },
            { coordinate: at(1, 301, 100), sequenceNumber: 3 },
            { coordinate: at(0, -3000, 100), sequenceNumber: 4 },
            { coordinate: at(20000, 0, 100), sequenceNumber: 5 },
            { coordinate: at(-20000, 0, 100), sequenceNumber: 6, isCurrentItem: true },
        ])
        const overlay = fixture.overlay
        const numbers = () => String(overlay._waypointMarkers().map((marker) => marker.item.sequenceNumber).sort())
        const controller = makeController([], [
            { coordinate1: at(0, 0), coordinate2: at(0, 400) },
            { coordinate1: at(0, -2700), coordinate2: at(0, -3100) },
        ])
        const arrows = createTemporaryObject(arrowsComponent, view.overlay, { missionController: controller, scene: view.scene })
        const repeater = childNamed(arrows, "geoMapDirectionArrowRepeater")
        tryVerify(() => numbers() === "1,2,3,6", 5000, "markers made: " + numbers())
        tryVerify(() => repeater.count === 1 && repeater.itemAt(0).object === controller.directionArrows.get(0))

        view.camera.heading = 180
        tryVerify(() => numbers() === "1,2,3,4,6", 5000, "markers made after the orbit: " + numbers())
        tryCompare(repeater, "count", 2)
    }

    // A long mission seen whole: legs of 8 px in a row, an arrow on each. In the flat map only
    // chevrons whose tips lie a chevron's width (30 px) apart are made, still along the whole
    // route and each pointing along its own leg; in 3D every arrow has its chevron.
    function test_flatMapArrowsStandClearOfOneAnother() {
        const view = createScene()
        view.camera.mode = GeoMapCamera.Mode2D
        view.scene.terrainScale = 0
        const probe = createTemporaryObject(arrowsComponent, view.overlay,
                                            { missionController: makeController([], [{ coordinate1: at(0, 0), coordinate2: at(100, 0) }]), scene: view.scene })
        const probeRepeater = childNamed(probe, "geoMapDirectionArrowRepeater")
        tryVerify(() => probeRepeater.count === 1 && probeRepeater.itemAt(0)._ready)
        const metresPerPixel = 100 / (probeRepeater.itemAt(0)._p1.x - probeRepeater.itemAt(0)._p0.x)
        probe.missionController = null

        const legs = []
        for (let i = -20; i < 20; ++i) {
            legs.push({ coordinate1: at(i * 8 * metresPerPixel, 0), coordinate2: at((i + 1) * 8 * metresPerPixel, 0) })
        }
        const arrows = createTemporaryObject(arrowsComponent, view.overlay, { missionController: makeController([], legs), scene: view.scene })
        const repeater = childNamed(arrows, "geoMapDirectionArrowRepeater")
        tryVerify(() => repeater.count > 0 && repeater.itemAt(0)._ready)
        const chevrons = []
        for (let i = 0; i < repeater.count; ++i) {
            const chevron = childNamed(repeater.itemAt(i), "geoMapSegmentChevron")
            verify(chevron.visible)
            compare(Math.round(chevron.heading), 90)
            chevrons.push(chevron.screenPoint.x)
        }
        chevrons.sort((a, b) => a - b)
        verify(chevrons.length >= 8 && chevrons.length <= 11, "one chevron a chevron's width along 320 px: " + chevrons.length)
        for (let i = 1; i < chevrons.length; ++i) {
            verify(chevrons[i] - chevrons[i - 1] >= 29.5, "chevrons " + chevrons[i - 1] + " and " + chevrons[i] + " lie over each other")
        }
        verify(chevrons[0] - view.width / 2 < -120 && chevrons[chevrons.length - 1] - view.width / 2 > 120, "along the whole route")

        view.camera.mode = GeoMapCamera.Mode3D
        view.scene.terrainScale = 1
        tryCompare(repeater, "count", legs.length)
    }

    // Four-digit waypoints in a row 20 px apart, nearer than their numbers are wide: in settled
    // top-down 2D the markers drawn (those not folded into a group) cover none of each other.
    function test_drawnMarkersCoverNoneOfEachOther() {
        const view = createScene()
        view.scene.terrainScale = 0
        const probe = createOverlay(view, [{ coordinate: at(0, 0), sequenceNumber: 1 }, { coordinate: at(100, 0), sequenceNumber: 2 }])
        tryVerify(() => probe.overlay._waypointMarkers().length === 2 && probe.overlay._waypointMarkers().every((m) => m.projected), 5000)
        const pair = probe.overlay._waypointMarkers().map((m) => m.mapToItem(view, m.anchorPoint.x, m.anchorPoint.y))
        const metres = 20 * 100 / Math.abs(pair[1].x - pair[0].x)
        probe.overlay.visible = false
        probe.overlay.missionController = null
        const row = [{ coordinate: at(0, 0, 10), isSimpleItem: false, sequenceNumber: 0 }]
        for (let i = -6; i <= 6; ++i) {
            row.push({ coordinate: at(i * metres, 0), sequenceNumber: 1007 + i })
        }
        const overlay = createOverlay(view, row).overlay
        tryVerify(() => overlay._waypointMarkers().length > 1 && overlay._waypointMarkers().every((m) => m.projected)
                        && overlay._waypointMarkers().some((m) => m.grouped), 5000, "markers that would cover others are folded into groups")
        verify(overlay._waypointMarkers().length < 13, "only the markers standing for their groups are made")
        const drawn = overlay._waypointMarkers().filter((m) => m.visible).map((m) => {
            const dot = childNamed(m, "geoMapWaypointDot")
            return dot.mapToItem(view, 0, 0, dot.width, dot.height)
        })
        verify(drawn.length > 1)
        for (let i = 0; i < drawn.length; ++i) {
            for (let j = i + 1; j < drawn.length; ++j) {
                const a = drawn[i]
                const b = drawn[j]
                verify(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y,
                       "markers " + i + " and " + j + " cover each other")
            }
        }
    }

    // The markers' numbers and group badges are held by two layers above all the markers, so
    // that each layer is drawn in one go after all the dots (a number between the dots of two
    // markers costs the renderer a draw of its own); each text still stands on its own marker,
    // follows it and hides with it.
    function test_overlayDrawsTheTextsAboveAllTheDots() {
        const view = createScene()
        view.scene.terrainScale = 0
        const overlay = createOverlay(view, overlappingMission()).overlay
        const numberLayer = childNamed(overlay, "geoMapMissionNumberLayer")
        const badgeLayer = childNamed(overlay, "geoMapMissionBadgeLayer")
        verify(numberLayer && badgeLayer)
        tryVerify(() => overlay._waypointMarkers().length === 2 && overlay._waypointMarkers().every((m) => m.projected)
                        && overlay._waypointMarkers().some((m) => m.grouped), 5000)
        const stacking = Array.from(overlay.children)
        const lastMarker = Math.max(...overlay._waypointMarkers().map((m) => stacking.indexOf(m.parent)))
        verify(stacking.indexOf(numberLayer) > lastMarker)
        verify(stacking.indexOf(badgeLayer) > stacking.indexOf(numberLayer))
        const textsOn = (marker) => ({
            number: Array.from(numberLayer.children).find((t) => t.text === String(marker.item.sequenceNumber)),
            badge: Array.from(badgeLayer.children).find((b) => b.active && b.item && marker.grouped
                                                              && Math.abs(b.mapToItem(view, b.width / 2, 0).x
                                                                          - marker.mapToItem(view, marker.width / 2, 0).x) < 1)
        })
        const checkOn = (marker) => {
            const texts = textsOn(marker)
            verify(texts.number, "marker " + marker.item.sequenceNumber + " has its number in the layer")
            compare(childNamed(marker, "geoMapWaypointNumber"), null)
            compare(texts.number.visible, marker.visible)
            const dot = childNamed(marker, "geoMapWaypointDot")
            const dotCentre = dot.mapToItem(view, dot.width / 2, dot.height / 2)
            const numberCentre = texts.number.mapToItem(view, texts.number.width / 2, texts.number.height / 2)
            verify(Math.abs(dotCentre.x - numberCentre.x) <= 1 && Math.abs(dotCentre.y - numberCentre.y) <= 1,
                   "number centred on its dot")
            compare(!!texts.badge, marker.grouped)
            if (texts.badge) {
                compare(texts.badge.item.text, "\u2026")
                fuzzyCompare(texts.badge.mapToItem(view, 0, texts.badge.height).y, marker.mapToItem(view, 0, marker.height).y, 1)
            }
        }
        overlay._waypointMarkers().forEach(checkOn)

        // A pan moves them with their markers; a marker hidden hides its texts.
        view.camera.center = at(150, 80, 0)
        tryVerify(() => overlay._waypointMarkers().every((m) => m.projected))
        overlay._waypointMarkers().forEach(checkOn)
        const marker = overlay._waypointMarkers().find((m) => m.grouped)
        const texts = textsOn(marker)
        marker.collapsed = true
        verify(!texts.number.visible)
        verify(!texts.badge.visible)
    }

    function test_overlayGroupsOverlappingMarkers() {
        const view = createScene()
        view.scene.terrainScale = 0
        const fixture = createOverlay(view, overlappingMission())
        const overlay = fixture.overlay
        verify(overlay._collapse)
        const made = () => overlay._waypointMarkers().map((marker) => marker.item.sequenceNumber).sort().join()
        const markerOf = (sequence) => overlay._waypointMarkers().find((marker) => marker.item.sequenceNumber === sequence)
        spy1.target = null
        spy1.signalName = "groupClicked"
        spy1.target = overlay
        spy1.clear()
        spy2.target = null
        spy2.signalName = "itemClicked"
        spy2.target = overlay
        spy2.clear()
        // Folded, only the markers standing for their groups are made; items without a visual
        // (home, complex) get none. A click on a group's marker reports the whole group.
        tryVerify(() => made() === "1,3" && markerOf(1).grouped, 5000)
        verify(!markerOf(1).collapsed && markerOf(1).visible)
        verify(!markerOf(3).grouped && !markerOf(3).collapsed)
        overlay._markerClicked(markerOf(1))
        compare(spy1.count, 1)
        compare(spy1.signalArguments[0][0], [fixture.items[1], fixture.items[2]])
        compare(spy1.signalArguments[0][1], markerOf(1))

        // The current item represents its group.
        fixture.items[2].isCurrentItem = true
        tryVerify(() => made() === "2,3" && markerOf(2).grouped)

        // Tilted (and in 3D) nothing collapses and every marker is made; a click reports the
        // whole group.
        view.camera.lookAt(center, 0, 40, 2000)
        tryVerify(() => !overlay._collapse && made() === "1,2,3" && !markerOf(1).collapsed && !markerOf(2).collapsed && !markerOf(2).grouped)
        spy1.clear()
        overlay._markerClicked(markerOf(1))
        compare(spy1.count, 1)
        compare(spy1.signalArguments[0][0], [fixture.items[1], fixture.items[2]])
        compare(spy1.signalArguments[0][1], markerOf(1))
        const third = markerOf(3)
        mouseClick(third, third.width / 2, third.height / 2)
        compare(spy2.count, 1)
        compare(spy2.signalArguments[0][0], fixture.items[3])
    }

    function test_overlayInvalidatesOnZoomNotOnPan() {
        const view = createScene()
        const fixture = createOverlay(view, overlappingMission())
        tryVerify(() => fixture.overlay._waypointMarkers().length === 3, 5000)
        spy1.target = null
        spy1.signalName = "groupsInvalidated"
        spy1.target = fixture.overlay
        spy1.clear()
        view.camera.center = at(100, 100, 0)
        wait(0)
        compare(spy1.count, 0)
        view.camera.zoomBy(2, Qt.point(200, 150))
        verify(spy1.count > 0)
    }

    function test_overlayDragsOnlyTheCurrentItem() {
        const view = createScene(30)
        const fixture = createOverlay(view, overlappingMission())
        const overlay = fixture.overlay
        tryVerify(() => overlay._waypointMarkers().length === 3, 5000)
        const marker = overlay._waypointMarkers()[2]
        verify(!marker.draggable)
        fixture.items[3].isCurrentItem = true
        verify(!marker.draggable)
        overlay.interactive = true
        verify(marker.draggable)
        tryVerify(() => marker.projected)
        spy1.target = null
        spy1.signalName = "itemDragged"
        spy1.target = overlay
        spy1.clear()
        mouseDrag(marker, marker.width / 2, marker.height / 2, 40, 20)
        verify(spy1.count > 0)
        compare(spy1.signalArguments[0][0], fixture.items[3])
        verify(spy1.signalArguments[0][1].isValid)
        compare(fixture.items[3].coordinate.altitude, 100)

        // Unpickable markers let clicks through to the map.
        overlay.pickable = false
        verify(!marker.pickable)
    }

    // A marker's sphere, drop line and shadow are instances in its map's marker parts while the map
    // shows its 3D view or turns to or from it, whether the overlay made the marker or it stands
    // on its own; the marker takes them up again as it was (colour, number, drag) after a round
    // trip.
    function test_markers3DPartsOnlyIn3D_data() {
        return [
            { tag: "in the overlay", overlay: true },
            { tag: "on its own", overlay: false },
        ]
    }

    function test_markers3DPartsOnlyIn3D(data) {
        const view = createScene()
        view.camera.mode = GeoMapCamera.Mode2D
        view.scene.terrainScale = 0
        let markers
        let items
        let overlay = null
        if (data.overlay) {
            // Tilted, so that the flat map folds no group and makes every marker.
            view.camera.lookAt(center, 0, 30, 2000)
            const fixture = createOverlay(view, overlappingMission())
            overlay = fixture.overlay
            overlay.interactive = true
            tryVerify(() => overlay._waypointMarkers().length === 3, 5000)
            markers = overlay._waypointMarkers()
            items = fixture.items.filter((item) => item.isSimpleItem)
        } else {
            items = overlappingMission().filter((props) => props.isSimpleItem !== false)
                                        .map((props) => createTemporaryObject(itemComponent, testCase, props))
            markers = items.map((item) => createTemporaryObject(markerComponent, view.overlay,
                                                                { item: item, scene: view.scene, draggable: true }))
        }
        const shadowOf = (marker) => childNamed(marker, "geoMapWaypointShadow").item
        const partsOf = (marker) => marker._parts
        const held = (marker) => !!partsOf(marker) && partsOf(marker).sphereInstances.hasMarker(marker)
        const without3DParts = () => markers.every((marker) => !held(marker) && shadowOf(marker) === null && marker.node3D === null)
        verify(without3DParts(), "the flat map holds no marker's 3D parts")

        // The 3D button turns the camera first; the terrain rises after it. Markers folded into a
        // group on the flat map take their form once they are regrouped.
        view.camera.mode = GeoMapCamera.Mode3D
        tryVerify(() => markers.every(held), 5000, "every marker's 3D form is held")
        tryVerify(() => markers.every((marker) => shadowOf(marker) !== null), 5000, "the shadows come in")
        view.scene.terrainScale = 0.5
        for (const marker of markers) {
            verify(shadowOf(marker).dropLength > 0)
            const parts = partsOf(marker)
            // The sphere at the marker, the drop line down to the terrain, the shadow on it.
            compare(parts.sphereInstances.instancePosition(marker), marker.scenePosition)
            fuzzyCompare(parts.dropLineInstances.instanceScale(marker).y * 100, shadowOf(marker).dropLength, 1e-3)
            // A little above it, by a share of its distance from the eye.
            const ground = marker.scenePosition.minus(Qt.vector3d(0, 0, shadowOf(marker).dropLength))
            const lift = parts.shadowInstances.instancePosition(marker).z - ground.z
            verify(lift > 0 && lift < 0.01 * view.camera.scenePosition.minus(ground).length(), String(lift))
        }
        fuzzyCompare(markers[0]._opacity2D, 0.5, 1e-6)
        items[2].isCurrentItem = true
        verify(Qt.colorEqual(partsOf(markers[2]).sphereInstances.instanceColor(markers[2]), "green"))

        // Back to 2D: the parts stay while the terrain flattens and go once it is flat.
        view.camera.mode = GeoMapCamera.Mode2D
        verify(held(markers[2]))
        view.scene.terrainScale = 0
        verify(without3DParts())

        view.camera.mode = GeoMapCamera.Mode3D
        view.scene.terrainScale = 1
        tryVerify(() => markers.every((marker) => shadowOf(marker) !== null), 5000, "the shadows come in again")
        const marker = markers[2]
        verify(Qt.colorEqual(partsOf(marker).sphereInstances.instanceColor(marker), "green"), "the current item's sphere is green again")
        verify(!Qt.colorEqual(partsOf(markers[0]).sphereInstances.instanceColor(markers[0]), "green"))
        verify(numberOf(marker))
        tryVerify(() => Math.abs(partsOf(marker).dropLineInstances.instanceScale(marker).y * 100 - shadowOf(marker).dropLength) < 1e-3)
        verify(marker.draggable)
        tryVerify(() => marker.projected)
        spy1.target = null
        spy1.signalName = data.overlay ? "itemDragged" : "dragged"
        spy1.target = data.overlay ? overlay : marker
        spy1.clear()
        mouseDrag(marker, marker.width / 2, marker.height / 2, 40, 20)
        verify(spy1.count > 0, "the marker is dragged in 3D")
    }

    // Pixels about a marker's point that carry a colour (the sphere; the number is white and the
    // shadow and the background dark).
    function colouredPixelsAt(image, view, marker, accepts) {
        const point = marker.mapToItem(view, marker.anchorPoint.x, marker.anchorPoint.y)
        const reach = Math.ceil(marker.smallIndicatorSize / 2)
        const coloured = accepts || ((c) => Math.max(c.r, c.g, c.b) - Math.min(c.r, c.g, c.b) > 0.15)
        let count = 0
        for (let y = Math.round(point.y) - reach; y <= Math.round(point.y) + reach; ++y) {
            for (let x = Math.round(point.x) - reach; x <= Math.round(point.x) + reach; ++x) {
                if (coloured(image.pixel(x, y))) {
                    ++count
                }
            }
        }
        return count
    }

    // The 3D scene objects under a node, itself among them.
    function sceneObjectCount(node) {
        let count = 1
        for (let i = 0; i < node.children.length; ++i) {
            count += sceneObjectCount(node.children[i])
        }
        return count
    }

    // The overlay's markers draw their spheres, drop lines and shadows as three instanced models
    // whatever their number: a mission of forty waypoints adds no object to the 3D scene over one
    // of three, only instances; each sphere is drawn in its own colour, a marker that leaves the
    // 3D view takes its instances out and the others stay drawn, and they are drawn again after
    // the flat map has done without them all.
    function test_markersShareTheirMeshes() {
        const view = createScene()
        view.camera.mode = GeoMapCamera.Mode3D
        view.scene.terrainScale = 1
        const withoutOverlay = sceneObjectCount(view.scene.content3D)
        const fixture = createOverlay(view, [
            { coordinate: at(-400, 0, 100), sequenceNumber: 1 },
            { coordinate: at(0, 0, 100), sequenceNumber: 2 },
            { coordinate: at(400, 0, 100), sequenceNumber: 3, isCurrentItem: true },
        ])
        const overlay = fixture.overlay
        tryVerify(() => overlay._waypointMarkers().length === 3, 5000)
        const markers = overlay._waypointMarkers()
        const parts = markers[0]._parts
        verify(parts)
        verify(markers.every((marker) => marker._parts === parts && marker.node3D === null))
        compare(parts.sphereInstances.count, 3)
        const shortMissionObjects = sceneObjectCount(view.scene.content3D) - withoutOverlay

        const allDrawn = (drawn) => {
            const image = grabImage(view)
            return drawn.every((marker) => colouredPixelsAt(image, view, marker) > 4)
        }
        tryVerify(() => allDrawn(markers), 5000, "every sphere is drawn")
        const green = (c) => c.g > 0.1 && c.g > 1.5 * c.r && c.g > 1.5 * c.b
        verify(colouredPixelsAt(grabImage(view), view, markers[2], green) > 4, "the current item's sphere is green")

        // One marker leaves the 3D view: its instances go, the others' stay drawn.
        markers[0].shown3D = false
        verify(!parts.sphereInstances.hasMarker(markers[0]))
        compare(parts.sphereInstances.count, 2)
        const left = markers.slice(1)
        tryVerify(() => allDrawn(left), 5000, "the others' spheres are still drawn")
        markers[0].shown3D = Qt.binding(() => overlay._shown3D)
        compare(parts.sphereInstances.count, 3)

        view.camera.mode = GeoMapCamera.Mode2D
        view.scene.terrainScale = 0
        compare(parts.sphereInstances.count, 0)
        view.camera.mode = GeoMapCamera.Mode3D
        view.scene.terrainScale = 1
        tryVerify(() => allDrawn(markers), 5000, "the spheres are drawn again in 3D")

        // Forty waypoints in view: more instances, no more scene objects.
        const longMission = []
        for (let i = 0; i < 40; ++i) {
            longMission.push({ coordinate: at(-400 + 20 * i, 200, 100), sequenceNumber: i + 1 })
        }
        const withShortMission = sceneObjectCount(view.scene.content3D)
        const second = createOverlay(view, longMission)
        tryVerify(() => second.overlay._waypointMarkers().length === 40, 5000)
        const secondParts = second.overlay._waypointMarkers()[0]._parts
        tryCompare(secondParts.sphereInstances, "count", 40)
        tryCompare(secondParts.shadowInstances, "count", 40)
        compare(sceneObjectCount(view.scene.content3D) - withShortMission, shortMissionObjects)
    }

    Component {
        id: droppedOverlayComponent
        Repeater {
            property var controller
            property var view
            model: 1
            GeoMapMissionItems { missionController: controller; scene: view.scene; surfaceModel: view.surfaceModel }
        }
    }

    // A vehicle that goes away takes its plan's overlay with it: the repeater that made the
    // overlay clears its context at once and deletes it a turn later. A regrouping asked for
    // before then (a zoom in top-down 2D) comes to nothing, without an error.
    function test_overlayDroppedWithARegroupPending() {
        failOnWarning(/GeoMapMissionItems/)
        const view = createScene()
        view.scene.terrainScale = 0
        const repeater = createTemporaryObject(droppedOverlayComponent, view.overlay,
                                               { controller: makeController(overlappingMission()), view: view })
        const overlay = repeater.itemAt(0)
        // The markers standing for the two groups.
        tryVerify(() => overlay._waypointMarkers().length === 2, 5000)
        verify(overlay._collapse)
        view.camera.zoomBy(2, Qt.point(200, 150))
        repeater.model = 0
        compare(repeater.count, 0)
        wait(300)
    }

    // A downloaded mission of 2,000 waypoints arrives in batches, then its items move a batch per
    // turn of the event loop (their positions worked out anew). The overlay notices each batch
    // without reading every item of the list once per item that changed.
    function test_overlayLargeMissionIsNotWalkedPerItem() {
        const waypoints = 2000
        const batches = 10
        const perBatch = waypoints / batches
        const view = createScene()
        const controller = createTemporaryObject(controllerComponent, testCase)
        const list = geoMapPeer.countingObjectListModel(controller)
        controller.visualItems = list
        createTemporaryObject(overlayComponent, view.overlay,
                              { missionController: controller, scene: view.scene, surfaceModel: view.surfaceModel })
        const items = []
        for (let b = 0; b < batches; ++b) {
            const batch = []
            for (let i = 0; i < perBatch; ++i) {
                const n = b * perBatch + i
                // Without a visual of their own: the walk alone is measured.
                batch.push(itemComponent.createObject(null, { coordinate: at(10 * n, 0, 100), sequenceNumber: n + 1,
                                                              geoMapVisualQML: "" }))
            }
            items.push(...batch)
            list.appendBatch(batch)
            wait(0)
        }
        for (let b = 0; b < batches; ++b) {
            for (let i = 0; i < perBatch; ++i) {
                const n = b * perBatch + i
                items[n].coordinate = at(10 * n, 5, 100)
            }
            wait(0)
        }
        wait(50)
        const walks = list.reads() / waypoints
        verify(walks <= 2 * batches + 6, "the items were walked " + walks.toFixed(1) + " times over")
    }
}
