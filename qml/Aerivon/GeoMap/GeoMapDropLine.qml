import QtQuick
import QtQuick3D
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
    // many of the models that use them come and go. A node that draws nothing.
    component MarkerParts: Node {
        id: root

        readonly property MarkerSphereGeometry sphere: MarkerSphereGeometry {}
        readonly property DropLineGeometry dropLine: DropLineGeometry {}

        property var _sphereMaterials: ({})
        property var _lineMaterials: ({})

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
    }
}
