import QtQuick
import QtQuick3D
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// One ADS-B traffic target: an aircraft icon turned to its heading that crossfades into a flat
// icon quad in 3D. A target with an altitude stands there (shifted by the home terrain bias like
// the vehicle), with a shadow draped on the terrain below it and a label with the reported
// altitude and the callsign; a target without one lies on the ground, with neither.
Item {
    id: root

    property var scene: null
    property var surfaceModel: null
    property var coordinate
    property double altitude: NaN
    property string callsign: ""
    property double heading: NaN
    property bool alert: false
    property real size: ScreenTools.defaultFontPixelHeight * 3
    property real homeTerrainBias: 0

    readonly property bool _hasAltitude: !isNaN(altitude)
    readonly property var _camera: scene ? scene.camera : null
    readonly property string _iconSource: alert ? "/qmlimages/AlertAircraft.svg" : "/qmlimages/AwarenessAircraft.svg"
    readonly property real _quadScale: _camera ? size * _camera.distance * _camera.unitsPerPixelAtUnitDistance / 100 : 1
    readonly property bool _hasCoordinate: !!coordinate && coordinate.isValid
    readonly property real _headingOrNorth: isNaN(heading) ? 0 : heading

    // Reported altitude and callsign; the altitude is shown as reported, without the bias.
    function _labelText() {
        if (!_hasAltitude) {
            return ""
        }
        return Aerivon.unitsConversion.metersToAppSettingsVerticalDistanceUnitsString(altitude, 0) + "\n" + callsign
    }

    GeoMapCircle {
        id: dropShadow
        objectName: "geoMapADSBShadow"

        readonly property real _terrainScale: root.scene ? root.scene.terrainScale : 0

        visible: iconItem.visible && root._hasAltitude && _terrainScale > 0
        opacity: _terrainScale
        scene: root.scene
        surfaceModel: root.surfaceModel
        center: root._hasCoordinate ? root.coordinate : QtPositioning.coordinate()
        radiusMeters: root._camera ? ScreenTools.defaultFontPixelHeight * root._camera.distance * root._camera.unitsPerPixelAtUnitDistance : 1
        strokeColor: "transparent"
        strokeWidth: 0
        fillColor: Qt.rgba(0, 0, 0, 0.35)
    }

    GeoMapItem {
        id: iconItem
        objectName: "geoMapADSBIcon"
        visible: root.visible && root._hasCoordinate
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: root._hasAltitude ? GeoMapItem.Absolute : GeoMapItem.ClampToGround
        coordinate: {
            if (!root._hasCoordinate) {
                return QtPositioning.coordinate()
            }
            return root._hasAltitude ? QtPositioning.coordinate(root.coordinate.latitude, root.coordinate.longitude, root.altitude + root.homeTerrainBias)
                                     : root.coordinate
        }
        width: root.size
        height: root.size
        anchorPoint: Qt.point(width / 2, height / 2)

        Image {
            objectName: "geoMapADSBIconImage"
            anchors.fill: parent
            source: root._iconSource
            mipmap: true
            sourceSize.width: root.size
            fillMode: Image.PreserveAspectFit
            opacity: iconItem.contentOpacity2D
            rotation: root._headingOrNorth + (root._camera ? root._camera.heading : 0)
        }

        delegate3D: Component {
            Node {
                eulerRotation.z: -root._headingOrNorth
                scale: Qt.vector3d(root._quadScale, root._quadScale, 1)

                Model {
                    source: "#Rectangle"
                    materials: PrincipledMaterial {
                        lighting: PrincipledMaterial.NoLighting
                        alphaMode: PrincipledMaterial.Blend
                        cullMode: Material.NoCulling
                        baseColorMap: Texture {
                            sourceItem: Image {
                                width: 128
                                height: 128
                                sourceSize: Qt.size(128, 128)
                                fillMode: Image.PreserveAspectFit
                                source: root._iconSource
                            }
                        }
                    }
                }
            }
        }

        MOXLabel {
            id: altitudeLabel
            objectName: "adsbAltitudeLabel"
            anchors.top: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.bold: true
            visible: root._hasAltitude
            text: root._labelText()
        }
    }

    // The label's text depends on the units settings, which its binding cannot see: bind it anew
    // whenever they change.
    Connections {
        target: Aerivon.unitsConversion
        function onUnitsChanged() {
            altitudeLabel.text = Qt.binding(root._labelText)
        }
    }
}
