import QtQuick
import QtQuick3D

// One part of a vehicle model: a mesh, modelled in the model's common frame, with a glossy
// physically based material.
Node {
    id: part

    required property url meshSource
    property color baseColor: "gray"
    property real indexOfRefraction: 1.0
    property real metalness: 0.1

    Model {
        source: part.meshSource
        materials: PrincipledMaterial {
            baseColor: part.baseColor
            indexOfRefraction: part.indexOfRefraction
            metalness: part.metalness
            opacity: 1.0
            roughness: 0.1
            specularAmount: 1.0
        }
    }
}
