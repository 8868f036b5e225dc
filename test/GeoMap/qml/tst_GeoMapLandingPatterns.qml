import QtQuick
import QtTest
import QtPositioning
import MOX
import Aerivon.GeoMap

// Landing pattern visuals (fixed-wing and VTOL) over a stand-in landing item: the worked glide
// slope example and its badges, the label rotation table, the landing area against GeodSolve, the
// collision colour, the loiter ring and labels, the terrain bias and the markers' clicks; and the
// display polygon of the geofence visuals.
TestCase {
    id: testCase
    name: "GeoMapLandingPatterns"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: itemComponent; FakeLandingItem {} }
    Component { id: fwComponent; GeoMapFWLandingPatternVisual {} }
    Component { id: vtolComponent; GeoMapVTOLLandingPatternVisual {} }
    Component { id: polygonComponent; GeoMapPolygon {} }
    Component { id: mapAreaComponent; MouseArea { anchors.fill: parent } }

    SignalSpy { id: clickedSpy; signalName: "clicked" }

    function createScene(tilt, distance) {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.camera.lookAt(center.atDistanceAndAzimuth(150, 30), 0, tilt, distance || 1500)
        return view
    }

    function createVisual(component, view, itemProperties, properties) {
        const item = createTemporaryObject(itemComponent, testCase, itemProperties || {})
        const visual = createTemporaryObject(component, view.overlay,
                                             Object.assign({ item: item, scene: view.scene, surfaceModel: view.surfaceModel }, properties || {}))
        clickedSpy.target = visual
        clickedSpy.clear()
        return visual
    }

    function fillOf(shape) {
        return shape.data[0].fillColor
    }

    // Final approach 40 m, landing 0 m, slope start 300 m from touchdown.
    function test_workedExample() {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view)
        const item = visual.item
        fuzzyCompare(visual._glideSlopeAdjacent, 300, 1e-6)
        fuzzyCompare(visual._glideSlopeAngleRadians * 180 / Math.PI, 7.5946, 1e-4)
        fuzzyCompare(visual._transitionAltitudeMeters, 20 / 3, 1e-6)
        fuzzyCompare(visual._midSlopeAltitudeMeters, 70 / 3, 1e-6)

        const transition = findChild(visual, "geoMapTransitionHeightBadge")
        const midSlope = findChild(visual, "geoMapMidSlopeHeightBadge")
        const approach = findChild(visual, "geoMapApproachHeightBadge")
        compare(transition.text, "6 m")
        compare(midSlope.text, "23 m")
        compare(approach.text, "40.0 m")

        // The side badges: 15 m beside the point 50 m up the approach, 7.5 m beside the point 175 m up.
        const bearing = visual._landingAreaBearing
        fuzzyCompare(bearing, 30, 1e-6)
        const side = bearing + 90
        const onApproach50 = item.landingCoordinate.atDistanceAndAzimuth(50, bearing)
        const onApproach175 = item.landingCoordinate.atDistanceAndAzimuth(175, bearing)
        verify(transition.coordinate.distanceTo(onApproach50.atDistanceAndAzimuth(15, side)) < 0.01)
        verify(midSlope.coordinate.distanceTo(onApproach175.atDistanceAndAzimuth(7.5, side)) < 0.01)
        verify(approach.coordinate.distanceTo(item.slopeStartCoordinate) < 0.01)

        // The triangle's base stands on the near edge at the slope's height there, its apex at the
        // approach altitude.
        const slope = findChild(visual, "geoMapGlideSlopeProjector").coordinates
        compare(slope.length, 4)
        fuzzyCompare(slope[0].altitude, 20 / 3, 1e-6)
        fuzzyCompare(slope[1].altitude, 20 / 3, 1e-6)
        fuzzyCompare(slope[2].altitude, 40, 1e-6)
        verify(slope[3].distanceTo(slope[0]) < 1e-6, "the outline closes")
        tryVerify(() => findChild(visual, "geoMapGlideSlope").visible)
        verify(findChild(visual, "geoMapLandingArea").visible)
    }

    function test_slopeVariants_data() {
        return [
            // A landing above the approach: negative heights, rounded toward minus infinity.
            { tag: "climbing", approach: 0, landing: 40, transition: "-7 m", midSlope: "-24 m" },
            { tag: "level", approach: 25, landing: 25, transition: "0 m", midSlope: "0 m" },
        ]
    }

    function test_slopeVariants(data) {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view)
        visual.item.finalApproachAltitude.rawValue = data.approach
        visual.item.landingAltitude.rawValue = data.landing
        compare(findChild(visual, "geoMapTransitionHeightBadge").text, data.transition)
        compare(findChild(visual, "geoMapMidSlopeHeightBadge").text, data.midSlope)
    }

    function test_labelRotation_data() {
        return [
            { tag: "0", bearing: 0, rotation: 270 },
            { tag: "90", bearing: 90, rotation: 0 },
            { tag: "135", bearing: 135, rotation: 45 },
            { tag: "180", bearing: 180, rotation: 90 },
            { tag: "200", bearing: 200, rotation: 290 },
            { tag: "270", bearing: 270, rotation: 0 },
            { tag: "359", bearing: 359, rotation: 89 },
            { tag: "-90", bearing: -90, rotation: 0 },
        ]
    }

    function test_labelRotation(data) {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view)
        fuzzyCompare(visual._adjustedBearing(data.bearing), data.rotation, 1e-9)
    }

    // The labels follow the approach as drawn: turning the camera turns them, the ground stays.
    function test_labelsFollowTheCamera() {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view)
        const areaLabel = findChild(visual, "geoMapLandingAreaLabel")
        const slopeLabel = findChild(visual, "geoMapGlideSlopeLabel")
        tryVerify(() => slopeLabel.projected)
        fuzzyCompare(visual._screenBearing, 30, 0.5)
        fuzzyCompare(areaLabel.children[0].rotation, 300, 0.5)
        compare(slopeLabel.anchorPoint.x, 0)
        const corners = findChild(visual, "geoMapLandingAreaProjector").coordinates
        // Half a turn puts the slope start left of the touchdown point: the label hangs from its right end.
        view.camera.heading = 180
        tryVerify(() => Math.abs(visual._screenBearing - 210) < 0.5, 2000, "the camera's heading turns the approach on screen")
        fuzzyCompare(areaLabel.children[0].rotation, 300, 0.5)
        fuzzyCompare(slopeLabel.anchorPoint.x, slopeLabel.width, 1e-9)
        view.camera.heading = 90
        tryVerify(() => Math.abs(visual._screenBearing - 120) < 0.5, 2000)
        fuzzyCompare(areaLabel.children[0].rotation, 30, 0.5)
        compare(slopeLabel.anchorPoint.x, 0)
        compare(findChild(visual, "geoMapLandingAreaProjector").coordinates, corners)
    }

    function test_landingAreaAgreesWithGeodSolve() {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view)
        const ring = findChild(visual, "geoMapLandingAreaProjector").coordinates
        compare(ring.length, 5)
        const b = visual._landingAreaBearing
        const a = Math.atan(7.5 / 50) * 180 / Math.PI
        const expected = geoMapPeer.geodesicDirect(visual.item.landingCoordinate, [b - a, b + a, b + 180 - a, b - 180 + a],
                                                   Math.hypot(7.5, 50))
        compare(expected.length, 4, "GeodSolve answers every corner")
        for (let i = 0; i < 4; ++i) {
            const error = ring[i].distanceTo(expected[i])
            verify(error < 0.01, "corner " + (i + 1) + " is " + error + " m from GeodSolve's")
        }
        verify(ring[4].distanceTo(ring[0]) < 1e-6)
        // 15 m wide and 100 m long.
        fuzzyCompare(ring[0].distanceTo(ring[1]), 15, 0.01)
        fuzzyCompare(ring[1].distanceTo(ring[2]), 100, 0.01)
        const fill = fillOf(findChild(visual, "geoMapLandingArea"))
        verify(Qt.colorEqual(fill, Qt.rgba(0, 0.5, 0, 0.5)))
    }

    function test_terrainCollisionTurnsTheSlopeRed() {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view)
        const slope = findChild(visual, "geoMapGlideSlope")
        let fill = fillOf(slope)
        verify(Qt.colorEqual(fill, Qt.rgba(1, 165 / 255, 0, 0.5)), "orange at half alpha: " + fill)
        visual.item.terrainCollision = true
        fill = fillOf(slope)
        fuzzyCompare(fill.r, 1, 1e-3)
        fuzzyCompare(fill.g, 0, 1e-3)
        fuzzyCompare(fill.a, 0.5, 1e-2)
    }

    // Pixels of a colour drawn at half alpha over the black scene: orange (1, 0.65, 0) or red.
    function halfAlphaPixels(view, green) {
        const image = grabImage(view)
        let count = 0
        for (let y = 0; y < view.height; y += 2) {
            for (let x = 0; x < view.width; x += 2) {
                const c = image.pixel(x, y)
                if (c.r > 0.4 && c.r < 0.6 && Math.abs(c.g - green) < 0.06 && c.b < 0.06) {
                    ++count
                }
            }
        }
        return count
    }

    // In 3D the glide slope stands on screen in orange, and in red once the pattern runs into terrain.
    function test_glideSlopeOnScreen() {
        const view = createScene(55, 700)
        const visual = createVisual(fwComponent, view)
        const slope = findChild(visual, "geoMapGlideSlope")
        tryVerify(() => slope.visible)
        tryVerify(() => halfAlphaPixels(view, 0.32) > 20, 3000, "orange glide slope on screen")
        compare(halfAlphaPixels(view, 0), 0)
        visual.item.terrainCollision = true
        tryVerify(() => halfAlphaPixels(view, 0) > 20, 3000, "red glide slope on screen")
        compare(halfAlphaPixels(view, 0.32), 0)
    }

    function test_loiter() {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view)
        const item = visual.item
        item.useLoiterToAlt.rawValue = true
        const ring = findChild(visual, "geoMapLandingLoiterProjector")
        const approachMarker = findChild(visual, "geoMapLandingApproachMarker")
        const path = findChild(visual, "geoMapLandingFlightPathProjector")
        compare(ring.coordinates.length, 33)
        fuzzyCompare(ring.coordinates[0].distanceTo(item.finalApproachCoordinate), 75, 0.01)
        compare(ring.coordinates[0].altitude, 40)
        compare(approachMarker.label, "Loiter")
        verify(path.coordinates[0].distanceTo(item.slopeStartCoordinate) < 0.01, "the leg starts where it leaves the ring")
        verify(item.finalApproachCoordinate.distanceTo(item.slopeStartCoordinate) > 70)
        // The apex and the approach badge use the slope start, not the loiter centre.
        fuzzyCompare(visual._glideSlopeAdjacent, 300, 1e-6)
        tryVerify(() => findChild(visual, "geoMapLandingLoiterRing").visible)

        item.useLoiterToAlt.rawValue = false
        compare(ring.coordinates.length, 0)
        verify(!findChild(visual, "geoMapLandingLoiterRing").visible)
        compare(approachMarker.label, "Approach")
        verify(path.coordinates[0].distanceTo(item.finalApproachCoordinate) < 0.01)

        // No ring without a positive radius.
        item.useLoiterToAlt.rawValue = true
        item.loiterRadius.rawValue = 0
        compare(ring.coordinates.length, 0)
    }

    function test_markersAndBias() {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view, { homeAltitude: 100 })
        const approachMarker = findChild(visual, "geoMapLandingApproachMarker")
        const landingMarker = findChild(visual, "geoMapLandingPointMarker")
        compare(approachMarker.index, 5)
        compare(landingMarker.index, 7)
        compare(landingMarker.label, "", "the fixed-wing touchdown marker has no side label")
        compare(approachMarker.coordinate.altitude, 140)
        compare(landingMarker.coordinate.altitude, 100)
        compare(approachMarker.altitudeMode, GeoMapItem.Absolute)
        visual.homeTerrainBias = 12
        compare(approachMarker.coordinate.altitude, 152)
        compare(landingMarker.coordinate.altitude, 112)
        const path = findChild(visual, "geoMapLandingFlightPathProjector").coordinates
        compare(path[0].altitude, 152)
        compare(path[1].altitude, 112)
        verify(path[1].distanceTo(visual.item.landingCoordinate) < 1e-6, "the bias does not move the drawing sideways")

        visual.item.isCurrentItem = true
        verify(approachMarker.checked && landingMarker.checked)
    }

    function test_hiddenUntilTheLandingPointIsSet() {
        const view = createScene(0)
        const visual = createVisual(fwComponent, view, { landingCoordSet: false })
        for (const name of ["geoMapLandingApproachMarker", "geoMapLandingPointMarker", "geoMapLandingFlightPath", "geoMapLandingArea",
                            "geoMapGlideSlope", "geoMapLandingAreaLabel", "geoMapGlideSlopeLabel", "geoMapTransitionHeightBadge",
                            "geoMapMidSlopeHeightBadge", "geoMapApproachHeightBadge"]) {
            verify(!findChild(visual, name).visible, name + " hidden")
        }
        compare(findChild(visual, "geoMapLandingAreaProjector").coordinates.length, 0, "no projection work while hidden")
    }

    function test_vtolMarkersClick_data() {
        return [
            { tag: "approach marker", marker: "geoMapLandingApproachMarker" },
            { tag: "landing marker", marker: "geoMapLandingPointMarker" },
        ]
    }

    function test_vtolMarkersClick(data) {
        const view = createScene(0)
        const mapArea = createTemporaryObject(mapAreaComponent, view.overlay)
        const visual = createVisual(vtolComponent, view)
        compare(findChild(visual, "geoMapLandingPointMarker").label, "Land")
        compare(findChild(visual, "geoMapLandingArea"), null, "a VTOL landing has no landing area")
        compare(findChild(visual, "geoMapGlideSlope"), null)
        const marker = findChild(visual, data.marker)
        tryVerify(() => marker.projected)
        mouseClick(marker, marker.width / 2, marker.height / 2)
        compare(clickedSpy.count, 1)
        verify(!mapArea.pressed)

        visual.pickable = false
        mousePress(marker, marker.width / 2, marker.height / 2)
        verify(mapArea.pressed, "an unpickable pattern leaves the press to the map")
        mouseRelease(marker, marker.width / 2, marker.height / 2)
        compare(clickedSpy.count, 1)
    }

    // Feet for vertical distances: the slope badges turn into whole feet at once, the approach
    // badge shows the fact's own display value.
    function test_verticalUnitsChange() {
        const units = Aerivon.settingsManager.unitsSettings.verticalDistanceUnits
        const view = createScene(0)
        const visual = createVisual(fwComponent, view)
        compare(findChild(visual, "geoMapTransitionHeightBadge").text, "6 m")
        units.rawValue = 0 // feet
        try {
            compare(findChild(visual, "geoMapTransitionHeightBadge").text, "21 ft")
            compare(findChild(visual, "geoMapMidSlopeHeightBadge").text, "76 ft")
        } finally {
            units.rawValue = 1 // metres
        }
        compare(findChild(visual, "geoMapMidSlopeHeightBadge").text, "23 m")
    }

    // Unknown altitudes and a slope start on the touchdown point: drawn as far as possible, no
    // QML error, no NaN or infinite heights in the badges.
    function test_badInput_data() {
        return [
            { tag: "NaN altitudes", approach: NaN, landing: NaN, distance: 300 },
            { tag: "slope start on the touchdown point", approach: 40, landing: 0, distance: 0 },
        ]
    }

    function test_badInput(data) {
        failOnWarning(/.*/)
        const view = createScene(45)
        const visual = createVisual(fwComponent, view, { landingDistance: data.distance })
        visual.item.finalApproachAltitude.rawValue = data.approach
        visual.item.landingAltitude.rawValue = data.landing
        wait(20)
        for (const name of ["geoMapTransitionHeightBadge", "geoMapMidSlopeHeightBadge", "geoMapApproachHeightBadge"]) {
            const text = findChild(visual, name).text
            verify(!/NaN|Infinity/.test(text), name + ": " + text)
            if (isNaN(data.approach)) {
                compare(text, "", "an unknown height shows no badge")
            }
        }
        if (data.distance === 0) {
            compare(findChild(visual, "geoMapTransitionHeightBadge").text, "0 m")
        }
        verify(findChild(visual, "geoMapLandingPointMarker").visible)
    }

    // The visuals over real landing items of a plan: the members they read exist and drive them.
    function realPattern(vtol) {
        const item = geoMapPeer.landingPattern(vtol)
        item.landingCoordinate = center
        item.landingHeading.rawValue = 210
        item.landingDistance.rawValue = 300
        item.finalApproachAltitude.rawValue = 40
        item.landingAltitude.rawValue = 0
        item.useLoiterToAlt.rawValue = false
        return item
    }

    function test_realFixedWingPattern() {
        failOnWarning(/.*/)
        const view = createScene(0)
        const item = realPattern(false)
        compare(item.geoMapVisualQML, "GeoMapFWLandingPatternVisual.qml")
        verify(item.landingCoordSet)
        const visual = createTemporaryObject(fwComponent, view.overlay, { item: item, scene: view.scene, surfaceModel: view.surfaceModel })
        fuzzyCompare(visual._landingAreaBearing, 30, 1e-3)
        fuzzyCompare(visual._glideSlopeAngleRadians * 180 / Math.PI, 7.5946, 1e-3)
        compare(findChild(visual, "geoMapTransitionHeightBadge").text, "6 m")
        compare(findChild(visual, "geoMapMidSlopeHeightBadge").text, "23 m")
        compare(findChild(visual, "geoMapApproachHeightBadge").text, "40.0 m")
        const approachMarker = findChild(visual, "geoMapLandingApproachMarker")
        const landingMarker = findChild(visual, "geoMapLandingPointMarker")
        compare(approachMarker.index, item.sequenceNumber)
        compare(landingMarker.index, item.lastSequenceNumber)
        verify(landingMarker.index >= approachMarker.index + 2)
        compare(approachMarker.label, "Approach")
        verify(approachMarker.coordinate.distanceTo(item.finalApproachCoordinate) < 0.01)
        if (!isNaN(item.amslEntryAlt)) {
            compare(approachMarker.coordinate.altitude, item.amslEntryAlt)
        }
        tryVerify(() => findChild(visual, "geoMapLandingArea").visible)

        item.useLoiterToAlt.rawValue = true
        compare(approachMarker.label, "Loiter")
        compare(findChild(visual, "geoMapLandingLoiterProjector").coordinates.length, 33)
        verify(item.finalApproachCoordinate.distanceTo(item.slopeStartCoordinate) > 1)
        verify(findChild(visual, "geoMapLandingFlightPathProjector").coordinates[0].distanceTo(item.slopeStartCoordinate) < 0.01)
    }

    function test_realVtolPatternClicks() {
        failOnWarning(/.*/)
        const view = createScene(0)
        const item = realPattern(true)
        compare(item.geoMapVisualQML, "GeoMapVTOLLandingPatternVisual.qml")
        const visual = createTemporaryObject(vtolComponent, view.overlay, { item: item, scene: view.scene, surfaceModel: view.surfaceModel })
        clickedSpy.target = visual
        clickedSpy.clear()
        compare(findChild(visual, "geoMapLandingPointMarker").label, "Land")
        for (const name of ["geoMapLandingApproachMarker", "geoMapLandingPointMarker"]) {
            const marker = findChild(visual, name)
            tryVerify(() => marker.projected && marker.visible)
            mouseClick(marker, marker.width / 2, marker.height / 2)
        }
        compare(clickedSpy.count, 2)
    }

    function triangle() {
        return [center, center.atDistanceAndAzimuth(200, 60), center.atDistanceAndAzimuth(200, 120)]
    }

    function test_polygon_data() {
        return [
            { tag: "triangle", vertices: 3, visible: true, points: 4 },
            { tag: "hidden triangle", vertices: 3, visible: false, points: 0 },
            { tag: "two vertices", vertices: 2, visible: true, points: 0 },
            { tag: "none", vertices: 0, visible: true, points: 0 },
        ]
    }

    function test_polygon(data) {
        const view = createScene(0)
        const polygon = createTemporaryObject(polygonComponent, view.overlay, {
            scene: view.scene, surfaceModel: view.surfaceModel, coordinates: triangle().slice(0, data.vertices),
            visible: data.visible, extrudeHeightMeters: 121.92, fillColor: Qt.rgba(1, 0, 0, 0.2)
        })
        const projector = findChild(polygon, "geoMapPolygonProjector")
        compare(projector.coordinates.length, data.points)
        const wall = findChild(polygon, "geoMapPolygonWall")
        compare(wall.coordinates.length, data.points > 0 ? 3 : 0, "the wall takes the open ring")
        if (data.points > 0) {
            verify(projector.coordinates[3].distanceTo(projector.coordinates[0]) < 1e-9)
            tryVerify(() => findChild(polygon, "geoMapPolygonOutline").visible)
            compare(projector.screenPoints.length, 4)
            verify(wall.visible)
        } else {
            verify(!findChild(polygon, "geoMapPolygonOutline").visible)
        }
    }

    function test_polygonWithAVertexBehindTheEye() {
        const view = createScene(80, 600)
        const far = center.atDistanceAndAzimuth(200000, 200)
        const polygon = createTemporaryObject(polygonComponent, view.overlay, {
            scene: view.scene, coordinates: [center, center.atDistanceAndAzimuth(100, 90), far]
        })
        const outline = findChild(polygon, "geoMapPolygonOutline")
        wait(50)
        verify(!outline.visible, "a polygon that does not project whole is not drawn")
        view.camera.lookAt(center, 0, 0, 500000)
        tryVerify(() => outline.visible)
    }

    function test_polygonDefaults() {
        const view = createScene(0)
        const polygon = createTemporaryObject(polygonComponent, view.overlay, { scene: view.scene, coordinates: triangle() })
        compare(polygon.strokeWidth, 3)
        compare(polygon.altitudeMode, GeoMapItem.ClampToGround)
        fuzzyCompare(polygon.extrudeColor.a, 0.25, 1e-2)
        verify(!findChild(polygon, "geoMapPolygonWall").visible, "no wall without a height")
    }
}
