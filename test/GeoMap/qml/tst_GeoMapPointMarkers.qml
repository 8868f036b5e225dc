import QtQuick
import QtTest
import QtPositioning
import MOX
import Aerivon.GeoMap

// Point markers: where rally points stand by firmware and altitude frame (following terrain that
// arrives late), the pin's teardrop geometry and tip, and ADS-B traffic (biased drawing height,
// reported altitude in the label, alert icon, ground clamping without altitude, units changes).
TestCase {
    id: testCase
    name: "GeoMapPointMarkers"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)

    Component { id: sceneComponent; GeoMapTestScene {} }
    Component { id: rallyComponent; GeoMapRallyPoint {} }
    Component { id: pinComponent; GeoMapPin {} }
    Component { id: adsbComponent; GeoMapADSBVehicleItem {} }
    Component {
        id: vehicleComponent
        QtObject { property bool px4Firmware: false }
    }
    Component {
        id: rallyPointComponent
        QtObject {
            property var coordinate
            property int altitudeFrame: Aerivon.AltitudeFrameRelative
        }
    }

    function createScene(terrainScale) {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.scene.terrainScale = terrainScale
        view.camera.lookAt(center, 0, terrainScale > 0 ? 55 : 0, 1500)
        return view
    }

    function withTerrain(view) {
        view.surfaceModel.scene = view.scene
        tryVerify(() => view.surfaceModel.terrainHeightAt(center) > 0, 10000, "terrain arrives")
    }

    // Rally points: how each firmware and frame places the marker (home 100 m unless stated).
    function test_rallyPointHeight_data() {
        return [
            { tag: "PX4, 250 m: on the ground", px4: true, frame: Aerivon.AltitudeFrameRelative, altitude: 250, bias: 3,
              ground: true, expected: 250 },
            { tag: "ArduPilot, 50 m relative, bias 3", px4: false, frame: Aerivon.AltitudeFrameRelative, altitude: 50, bias: 3,
              ground: false, expected: 153 },
            { tag: "no vehicle floats", vehicle: false, frame: Aerivon.AltitudeFrameRelative, altitude: 50, bias: 0,
              ground: false, expected: 150 },
            { tag: "absolute 120 m, bias -2", px4: false, frame: Aerivon.AltitudeFrameAbsolute, altitude: 120, bias: -2,
              ground: false, expected: 118 },
            { tag: "relative without home", px4: false, frame: Aerivon.AltitudeFrameRelative, altitude: 50, bias: 0, home: NaN,
              ground: false, expected: NaN },
        ]
    }

    function test_rallyPointHeight(data) {
        const view = createScene(1)
        const vehicle = data.vehicle === false ? null : createTemporaryObject(vehicleComponent, testCase, { px4Firmware: data.px4 })
        const point = createTemporaryObject(rallyPointComponent, testCase, {
            coordinate: QtPositioning.coordinate(center.latitude, center.longitude, data.altitude), altitudeFrame: data.frame })
        const marker = createTemporaryObject(rallyComponent, view.overlay, {
            scene: view.scene, surfaceModel: view.surfaceModel, vehicle: vehicle, rallyPoint: point,
            homeAltitude: data.home === undefined ? 100 : data.home, homeTerrainBias: data.bias })
        compare(marker.label, "R")
        compare(marker.groundMarker, data.ground)
        compare(marker.altitudeMode, data.ground ? GeoMapItem.ClampToGround : GeoMapItem.Absolute)
        verify(marker.coordinate.isValid)
        if (isNaN(data.expected)) {
            verify(isNaN(marker.coordinate.altitude))
        } else {
            fuzzyCompare(marker.coordinate.altitude, data.expected, 1e-9)
        }
        if (data.ground) {
            // A disc on the terrain in 3D, never a sphere.
            compare(marker.delegate3D, null)
            tryVerify(() => marker.node3D === null)
        } else {
            verify(marker.delegate3D !== null)
        }
    }

    function test_terrainFrameRallyPointFollowsArrivingTerrain() {
        const view = createScene(1)
        const point = createTemporaryObject(rallyPointComponent, testCase, {
            coordinate: QtPositioning.coordinate(center.latitude, center.longitude, 30), altitudeFrame: Aerivon.AltitudeFrameTerrain })
        const marker = createTemporaryObject(rallyComponent, view.overlay, {
            scene: view.scene, surfaceModel: view.surfaceModel, rallyPoint: point, homeAltitude: 100, homeTerrainBias: 7 })
        compare(marker.coordinate.altitude, 30, "no terrain yet: above altitude 0, no bias")
        verify(marker.dragHeightAt !== null)
        withTerrain(view)
        const ground = view.surfaceModel.terrainHeightAt(center)
        tryVerify(() => Math.abs(marker.coordinate.altitude - (view.surfaceModel.terrainHeightAt(center) + 30)) < 1e-6, 5000)
        verify(marker.coordinate.altitude > 30)
        fuzzyCompare(marker.dragHeightAt(center), view.surfaceModel.terrainHeightAt(center) + 30, 1e-6)
    }

    function test_pinGeometry() {
        const view = createScene(0)
        const pin = createTemporaryObject(pinComponent, view.overlay, { scene: view.scene, coordinate: center })
        fuzzyCompare(pin.height, 1.4 * pin.width, 1e-9)
        fuzzyCompare(pin._tangentAngle, Math.acos(5 / 9), 1e-9)
        fuzzyCompare(pin._tangentDX / pin.width, 0.5 * Math.sqrt(1 - 25 / 81), 1e-9)
        fuzzyCompare(pin._tangentY / pin.width, 7 / 9, 1e-9)
        // No tangent from a tip inside the head: clamped, not NaN.
        pin.height = pin.width
        compare(pin._tangentAngle, 0)
        verify(isFinite(pin._tangentDX) && isFinite(pin._tangentY))
    }

    function test_pinTipOnItsPosition_data() {
        return [
            { tag: "top-down", heading: 0, tilt: 0 },
            { tag: "turned and tilted", heading: 120, tilt: 50 },
        ]
    }

    function test_pinTipOnItsPosition(data) {
        const view = createScene(0)
        view.camera.lookAt(center, data.heading, data.tilt, 1500)
        const pin = createTemporaryObject(pinComponent, view.overlay, { scene: view.scene, coordinate: center })
        tryVerify(() => pin.projected)
        const expected = view.scene.screenPositionFor(center)
        const tip = pin.mapToItem(view.overlay, pin.width / 2, pin.height)
        fuzzyCompare(tip.x, expected.x, 0.5)
        fuzzyCompare(tip.y, expected.y, 0.5)
    }

    function test_pinLabelOrDot() {
        const view = createScene(0)
        const pin = createTemporaryObject(pinComponent, view.overlay, { scene: view.scene, coordinate: center })
        const dot = findChild(pin, "geoMapPinDot")
        verify(dot.visible)
        pin.label = "L"
        verify(!dot.visible)
    }

    function createTraffic(view, properties) {
        return createTemporaryObject(adsbComponent, view.overlay, Object.assign({
            scene: view.scene, surfaceModel: view.surfaceModel, coordinate: center, callsign: "DRV123", size: 30 }, properties))
    }

    function test_trafficDrawnBiasedLabelledAsReported() {
        const view = createScene(1)
        const traffic = createTraffic(view, { altitude: 1000, homeTerrainBias: -20 })
        const icon = findChild(traffic, "geoMapADSBIcon")
        compare(icon.altitudeMode, GeoMapItem.Absolute)
        compare(icon.coordinate.altitude, 980)
        const label = findChild(traffic, "adsbAltitudeLabel")
        verify(label.visible)
        compare(label.text, Aerivon.unitsConversion.metersToAppSettingsVerticalDistanceUnitsString(1000, 0) + "\nDRV123")
        verify(label.text.indexOf("1000") === 0 || Aerivon.unitsConversion.appSettingsVerticalDistanceUnitsString !== "m")
        verify(findChild(traffic, "geoMapADSBShadow").visible, "a shadow under it in 3D")
    }

    function test_trafficWithoutAltitudeOnTheGround() {
        const view = createScene(1)
        const traffic = createTraffic(view, { altitude: NaN, homeTerrainBias: -20 })
        const icon = findChild(traffic, "geoMapADSBIcon")
        compare(icon.altitudeMode, GeoMapItem.ClampToGround)
        verify(!findChild(traffic, "adsbAltitudeLabel").visible)
        verify(!findChild(traffic, "geoMapADSBShadow").visible)
    }

    function test_trafficIconAndHeading() {
        const view = createScene(0)
        const traffic = createTraffic(view, { altitude: 500, heading: NaN })
        const image = findChild(traffic, "geoMapADSBIconImage")
        compare(image.rotation, 0, "no heading points north")
        verify(String(image.source).endsWith("/qmlimages/AwarenessAircraft.svg"))
        tryCompare(image, "status", Image.Ready)
        traffic.alert = true
        verify(String(image.source).endsWith("/qmlimages/AlertAircraft.svg"), "the alert icon at once")
        tryCompare(image, "status", Image.Ready)
        traffic.heading = 30
        view.camera.lookAt(center, 45, 0, 1500)
        compare(image.rotation, 75)
        verify(!findChild(traffic, "geoMapADSBShadow").visible, "no shadow in 2D")
        traffic.coordinate = QtPositioning.coordinate()
        verify(!findChild(traffic, "geoMapADSBIcon").visible)
    }

    // Garbage from a feed: the marker shows what it can without a QML error.
    function test_absurdTraffic_data() {
        return [
            { tag: "huge altitude", altitude: 1e12, heading: 45 },
            { tag: "negative altitude", altitude: -5000, heading: 45 },
            { tag: "huge heading", altitude: 1000, heading: 1e9 },
            { tag: "infinite heading", altitude: 1000, heading: Infinity },
            { tag: "infinite altitude", altitude: Infinity, heading: 0 },
        ]
    }

    function test_absurdTraffic(data) {
        failOnWarning(/.*/)
        const view = createScene(1)
        const traffic = createTraffic(view, { altitude: data.altitude, heading: data.heading })
        wait(50)
        verify(findChild(traffic, "adsbAltitudeLabel").visible)
    }

    function test_trafficLabelFollowsUnits() {
        const view = createScene(0)
        const traffic = createTraffic(view, { altitude: 1000 })
        const label = findChild(traffic, "adsbAltitudeLabel")
        const fact = Aerivon.settingsManager.unitsSettings.verticalDistanceUnits
        const original = fact.rawValue
        const other = fact.enumValues.find(value => value !== original)
        verify(other !== undefined)
        const before = label.text
        fact.rawValue = other
        verify(label.text !== before, "relabelled at once")
        compare(label.text, Aerivon.unitsConversion.metersToAppSettingsVerticalDistanceUnitsString(1000, 0) + "\nDRV123")
        fact.rawValue = original
        compare(label.text, before)
    }
}
