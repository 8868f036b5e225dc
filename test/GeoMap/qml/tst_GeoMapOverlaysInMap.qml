import QtQuick
import QtTest
import QtPositioning
import Aerivon.GeoMap

// The overlays inside the real map control: through its 2D/3D switch the vehicle's icon
// crossfades into the dart, the trail stays drawn and flattens, and a circle's fence wall stands
// in 3D and has no height in 2D.
Item {
    id: harness
    width: 600
    height: 400

    readonly property var center: QtPositioning.coordinate(47.0, 8.0)

    GeoMap {
        id: map
        anchors.fill: parent

        GeoMapVehicleItem {
            id: vehicleItem
            scene: map.scene
            surfaceModel: map.surfaceModel
            vehicle: vehicle
        }

        GeoMapFlightPath {
            id: trail
            scene: map.scene
            surfaceModel: map.surfaceModel
            vehicle: vehicle
        }

        GeoMapCircle {
            id: circle
            scene: map.scene
            surfaceModel: map.surfaceModel
            center: harness.center
            radiusMeters: 300
            extrudeHeightMeters: 50
        }
    }

    FakeVehicle {
        id: vehicle
        coordinate: QtPositioning.coordinate(47.0, 8.0, 0)
    }

    TestCase {
        id: testCase
        name: "GeoMapOverlaysInMap"
        when: windowShown

        function wallOf(item) {
            for (let i = 0; i < item.data.length; ++i) {
                if (item.data[i].objectName === "geoMapCircleWall") {
                    return item.data[i]
                }
            }
            return null
        }

        function initTestCase() {
            map.surfaceModel.debugHills = true
            map.surfaceModel.mapType = ""
            map.camera.lookAt(center, 0, 0, 3000)
            // The track arrives as telemetry does, point by point.
            vehicle.trajectoryPoints.pointAdded(QtPositioning.coordinate(47.0, 7.99, 0))
            vehicle.trajectoryPoints.pointAdded(QtPositioning.coordinate(47.0, 8.01, 0))
        }

        function test_modeSwitch() {
            const icon = vehicleItem.children[0]
            const wall = wallOf(circle)
            tryVerify(() => vehicleItem.node3D && trail.node3D && wall.node3D)
            tryVerify(() => wall.coordinate.isValid && trail.coordinate.isValid)
            compare(map.scene.terrainScale, 0)
            // 2D: the icon alone (half opacity: not the active vehicle), a flat wall, the trail drawn.
            // The crossfade settles on the frame after the scale reaches its end: wait for it.
            tryVerify(() => Math.abs(icon.opacity - 0.5) < 1e-4, 2000, "icon opacity " + icon.opacity)
            compare(vehicleItem.node3D.opacity, 0)
            compare(wall.node3D.scale.z, 0)
            verify(trail.node3D.visible)

            // A slow switch, so that a loaded machine still draws frames in its middle.
            map.cameraAnimationMs = 4000
            map.camera.mode = GeoMapCamera.Mode3D
            // Halfway through the animation both forms show, each in proportion.
            tryVerify(() => map.scene.terrainScale > 0.05 && map.scene.terrainScale < 0.95, 4000)
            const t = map.scene.terrainScale
            fuzzyCompare(icon.opacity, (1 - t) * 0.5, 1e-6)
            fuzzyCompare(vehicleItem.node3D.opacity, t, 1e-6)
            tryCompare(map.scene, "terrainScale", 1, 10000)
            map.cameraAnimationMs = 500
            // The forms end where the switch leaves them; the 3D nodes may skip a last step too
            // small to be seen (a millionth of their opacity or height).
            const near = (value, target) => Math.abs(value - target) < 1e-3
            tryVerify(() => icon.opacity === 0 && near(vehicleItem.node3D.opacity, 1)
                            && near(wall.node3D.scale.z, 1) && near(trail.node3D.scale.z, 1), 5000,
                      "icon " + icon.opacity + ", dart " + vehicleItem.node3D.opacity + ", wall " + wall.node3D.scale.z
                      + ", trail " + trail.node3D.scale.z)
            verify(trail.node3D.visible)

            map.camera.mode = GeoMapCamera.Mode2D
            tryCompare(map.scene, "terrainScale", 0, 10000)
            compare(wall.node3D.scale.z, 0)
            tryVerify(() => Math.abs(icon.opacity - 0.5) < 1e-4, 2000, "icon opacity " + icon.opacity)
        }
    }
}
