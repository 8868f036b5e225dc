import QtQuick
import QtQuick3D

// The 3D view's lights and its orbit camera rig. The rig is nested nodes: the orbit node at the
// centre turns with the heading about the up axis (z), the tilt node swings the camera down from
// straight above, the distance node moves it out, and the camera looks back at the centre.
Node {
    id: root

    property alias cameraOne: cameraOne
    property alias orbitCenter: orbitNode.position
    property real cameraHeading: 0
    property real cameraTilt: 0
    property real cameraZoom: 1500
    property real lightsBrightness: 0.5
    property real viewDistance: 50000
    // The key light's shadow map draws the whole city once more each frame and every pixel of the
    // ground and the buildings samples it.
    property bool shadows: true

    // Two directional lights and never more: where uniform buffers are small the renderer keeps
    // only two and silently drops the rest.
    DirectionalLight {
        id: keyLight
        objectName: "viewer3DKeyLight"
        brightness: 0.6
        // Straight down the scene's z axis.
        eulerRotation.x: 0
        // A floor of light for every face, so that walls turned away from both lights are dim
        // rather than black.
        ambientColor: Qt.rgba(0.5, 0.5, 0.5, 1.0)
        castsShadow: root.shadows
        shadowMapQuality: Light.ShadowMapQualityHigh
        shadowBias: 5
        shadowFactor: 50
        shadowMapFar: root.viewDistance
    }

    // Slanted up and sideways so that walls and undersides are lit too.
    DirectionalLight {
        id: fillLight
        objectName: "viewer3DFillLight"
        brightness: root.lightsBrightness
        eulerRotation.x: 225
        eulerRotation.y: 45
        castsShadow: false
    }

    Node {
        id: orbitNode
        eulerRotation.z: root.cameraHeading

        Node {
            id: tiltNode
            eulerRotation.x: 90 + root.cameraTilt

            Node {
                id: distanceNode
                position: Qt.vector3d(0, root.cameraZoom, 0)

                PerspectiveCamera {
                    id: cameraOne
                    objectName: "viewer3DCamera"
                    eulerRotation.x: -90
                    clipNear: 25
                    // The far plane stays well beyond the orbit centre, so that the ground under
                    // it is still drawn with the camera zoomed out as far as it goes.
                    clipFar: Math.max(root.viewDistance, root.cameraZoom * 4)
                    frustumCullingEnabled: true
                }
            }
        }
    }
}
