import QtQuick
import QtQuick3D
import Aerivon.GeoMap

// A 3D view drawn into its texture, its texture put in the window's pixel order: a plane over the
// view's top half in one colour, the clear colour below it, seen by an orthographic camera (one
// scene unit a pixel).
Item {
    id: root
    width: 200
    height: 150

    property alias order: textureOrder
    property alias trace: frameTrace
    // Whole channels: the material's colour goes through no conversion that could move them.
    property color planeColor: Qt.rgba(0, 0, 1, 1)
    property color clearColor: Qt.rgba(220 / 255, 40 / 255, 20 / 255, 1)

    View3D {
        id: viewport
        anchors.fill: parent
        renderMode: View3D.Offscreen
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: root.clearColor
            antialiasingMode: SceneEnvironment.NoAA
            tonemapMode: SceneEnvironment.TonemapModeNone
        }
        camera: eye

        OrthographicCamera {
            id: eye
            z: 600
        }

        Model {
            source: "#Rectangle"
            y: root.height / 4
            scale: Qt.vector3d(root.width / 100, root.height / 200, 1)
            materials: DefaultMaterial {
                lighting: DefaultMaterial.NoLighting
                diffuseColor: root.planeColor
            }
        }
    }

    GeoMapSceneTextureOrder {
        id: textureOrder
        view: viewport
    }

    GeoMapFrameTrace {
        id: frameTrace
        view: viewport
    }
}
