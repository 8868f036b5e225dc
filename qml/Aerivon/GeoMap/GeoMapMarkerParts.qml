import QtQuick
import QtQuick3D
import Aerivon.GeoMap

// The meshes and materials that mission markers draw their 3D form with, made once for all the
// markers of one map: markers differ only in where they stand, their scale and their colour, so
// they share one sphere, one drop line and one material per colour. All the markers that share
// these parts must stand in the same 3D view. A node that draws nothing.
Node {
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
            // Without a parent: a material with no parent in the 3D scene takes the scene of the
            // models that use it (one held by a node outside the scene would never be drawn). The
            // table keeps it.
            material = component.createObject(null, { baseColor: color })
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
