import QtQuick
import QtQuick3D
import QtPositioning
import Aerivon.GeoMap

// A translucent curtain standing on the drawn terrain along a ring of coordinates and rising a
// fixed height above it. Its heights scale with the terrain, so it stands in 3D and flattens to
// nothing in 2D.
GeoMapItem {
    id: root

    property var coordinates: []
    property real heightAglMeters: 0
    property color color: "orange"

    // The geometry lives in the 3D delegate, outside this item's object tree; the model hands it
    // over here so that the item's coordinate can follow the geometry's anchor.
    property var _wallGeometry: null

    altitudeMode: GeoMapItem.Absolute
    crossfade3D: false
    coordinate: (_wallGeometry && _wallGeometry.anchorCoordinate.isValid) ? _wallGeometry.anchorCoordinate
                                                                          : QtPositioning.coordinate()

    // A wall without a height draws nothing: it makes no 3D node (every circle and polygon has a
    // wall, and a mission's marker shadows are circles).
    delegate3D: heightAglMeters > 0 ? wallDelegate : null

    Component {
        id: wallDelegate

        Node {
            scale: Qt.vector3d(1, 1, root.scene ? root.scene.terrainScale : 1)

            Model {
                geometry: FenceWallGeometry {
                    id: wallGeometry
                    scene: root.scene
                    surfaceModel: root.surfaceModel
                    heightAglMeters: root.heightAglMeters
                    // Hidden means idle: no geometry work for a wall that is not shown.
                    coordinates: (root.visible && root.coordinates) ? root.coordinates : []
                }
                materials: PrincipledMaterial {
                    lighting: PrincipledMaterial.NoLighting
                    baseColor: root.color
                    alphaMode: PrincipledMaterial.Blend
                    cullMode: Material.NoCulling
                }

                Component.onCompleted: root._wallGeometry = wallGeometry
                // A replaced delegate is destroyed after its successor was created: only clear
                // the bridge while it still names this delegate's geometry.
                Component.onDestruction: {
                    if (root._wallGeometry === wallGeometry) {
                        root._wallGeometry = null
                    }
                }
            }
        }
    }
}
