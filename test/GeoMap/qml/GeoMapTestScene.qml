import QtQuick
import QtQuick3D
import Aerivon.GeoMap

// A small GeoMap scene built from the native types: camera, scene, a surface model (terrain only
// once a test gives it the scene), a 3D view whose content node takes the items' 3D nodes, and an
// overlay in viewport pixels for the screen-space items.
Item {
    id: root
    width: 400
    height: 300

    property alias camera: geoCamera
    property alias scene: geoScene
    property alias surfaceModel: surface
    property alias overlay: overlay

    GeoMapCamera {
        id: geoCamera
        viewportSize: Qt.size(root.width, root.height)
        sceneOrigin: geoScene.sceneOrigin
    }

    GeoScene {
        id: geoScene
        camera: geoCamera
        content3D: content
        terrainScale: 1
    }

    SurfacePatchModel {
        id: surface
        debugHills: true
    }

    View3D {
        anchors.fill: parent
        camera: eye
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "black"
            antialiasingMode: SceneEnvironment.NoAA
            tonemapMode: SceneEnvironment.TonemapModeNone
        }

        PerspectiveCamera {
            id: eye
            position: geoCamera.scenePosition
            rotation: geoCamera.sceneRotation
            fieldOfView: geoCamera.verticalFieldOfView
            clipNear: 1
            clipFar: 10000000
        }

        DirectionalLight {}

        Node {
            id: content
        }
    }

    Item {
        id: overlay
        anchors.fill: parent
    }
}
