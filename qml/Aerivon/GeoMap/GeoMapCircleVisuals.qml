import QtQuick
import QtQuick.Shapes
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap
import "GeoMapAltitude.js" as GeoMapAltitude

// An editable circle (a MOXMapCircle) on the map: its outline, two arrows on the ring that show
// the direction of rotation and, while the circle is interactive, a centre handle and a radius
// handle. Every drag writes straight back into the circle; the handles follow through their
// bindings. The item's origin must be the viewport's top-left corner.
Item {
    id: root

    property var scene: null
    property var surfaceModel: null
    property var mapCircle: null
    property bool interactive: mapCircle ? mapCircle.interactive : false
    property color borderColor: Aerivon.globalPalette.mapMissionTrajectory
    property real borderWidth: 3
    property alias fillColor: outline.fillColor
    property alias extrudeHeightMeters: outline.extrudeHeightMeters
    property alias extrudeColor: outline.extrudeColor
    property bool centerDragHandleVisible: true
    property bool radiusLabelVisible: false
    property int altitudeMode: GeoMapItem.ClampToGround

    readonly property var _center: mapCircle ? mapCircle.center : QtPositioning.coordinate()
    readonly property real _radius: mapCircle ? mapCircle.radius.rawValue : 0
    readonly property var _camera: scene ? scene.camera : null

    // The radius a drag to `coordinate` writes: the distance from the centre, never below the
    // radius fact's own minimum, so a handle dragged onto the centre cannot store an empty circle.
    // Compared in the fact's display units, in which its minimum is given.
    function _writeDraggedRadius(coordinate) {
        if (!mapCircle || !_center.isValid) {
            return
        }
        const fact = mapCircle.radius
        const distance = _center.distanceTo(coordinate)
        const minimum = Number(fact.min)
        if (!fact.minIsDefaultForType && isFinite(minimum) && Number(fact.rawToCooked(distance)) < minimum) {
            fact.value = minimum
        } else {
            fact.rawValue = distance
        }
    }

    // A round handle that reports the coordinate it is dragged to, found on the surface it is
    // drawn on (the level plane at its own height, or the drawn terrain), so it stays under the
    // pointer at any tilt. It never moves itself: its owner writes the coordinate back.
    component DragHandle: GeoMapItem {
        id: handle

        property bool labelVisible: false
        property string labelText: ""
        property bool showGroundDrop: false

        signal dragged(var coordinate)

        function _coordinateAt(target) {
            const camera = handle.scene ? handle.scene.camera : null
            if (!camera) {
                return QtPositioning.coordinate()
            }
            if (handle.altitudeMode === GeoMapItem.Absolute) {
                return GeoMapAltitude.coordinateUnderCursor(camera, target, handle.scenePosition.z, 0, null)
            }
            if (!handle.surfaceModel) {
                return QtPositioning.coordinate()
            }
            return handle.surfaceModel.surfaceCoordinateAtScreenPoint(camera, target, handle.scene.verticalScale * handle.scene.terrainScale)
        }

        width: ScreenTools.defaultFontPixelHeight * 1.5
        height: width
        anchorPoint: Qt.point(width / 2, height / 2)
        crossfade3D: false
        delegate3D: showGroundDrop ? dropLineComponent : null

        Component {
            id: dropLineComponent

            Node {
                GeoMapDropLine {
                    dropLength: dropShadow.dropLength
                    lineScale: dropShadow.dropLineScale
                }
            }
        }

        GeoMapDropShadow {
            id: dropShadow
            objectName: "geoMapDragHandleDropShadow"
            geoItem: handle
            indicatorSize: handle.width
            visible: handle.showGroundDrop && dropLength > 0
        }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "white"
            opacity: 0.9
        }

        Rectangle {
            anchors.bottom: parent.top
            anchors.bottomMargin: ScreenTools.defaultFontPixelHeight * 0.25
            anchors.horizontalCenter: parent.horizontalCenter
            width: handleLabel.width + ScreenTools.defaultFontPixelHeight * 0.5
            height: handle.height
            radius: height / 2
            color: "white"
            opacity: 0.5
            visible: handle.labelVisible
        }

        MOXLabel {
            id: handleLabel
            objectName: "geoMapDragHandleLabel"
            anchors.bottom: parent.top
            anchors.bottomMargin: ScreenTools.defaultFontPixelHeight * 0.25
            anchors.horizontalCenter: parent.horizontalCenter
            height: handle.height
            verticalAlignment: Text.AlignVCenter
            color: "black"
            text: handle.labelText
            visible: handle.labelVisible
        }

        GeoMapMarkerMouseArea {
            anchors.fill: parent
            marker: handle
            draggable: true
            enabled: handle.projected
            onDragged: (target) => {
                const coordinate = handle._coordinateAt(target)
                if (coordinate.isValid) {
                    handle.dragged(coordinate)
                }
            }
        }
    }

    GeoMapCircle {
        id: outline
        scene: root.scene
        surfaceModel: root.surfaceModel
        altitudeMode: root.altitudeMode
        center: root._center
        radiusMeters: root._radius
        strokeColor: root.borderColor
        strokeWidth: root.borderWidth
    }

    Repeater {
        model: root.mapCircle && root.mapCircle.showRotation ? 2 : 0

        delegate: GeoMapItem {
            id: rotationIndicator
            objectName: "geoMapCircleRotationIndicator"

            required property int index
            // Clockwise on the screen: the north arrow points east for a clockwise circle at
            // heading 0, the south arrow west; the camera heading turns both with the map.
            readonly property real arrowRotation: (root.mapCircle && root.mapCircle.clockwiseRotation ? 0 : 180)
                                                  + (index === 0 ? 180 : 0)
                                                  + (root._camera ? root._camera.heading : 0)

            scene: root.scene
            surfaceModel: root.surfaceModel
            altitudeMode: root.altitudeMode
            width: ScreenTools.defaultFontPixelHeight
            height: width
            anchorPoint: Qt.point(width / 2, height / 2)
            coordinate: root._center.isValid ? root._center.atDistanceAndAzimuth(root._radius, index === 0 ? 0 : 180)
                                             : QtPositioning.coordinate()

            Shape {
                anchors.fill: parent
                rotation: rotationIndicator.arrowRotation

                ShapePath {
                    strokeWidth: 2
                    strokeColor: root.borderColor
                    fillColor: root.borderColor
                    startX: 0
                    startY: rotationIndicator.width / 2
                    PathLine { x: rotationIndicator.width; y: rotationIndicator.width }
                    PathLine { x: rotationIndicator.width; y: 0 }
                    PathLine { x: 0; y: rotationIndicator.width / 2 }
                }
            }

            MouseArea {
                anchors.fill: parent
                enabled: root.interactive
                onClicked: root.mapCircle.clockwiseRotation = !root.mapCircle.clockwiseRotation
            }
        }
    }

    Loader {
        active: root.interactive && root._center.isValid

        sourceComponent: Item {
            DragHandle {
                objectName: "geoMapCircleCenterHandle"
                scene: root.scene
                surfaceModel: root.surfaceModel
                altitudeMode: root.altitudeMode
                coordinate: root._center
                visible: root.centerDragHandleVisible
                showGroundDrop: true
                // Horizontal moves only: the centre keeps its altitude, or its lack of one.
                onDragged: (coordinate) => {
                    root.mapCircle.center = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude, root._center.altitude)
                }
            }

            DragHandle {
                objectName: "geoMapCircleRadiusHandle"
                scene: root.scene
                surfaceModel: root.surfaceModel
                altitudeMode: root.altitudeMode
                coordinate: root._center.atDistanceAndAzimuth(root._radius, 90)
                labelVisible: root.radiusLabelVisible
                labelText: {
                    const units = Aerivon.unitsConversion
                    if (!units) {
                        return ""
                    }
                    const value = units.metersToAppSettingsHorizontalDistanceUnits(root._radius)
                    return (Math.sign(value) * Math.round(Math.abs(value))) + " " + units.appSettingsHorizontalDistanceUnitsString
                }
                onDragged: (coordinate) => root._writeDraggedRadius(coordinate)
            }
        }
    }
}
