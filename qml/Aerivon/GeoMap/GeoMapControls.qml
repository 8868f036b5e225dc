import QtQuick
import QtQuick.Shapes

import Aerivon
import Aerivon.Controls
import Aerivon.GeoMap

// The camera controls of a GeoMap: the 2D/3D switch and a compass whose needle turns with the
// heading and leans with the tilt; a click on the compass turns the map back to north.
Row {
    id: control

    required property var geoMap

    readonly property var _camera: geoMap ? geoMap.camera : null
    readonly property real _diameter: ScreenTools.defaultFontPixelHeight * 2.25

    spacing: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette {
        id: palette
        colorGroupEnabled: true
    }

    Rectangle {
        id: modeButton
        objectName: "geoMapModeButton"

        // The mode a click switches to.
        property string text: control._camera && control._camera.mode === GeoMapCamera.Mode2D ? qsTr("3D") : qsTr("2D")

        width: control._diameter
        height: width
        radius: width / 2
        color: modeArea.pressed ? palette.accent : palette.windowCard

        MOXLabel {
            anchors.centerIn: parent
            text: modeButton.text
            font.bold: true
            color: modeArea.pressed ? palette.accentText : palette.textPrimary
        }

        MouseArea {
            id: modeArea
            anchors.fill: parent
            onClicked: {
                if (control._camera) {
                    control._camera.mode = control._camera.mode === GeoMapCamera.Mode2D ? GeoMapCamera.Mode3D : GeoMapCamera.Mode2D
                }
            }
        }
    }

    Rectangle {
        id: compassButton
        objectName: "geoMapCompassButton"

        width: control._diameter
        height: width
        radius: width / 2
        color: compassArea.pressed ? palette.accent : palette.windowCard

        // The face leans back with the camera, so the needle foreshortens as the view tilts.
        Item {
            id: compassFace
            anchors.fill: parent
            transform: Rotation {
                origin.x: compassFace.width / 2
                origin.y: compassFace.height / 2
                axis { x: 1; y: 0; z: 0 }
                angle: control._camera ? control._camera.tilt : 0
            }

            // Red tip on map north as drawn: turned clockwise by the camera heading.
            Shape {
                id: needle
                objectName: "geoMapCompassNeedle"
                anchors.fill: parent
                rotation: control._camera ? control._camera.heading : 0
                // Smooth edges without the curve renderer of later Qt versions.
                layer.enabled: true
                layer.samples: 4

                readonly property real w: width
                readonly property real h: height

                ShapePath {
                    strokeWidth: 1
                    strokeColor: "#80404040"
                    fillColor: "#e8594b"
                    startX: needle.w / 2; startY: needle.h * 0.14
                    PathLine { x: needle.w * 0.32; y: needle.h / 2 }
                    PathLine { x: needle.w * 0.68; y: needle.h / 2 }
                    PathLine { x: needle.w / 2; y: needle.h * 0.14 }
                }

                ShapePath {
                    strokeWidth: 1
                    strokeColor: "#80404040"
                    fillColor: "white"
                    startX: needle.w / 2; startY: needle.h * 0.86
                    PathLine { x: needle.w * 0.32; y: needle.h / 2 }
                    PathLine { x: needle.w * 0.68; y: needle.h / 2 }
                    PathLine { x: needle.w / 2; y: needle.h * 0.86 }
                }
            }
        }

        MouseArea {
            id: compassArea
            anchors.fill: parent
            onClicked: {
                if (control.geoMap) {
                    control.geoMap.animateHeadingToNorth()
                }
            }
        }
    }
}
