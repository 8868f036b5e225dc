pragma ComponentBehavior: Bound

import QtQuick
import QtQuick3D
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap
import "GeoMapAltitude.js" as GeoMapAltitude

// A point marker for everything on the map that is not a plain waypoint: landing approach and
// touchdown points, rally points, fence handles, go-to and orbit indicators. A coloured dot holds
// a sequence number or a one-letter tag; a longer text stands in a rounded label beside it. In 3D
// a floating marker becomes a sphere with a drop line, a ground marker a disc draped on the
// terrain. The marker reports clicks and drags but never moves itself: its owner writes the
// dragged position into the coordinate it binds.
GeoMapItem {
    id: root

    property int index: -1
    property string label: ""
    property bool checked: false
    property real size: ScreenTools.defaultFontPixelHeight * 1.5
    property bool pickable: false
    property bool draggable: false
    property bool groundMarker: false
    property var dragHeightAt: null

    readonly property color _markerColor: checked ? "green" : moxPal.mapIndicator
    readonly property real _indicatorSize: checked ? size : size * 0.75
    readonly property var _camera: scene ? scene.camera : null
    readonly property real _modelScale: _camera ? _indicatorSize * _camera.distance * _camera.unitsPerPixelAtUnitDistance / 100 : 1
    readonly property real _groundOpacity: (groundMarker && scene) ? scene.terrainScale : 0
    readonly property real _groundRadiusMeters: {
        if (!groundMarker || !_camera || !coordinate.isValid) {
            return 0
        }
        const eyeDistance = _camera.scenePosition.minus(scenePosition).length()
        const radiusUnits = (_indicatorSize / 2) * eyeDistance * _camera.unitsPerPixelAtUnitDistance
        return radiusUnits * Math.cos(coordinate.latitude * Math.PI / 180)
    }
    readonly property string _centerText: index >= 0 ? String(index) : (label.length === 1 ? label : "")

    signal clicked()
    signal dragged(var coordinate)
    signal dragFinished()

    // The point under the dragged anchor on the surface the marker is drawn on: the level plane at
    // its own height when it floats at an absolute altitude, else the drawn terrain.
    function _dragTo(target) {
        if (!scene || !scene.camera) {
            return
        }
        const zScale = scene.verticalScale * scene.terrainScale
        let picked
        if (altitudeMode === GeoMapItem.Absolute) {
            picked = GeoMapAltitude.coordinateUnderCursor(scene.camera, target, scenePosition.z, zScale, dragHeightAt)
        } else if (surfaceModel) {
            picked = surfaceModel.surfaceCoordinateAtScreenPoint(scene.camera, target, zScale)
        } else {
            return
        }
        if (picked && picked.isValid) {
            dragged(QtPositioning.coordinate(picked.latitude, picked.longitude, 0))
        }
    }

    objectName: "geoMapMissionLabel"
    width: size
    height: size
    anchorPoint: Qt.point(width / 2, height / 2)
    crossfade3D: !groundMarker
    delegate3D: groundMarker ? null : sphereComponent

    MOXPalette {
        id: moxPal
        colorGroupEnabled: root.enabled
    }

    GeoMapCircle {
        id: groundDisc
        objectName: "geoMapGroundMarkerCircle"
        x: -root.x
        y: -root.y
        visible: root.groundMarker && opacity > 0
        opacity: root._groundOpacity
        scene: root.scene
        surfaceModel: root.surfaceModel
        center: root.coordinate
        radiusMeters: root._groundRadiusMeters
        strokeColor: "transparent"
        strokeWidth: 0
        fillColor: root._markerColor
    }

    Rectangle {
        objectName: "geoMapMissionLabelDot"
        anchors.centerIn: parent
        width: root._indicatorSize
        height: width
        radius: width / 2
        color: root._markerColor
        opacity: root.groundMarker ? 1 - root._groundOpacity : root.contentOpacity2D
    }

    MOXLabel {
        objectName: "geoMapMissionLabelIndex"
        anchors.centerIn: parent
        color: "white"
        font.bold: true
        text: root._centerText
    }

    GeoMapMarkerMouseArea {
        anchors.fill: parent
        marker: root
        enabled: root.pickable
        draggable: root.draggable
        onMarkerClicked: root.clicked()
        onDragFinished: root.dragFinished()
        onDragged: (target) => root._dragTo(target)
    }

    GeoMapDropShadow {
        id: dropShadow
        objectName: "geoMapDropShadow"
        geoItem: root
        indicatorSize: root._indicatorSize
    }

    Rectangle {
        objectName: "geoMapMissionLabelSide"
        anchors.left: parent.right
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.verticalCenter: parent.verticalCenter
        width: sideLabel.width + ScreenTools.defaultFontPixelWidth
        height: sideLabel.height
        radius: height / 2
        color: root._markerColor
        visible: root.label.length > 1

        MOXLabel {
            id: sideLabel
            anchors.centerIn: parent
            color: "white"
            text: root.label
        }
    }

    Component {
        id: sphereComponent

        Node {
            id: labelForm

            readonly property Node parts: labelParts

            Node {
                scale: Qt.vector3d(root._modelScale, root._modelScale, root._modelScale)

                Model {
                    objectName: "geoMapMissionLabelSphere"
                    geometry: labelForm.parts.sphere
                    materials: [labelForm.parts.sphereMaterial(root._markerColor)]
                }
            }

            GeoMapDropLine {
                parts: labelForm.parts
                dropLength: dropShadow.dropLength
                lineScale: dropShadow.dropLineScale
                lineColor: root._markerColor
            }

            // The parts stand in the form, so in the scene with its models (after them: the form's
            // first children are the sphere and the drop line).
            GeoMapDropLine.MarkerParts {
                id: labelParts
            }
        }
    }
}
