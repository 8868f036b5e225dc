import QtQuick
import QtQuick3D
import Aerivon.GeoMap

// A map's marker forms (ball, drop line, ground shadow) drawn by their shared parts in a bare 3D
// view driven by the GeoMap camera, over a grey background so that the shadow shows; the root
// stands for the scene the parts follow (its camera and terrain scale), the light for the map's.
Item {
    id: root
    width: 400
    height: 300

    property alias camera: geoCamera
    property alias geoScene: geoScene
    property alias parts: markerParts
    readonly property real terrainScale: 1

    // A marker: the key of its place in the parts' tables.
    readonly property QtObject marker: QtObject {}

    GeoMapCamera {
        id: geoCamera
        viewportSize: Qt.size(root.width, root.height)
        sceneOrigin: geoScene.sceneOrigin
    }

    GeoScene {
        id: geoScene
        camera: geoCamera
        terrainScale: 1
    }

    View3D {
        anchors.fill: parent
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "#808080"
            antialiasingMode: SceneEnvironment.NoAA
        }
        camera: eye

        DirectionalLight {
            eulerRotation.x: -60
            ambientColor: Qt.rgba(0.4, 0.4, 0.4, 1.0)
        }

        PerspectiveCamera {
            id: eye
            position: geoCamera.scenePosition
            rotation: geoCamera.sceneRotation
            fieldOfView: geoCamera.verticalFieldOfView
            clipNear: 1
            clipFar: 10000000
        }

        GeoMapDropLine.MarkerParts {
            id: markerParts
            scene: root
            // No drop line between ball and shadow: the pictures' boxes are the ball's and the shadow's.
            Component.onCompleted: dropLineInstances.lineWidthPixels = 0
        }
    }
}
