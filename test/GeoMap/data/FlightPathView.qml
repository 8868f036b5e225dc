import QtQuick
import QtQuick3D
import Aerivon.GeoMap

// A flight path ribbon drawn by its material in a bare 3D view driven by the GeoMap camera, or
// (flat) the flat 2D view's line through the same points; the view's frame trace, and a square
// over it whose colour a test turns to have the window draw.
Item {
    id: root
    width: 400
    height: 300

    property alias camera: geoCamera
    property alias scene: geoScene
    property alias path: pathGeometry
    property alias trace: frameTrace
    property alias ticker: ticker
    property bool flat: false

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

    Rectangle {
        anchors.fill: parent
        visible: root.flat
        color: "black"
    }

    GeoMapFlatPath {
        anchors.fill: parent
        visible: root.flat
        scene: geoScene
        path: pathGeometry
        lineWidth: 3
        color: "white"
        highlightColor: "red"
    }

    View3D {
        id: viewport
        anchors.fill: parent
        visible: !root.flat
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "black"
            antialiasingMode: SceneEnvironment.NoAA
            tonemapMode: SceneEnvironment.TonemapModeNone
        }
        camera: eye

        PerspectiveCamera {
            id: eye
            position: geoCamera.scenePosition
            rotation: geoCamera.sceneRotation
            fieldOfView: geoCamera.verticalFieldOfView
            clipNear: 1
            clipFar: 10000000
        }

        Model {
            position: geoScene.scenePositionFor(pathGeometry.anchorCoordinate)
            geometry: FlightPathGeometry {
                id: pathGeometry
                scene: geoScene
            }
            materials: CustomMaterial {
                shadingMode: CustomMaterial.Unshaded
                cullMode: Material.NoCulling
                vertexShader: "qrc:/qml/Aerivon/GeoMap/shaders/flightpath.vert"
                fragmentShader: "qrc:/qml/Aerivon/GeoMap/shaders/flightpath.frag"
                property real lineWidth: 3
                property real screenFactor: geoCamera.unitsPerPixelAtUnitDistance
                property color pathColor: "white"
                property color highlightColor: "red"
                property real pathOpacity: 1
                property real depthPull: 0
            }
        }
    }

    GeoMapFrameTrace {
        id: frameTrace
        view: viewport
    }

    Rectangle {
        id: ticker
        width: 4
        height: 4
        color: "blue"
    }
}
