import QtQuick
import QtQuick3D
import Aerivon.Controls
import Aerivon.GeoMap

// A thin vertical line from a floating marker down to the terrain, placed in the marker's 3D
// delegate and sized from its drop shadow's dropLength and dropLineScale. Its mesh and material
// are the marker's parts (one unit line for all, scaled to its length).
Model {
    property real dropLength: 0
    property real lineScale: 0
    property color lineColor: "white"
    // The shared parts: a GeoMapDropLine.MarkerParts.
    property Node parts: null

    geometry: parts ? parts.dropLine : null
    visible: dropLength > 0
    opacity: 0.75
    // The line's length runs along +y; the scene's heights are z.
    eulerRotation.x: 90
    position: Qt.vector3d(0, 0, -dropLength / 2)
    scale: Qt.vector3d(lineScale, dropLength / 100, lineScale)
    materials: parts ? [parts.lineMaterial(lineColor)] : []

    // The meshes and materials that mission markers draw their 3D form with, made once for all the
    // markers of one map: markers differ only in where they stand, their scale and their colour, so
    // they share one sphere, one drop line and one material per colour. All the markers that share
    // these parts must stand in the same 3D view, and the parts themselves in that view's scene: the
    // materials are its children, so that they stay in the scene for as long as the parts do, however
    // many of the models that use them come and go.
    //
    // Waypoint markers draw no models of their own: they place their sphere, drop line and ground
    // shadow in the parts' instance tables (place, remove), and the parts draw each form of all of
    // them as one instanced model, sized for the camera of `scene`, faded in with its terrain and
    // as opaque as `markerOpacity`.
    component MarkerParts: Node {
        id: root

        // The map whose camera sizes the instanced forms and whose terrain fades them in.
        property var scene: null
        // The markers' own opacity (another vehicle's mission is drawn half transparent).
        property real markerOpacity: 1

        readonly property MarkerSphereGeometry sphere: MarkerSphereGeometry {}
        readonly property DropLineGeometry dropLine: DropLineGeometry {}
        readonly property alias sphereInstances: sphereTable
        readonly property alias dropLineInstances: lineTable
        readonly property alias shadowInstances: shadowTable

        property var _sphereMaterials: ({})
        property var _lineMaterials: ({})
        readonly property var _camera: scene ? scene.camera : null
        readonly property real _fade: scene ? Math.max(0, Math.min(1, scene.terrainScale)) : 0
        readonly property real _unitsPerPixel: _camera ? _camera.distance * _camera.unitsPerPixelAtUnitDistance : 0

        // A waypoint marker's 3D form: its place (scene units), its size on screen (pixels), its
        // colour and its drop to the terrain (scene units). The marker's destruction removes it.
        function place(marker, position, sizePixels, color, dropLength) {
            sphereTable.setMarker(marker, position, sizePixels, color, dropLength)
            lineTable.setMarker(marker, position, sizePixels, color, dropLength)
            shadowTable.setMarker(marker, position, sizePixels, color, dropLength)
        }

        function remove(marker) {
            sphereTable.removeMarker(marker)
            lineTable.removeMarker(marker)
            shadowTable.removeMarker(marker)
        }

        // The lit material of the spheres of one colour.
        function sphereMaterial(color) {
            return _materialFor(_sphereMaterials, _sphereMaterialComponent, color)
        }

        // The unlit material of the drop lines of one colour.
        function lineMaterial(color) {
            return _materialFor(_lineMaterials, _lineMaterialComponent, color)
        }

        function _materialFor(materials, component, color) {
            const key = String(color)
            let material = materials[key]
            if (!material) {
                // Owned by the parts, not by the models: a material without a parent would belong to
                // the scene only through the models that use it, and Qt Quick 3D counts those wrongly
                // when a model enters the scene with the material already set (the way a marker's 3D
                // form is made), so the last model it did count would free the material's render node
                // while the others still drew with it.
                material = component.createObject(root, { baseColor: color })
                materials[key] = material
            }
            return material
        }

        readonly property Component _sphereMaterialComponent: Component {
            PrincipledMaterial {}
        }

        readonly property Component _lineMaterialComponent: Component {
            PrincipledMaterial {
                lighting: PrincipledMaterial.NoLighting
            }
        }

        GeoMapMarkerInstances {
            id: sphereTable
            form: GeoMapMarkerInstances.Spheres
            unitsPerPixel: root._unitsPerPixel
        }

        GeoMapMarkerInstances {
            id: lineTable
            form: GeoMapMarkerInstances.DropLines
            unitsPerPixel: root._unitsPerPixel
            // An eighth of a font height wide.
            lineWidthPixels: ScreenTools.defaultFontPixelHeight / 8
        }

        GeoMapMarkerInstances {
            id: shadowTable
            form: GeoMapMarkerInstances.Shadows
            unitsPerPixelAtUnitDistance: root._camera ? root._camera.unitsPerPixelAtUnitDistance : 0
            cameraPosition: root._camera ? root._camera.scenePosition : Qt.vector3d(0, 0, 0)
        }

        // Balls, shadows and drop lines are squares (two triangles a marker; a software rasteriser
        // pays for each of a mesh's small triangles) that their shaders turn into their forms: the
        // ball facing the camera and lit by the scene's sun, the shadow round and flat on the
        // ground, the line turned about its vertical to face the camera.
        Model {
            objectName: "geoMapMarkerShadows"
            source: "#Rectangle"
            instancing: shadowTable
            visible: shadowTable.count > 0 && root._fade > 0
            materials: CustomMaterial {
                shadingMode: CustomMaterial.Unshaded
                cullMode: Material.NoCulling
                // Premultiplied (the shader's colour is black): a view drawn into a texture keeps
                // its opaque alpha under the shadow, so that the map beneath does not show through.
                sourceBlend: CustomMaterial.One
                destinationBlend: CustomMaterial.OneMinusSrcAlpha
                vertexShader: "qrc:/qml/Aerivon/GeoMap/shaders/markershadow.vert"
                fragmentShader: "qrc:/qml/Aerivon/GeoMap/shaders/markershadow.frag"
                property real shadowOpacity: 0.35 * root._fade * root.markerOpacity
            }
        }

        Model {
            objectName: "geoMapMarkerSpheres"
            source: "#Rectangle"
            instancing: sphereTable
            visible: sphereTable.count > 0 && root._fade > 0
            materials: CustomMaterial {
                readonly property bool _blended: markerOpacity < 1
                shadingMode: CustomMaterial.Unshaded
                cullMode: Material.NoCulling
                // The shader's colour is premultiplied by its opacity (see the shadow's).
                sourceBlend: _blended ? CustomMaterial.One : CustomMaterial.NoBlend
                destinationBlend: _blended ? CustomMaterial.OneMinusSrcAlpha : CustomMaterial.NoBlend
                vertexShader: "qrc:/qml/Aerivon/GeoMap/shaders/markersphere.vert"
                fragmentShader: "qrc:/qml/Aerivon/GeoMap/shaders/markersphere.frag"
                property real markerOpacity: root._fade * root.markerOpacity
                // Towards the sun, and its ambient part: the map's light (turned 60 degrees down
                // about x, ambient 0.4), which its scene's overlays do not see.
                property vector3d toLight: Qt.vector3d(0, Math.sin(Math.PI / 3), Math.cos(Math.PI / 3))
                property real ambient: 0.4
            }
        }

        Model {
            objectName: "geoMapMarkerDropLines"
            source: "#Rectangle"
            instancing: lineTable
            visible: lineTable.count > 0 && root._fade > 0
            materials: CustomMaterial {
                shadingMode: CustomMaterial.Unshaded
                cullMode: Material.NoCulling
                // The shader's colour is premultiplied by its opacity (see the shadow's).
                sourceBlend: CustomMaterial.One
                destinationBlend: CustomMaterial.OneMinusSrcAlpha
                vertexShader: "qrc:/qml/Aerivon/GeoMap/shaders/markerdropline.vert"
                fragmentShader: "qrc:/qml/Aerivon/GeoMap/shaders/markerdropline.frag"
                property real lineOpacity: 0.75 * root._fade * root.markerOpacity
            }
        }
    }
}
