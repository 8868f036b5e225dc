import QtQuick
import QtQuick3D

import "PX4SensorsPose.js" as Pose

// The vehicle in 3D: during a calibration it tips onto the side to use and rests on the ground,
// turning about the vertical while a compass side is rotated; live it follows the vehicle's
// roll, pitch and heading above a ground disc with a north marker.
View3D {
    id: view

    property string side: "level"
    property bool rotating: false
    property string vehicleKind: ""
    property bool live: false
    property real roll: 0
    property real pitch: 0
    property real heading: 0

    property var _pose: Pose.sidePose(side)
    property var _tipFrom: _pose
    property var _tipTo: _pose
    property real _tipProgress: 1
    property real _spin: 0

    readonly property vector3d _half: vehicleModel.halfSize
    readonly property real _groundDistance: live ? Math.sqrt(_half.x * _half.x + _half.y * _half.y + _half.z * _half.z) + 4
                                                 : Math.max(_half.x, _half.y, _half.z)
    readonly property var _shownPose: live ? Pose.attitudePose(roll, pitch, heading) : _pose

    on_TipProgressChanged: _pose = Pose.slerp(_tipFrom, _tipTo, _tipProgress)
    onSideChanged: {
        tip.stop()
        _tipFrom = _pose
        _tipTo = Pose.tipTarget(_pose, side)
        _tipProgress = 0
        tip.start()
    }

    NumberAnimation { id: tip; target: view; property: "_tipProgress"; from: 0; to: 1; duration: 900; easing.type: Easing.InOutCubic }
    NumberAnimation {
        target: view
        property: "_spin"
        from: 0
        to: 360
        duration: 4000
        loops: Animation.Infinite
        running: view.rotating && !tip.running && !view.live
        onRunningChanged: if (!running) view._spin = 0
    }

    environment: SceneEnvironment {
        backgroundMode: SceneEnvironment.Transparent
        antialiasingMode: SceneEnvironment.MSAA
        antialiasingQuality: SceneEnvironment.High
    }

    PerspectiveCamera {
        position: view.live ? Qt.vector3d(0, 300, 859) : Qt.vector3d(0, 185, 560)
        eulerRotation.x: -21
        fieldOfView: 32
    }
    DirectionalLight { eulerRotation: Qt.vector3d(-45, -30, 0); brightness: 1.3 }
    DirectionalLight { eulerRotation: Qt.vector3d(30, 150, 0); brightness: 0.5 }

    Node {
        eulerRotation.y: -30
        y: view.live ? 20 : 0

        // Ground disc one unit under the ground distance.
        Model {
            source: "#Cylinder"
            y: -view._groundDistance - 1
            scale: view.live ? Qt.vector3d(3.4, 0.01, 3.4) : Qt.vector3d(2.4, 0.01, 2.4)
            materials: PrincipledMaterial { baseColor: "#9ca3af"; opacity: 0.35; alphaMode: PrincipledMaterial.Blend }
        }
        // North marker on the rim of the live disc.
        Model {
            visible: view.live
            source: "#Cone"
            z: -134
            y: -view._groundDistance
            eulerRotation.x: -90
            scale: Qt.vector3d(0.12, 0.2, 0.12)
            materials: DefaultMaterial { diffuseColor: "#dc2626"; lighting: DefaultMaterial.NoLighting }
        }

        Node {
            eulerRotation.y: view._spin
            y: view.live ? 0 : Pose.restHeight(view._pose, [view._half.x, view._half.y, view._half.z]) - view._groundDistance
            Node {
                rotation: Qt.quaternion(view._shownPose[0], view._shownPose[1], view._shownPose[2], view._shownPose[3])
                SensorsVehicleModel { id: vehicleModel; kind: view.vehicleKind }
            }
        }
    }
}
