import QtQuick
import QtQuick3D

// A simple model of the vehicle for the calibration view, built from primitive shapes by kind:
// the top blue, the underside grey, the nose orange, dark parts grey-black, spinning discs
// translucent. The nose points along -z and the right wing along +x; halfSize is half the
// bounding box along x, y and z.
Node {
    id: model

    property string kind: ""
    readonly property vector3d halfSize: kind === "multiRotor" ? Qt.vector3d(112, 16, 112)
                                       : kind === "fixedWing" ? Qt.vector3d(110, 17, 105)
                                       : kind === "vtol" ? Qt.vector3d(110, 20, 105)
                                       : kind === "rover" ? Qt.vector3d(66, 20, 84)
                                       : Qt.vector3d(60, 6, 40)

    readonly property color topColor: "#3b82f6"
    readonly property color undersideColor: "#8a8f98"
    readonly property color noseColor: "#f59e0b"
    readonly property color darkColor: "#374151"

    component Part: Model {
        property color tint: "white"
        property real alpha: 1
        materials: PrincipledMaterial {
            baseColor: tint
            opacity: alpha
            roughness: 0.6
            alphaMode: alpha < 1 ? PrincipledMaterial.Blend : PrincipledMaterial.Opaque
        }
    }
    // The built-in cube and cylinder are 100 units across, the sphere 100 in diameter.

    // Multirotor: square body, arms, motors with discs.
    Node {
        visible: model.kind === "multiRotor"
        Part { source: "#Cube"; scale: Qt.vector3d(0.6, 0.12, 0.6); tint: model.topColor; y: 4 }
        Part { source: "#Cube"; scale: Qt.vector3d(0.58, 0.08, 0.58); tint: model.undersideColor; y: -6 }
        Part { source: "#Cube"; scale: Qt.vector3d(0.2, 0.1, 0.12); tint: model.noseColor; z: -34 }
        Part { source: "#Cube"; scale: Qt.vector3d(1.9, 0.06, 0.08); tint: model.darkColor; eulerRotation.y: 45 }
        Part { source: "#Cube"; scale: Qt.vector3d(1.9, 0.06, 0.08); tint: model.darkColor; eulerRotation.y: -45 }
        Repeater3D {
            model: [Qt.vector2d(67, 67), Qt.vector2d(-67, 67), Qt.vector2d(67, -67), Qt.vector2d(-67, -67)]
            Node {
                required property var modelData
                x: modelData.x
                z: modelData.y
                Part { source: "#Cylinder"; scale: Qt.vector3d(0.14, 0.16, 0.14); tint: model.darkColor; y: 4 }
                Part { source: "#Cylinder"; scale: Qt.vector3d(0.9, 0.01, 0.9); tint: "#dbeafe"; alpha: 0.45; y: 13 }
            }
        }
    }

    // Fixed wing and VTOL: fuselage, nose, wing, tailplane, fin; VTOL adds booms and lift discs.
    Node {
        visible: model.kind === "fixedWing" || model.kind === "vtol"
        Part { source: "#Cylinder"; scale: Qt.vector3d(0.18, 1.9, 0.18); eulerRotation.x: 90; tint: model.topColor }
        Part { source: "#Sphere"; scale: Qt.vector3d(0.18, 0.18, 0.18); z: -100; tint: model.noseColor }
        Part { source: "#Cube"; scale: Qt.vector3d(2.2, 0.04, 0.36); z: -10; y: 6; tint: model.topColor }
        Part { source: "#Cube"; scale: Qt.vector3d(2.15, 0.03, 0.34); z: -10; y: 3; tint: model.undersideColor }
        Part { source: "#Cube"; scale: Qt.vector3d(0.8, 0.03, 0.2); z: 88; y: 4; tint: model.topColor }
        Part { source: "#Cube"; scale: Qt.vector3d(0.03, 0.3, 0.2); z: 90; y: 18; tint: model.darkColor }
        Node {
            visible: model.kind === "vtol"
            Repeater3D {
                model: [50, -50]
                Node {
                    required property var modelData
                    x: modelData
                    Part { source: "#Cube"; scale: Qt.vector3d(0.05, 0.05, 1.6); y: 2; tint: model.darkColor }
                    Part { source: "#Cylinder"; scale: Qt.vector3d(0.5, 0.01, 0.5); z: -70; y: 10; tint: "#dbeafe"; alpha: 0.45 }
                    Part { source: "#Cylinder"; scale: Qt.vector3d(0.5, 0.01, 0.5); z: 70; y: 10; tint: "#dbeafe"; alpha: 0.45 }
                }
            }
        }
    }

    // Rover: body, front bumper, four wheels.
    Node {
        visible: model.kind === "rover"
        Part { source: "#Cube"; scale: Qt.vector3d(1.0, 0.2, 1.6); y: 6; tint: model.topColor }
        Part { source: "#Cube"; scale: Qt.vector3d(0.98, 0.08, 1.58); y: -6; tint: model.undersideColor }
        Part { source: "#Cube"; scale: Qt.vector3d(1.0, 0.12, 0.06); z: -82; tint: model.noseColor }
        Repeater3D {
            model: [Qt.vector2d(58, 50), Qt.vector2d(-58, 50), Qt.vector2d(58, -50), Qt.vector2d(-58, -50)]
            Part {
                required property var modelData
                source: "#Cylinder"
                x: modelData.x
                z: modelData.y
                y: -4
                eulerRotation.z: 90
                scale: Qt.vector3d(0.32, 0.16, 0.32)
                tint: model.darkColor
            }
        }
    }

    // Anything else: a flat board with an orange front edge and a small dark block.
    Node {
        visible: model.kind !== "multiRotor" && model.kind !== "fixedWing" && model.kind !== "vtol" && model.kind !== "rover"
        Part { source: "#Cube"; scale: Qt.vector3d(1.2, 0.06, 0.8); y: 1; tint: model.topColor }
        Part { source: "#Cube"; scale: Qt.vector3d(1.18, 0.05, 0.78); y: -2; tint: model.undersideColor }
        Part { source: "#Cube"; scale: Qt.vector3d(1.2, 0.06, 0.05); z: -38; y: 1; tint: model.noseColor }
        Part { source: "#Cube"; scale: Qt.vector3d(0.3, 0.05, 0.2); y: 5; tint: model.darkColor }
    }
}
