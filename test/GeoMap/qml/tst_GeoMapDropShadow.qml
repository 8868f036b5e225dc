import QtQuick
import QtQuick3D
import QtTest
import QtPositioning
import Aerivon.GeoMap

// Drop shadows and drop lines: no drop for ground-clamped markers, NaN altitudes and the flat
// map; the ground under the marker sampled again when terrain heights arrive.
TestCase {
    id: testCase
    name: "GeoMapDropShadow"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)

    Component { id: sceneComponent; GeoMapTestScene {} }

    Component {
        id: markerComponent

        GeoMapItem {
            id: marker
            property alias shadow: shadow
            width: 20
            height: 20
            anchorPoint: Qt.point(10, 10)
            altitudeMode: GeoMapItem.Absolute
            delegate3D: Component {
                Node {
                    id: form

                    readonly property Node parts: formParts

                    GeoMapDropLine {
                        objectName: "dropLine"
                        parts: form.parts
                        dropLength: shadow.dropLength
                        lineScale: shadow.dropLineScale
                        lineColor: "green"
                    }

                    GeoMapDropLine.MarkerParts {
                        id: formParts
                    }
                }
            }

            GeoMapDropShadow {
                id: shadow
                geoItem: marker
                indicatorSize: 20
            }
        }
    }

    function createMarker(view, properties) {
        return createTemporaryObject(markerComponent, view.overlay, Object.assign({ scene: view.scene }, properties))
    }

    function createScene() {
        const view = createTemporaryObject(sceneComponent, testCase)
        view.camera.lookAt(center, 0, 45, 2000)
        return view
    }

    function test_dropLength_data() {
        return [
            { tag: "absolute, 3D", mode: GeoMapItem.Absolute, altitude: 300, terrainScale: 1, factor: 300 },
            { tag: "absolute, halfway to 2D", mode: GeoMapItem.Absolute, altitude: 300, terrainScale: 0.5, factor: 150 },
            { tag: "absolute, 2D", mode: GeoMapItem.Absolute, altitude: 300, terrainScale: 0, factor: 0 },
            { tag: "ground-clamped", mode: GeoMapItem.ClampToGround, altitude: 300, terrainScale: 1, factor: 0 },
            { tag: "NaN altitude", mode: GeoMapItem.Absolute, altitude: NaN, terrainScale: 1, factor: 0 },
            { tag: "below the ground", mode: GeoMapItem.Absolute, altitude: -40, terrainScale: 1, factor: 0 },
        ]
    }

    function test_dropLength(data) {
        const view = createScene()
        view.scene.terrainScale = data.terrainScale
        const marker = createMarker(view, {
            altitudeMode: data.mode,
            coordinate: QtPositioning.coordinate(center.latitude, center.longitude, data.altitude),
        })
        const shadow = marker.shadow
        // No terrain under the marker: the ground is at 0.
        fuzzyCompare(shadow.dropLength, data.factor * view.scene.verticalScale, 1e-6)
        compare(shadow.visible, data.factor > 0)
        fuzzyCompare(shadow.opacity, data.terrainScale, 1e-6)
        const line = marker.node3D.children[0]
        compare(line.objectName, "dropLine")
        compare(line.visible, data.factor > 0)
        if (data.factor > 0) {
            // From the marker down to the ground, an eighth of a font height across on screen.
            fuzzyCompare(line.scale.y * 100, shadow.dropLength, 1e-4)
            fuzzyCompare(line.position.z, -shadow.dropLength / 2, 1e-4)
            verify(shadow.dropLineScale > 0)
            compare(line.scale.x, shadow.dropLineScale)
        }
    }

    function test_withoutCamera() {
        const view = createScene()
        view.scene.camera = null
        const marker = createMarker(view, { coordinate: QtPositioning.coordinate(center.latitude, center.longitude, 200) })
        compare(marker.shadow.dropLineScale, 0)
        compare(marker.shadow.radiusMeters, 1)
    }

    function test_shadowCoversTheMarkerOnTheGround() {
        const view = createScene()
        const marker = createMarker(view, { coordinate: QtPositioning.coordinate(center.latitude, center.longitude, 300) })
        const shadow = marker.shadow
        // The shadow draws in viewport pixels: it undoes its marker's own offset.
        compare(shadow.x, -marker.x)
        compare(shadow.y, -marker.y)
        // Its radius covers half the marker's 20 pixels at the ground point's distance from the eye.
        const ground = marker.scenePosition.minus(Qt.vector3d(0, 0, shadow.dropLength))
        const metresPerPixel = ground.minus(view.camera.scenePosition).length() * view.camera.unitsPerPixelAtUnitDistance
                             * Math.cos(center.latitude * Math.PI / 180)
        fuzzyCompare(shadow.radiusMeters, 10 * metresPerPixel, 1e-6)
    }

    function test_groundSampledAgainWhenTerrainArrives() {
        const view = createScene()
        const spot = QtPositioning.coordinate(center.latitude, center.longitude, 500)
        const marker = createMarker(view, { coordinate: spot, surfaceModel: view.surfaceModel })
        const shadow = marker.shadow
        const vs = view.scene.verticalScale
        // Placed before any terrain exists: the ground is at 0.
        compare(shadow._groundHeight, 0)
        fuzzyCompare(shadow.dropLength, 500 * vs, 1e-6)

        const heights = createTemporaryObject(spyComponent, testCase, { target: view.surfaceModel })
        view.surfaceModel.scene = view.scene
        heights.wait(10000)
        tryVerify(() => shadow._groundHeight > 0 && shadow._groundHeight === view.surfaceModel.terrainHeightAt(spot), 10000,
                  "the ground under the marker is the drawn terrain")
        fuzzyCompare(shadow.dropLength, (500 - shadow._groundHeight) * vs, 1e-6)

        // A change of altitude alone changes the drop at once.
        marker.coordinate = QtPositioning.coordinate(center.latitude, center.longitude, 600)
        fuzzyCompare(shadow.dropLength, (600 - shadow._groundHeight) * vs, 1e-6)
    }

    Component { id: spyComponent; SignalSpy { signalName: "terrainHeightsChanged" } }
}
