import QtQuick
import MOX
import Aerivon.Controls

// The active vehicle's distance sensors over the video: for each direction that measures
// something, a red arc at its distance with the distance written beside it, sector 0 straight
// up. A range of `range` metres reaches half the shorter side of the video; the drawing is
// stretched to the video's aspect ratio.
Item {
    id: control
    objectName: "proximityRadarVideoView"

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property real range: 6

    readonly property real _scale: Math.min(width, height) / 2 / range
    readonly property real _xStretch: width > 0 && height > 0 ? width / Math.min(width, height) : 1
    readonly property real _yStretch: width > 0 && height > 0 ? height / Math.min(width, height) : 1

    visible: proximityValues.telemetryAvailable

    ProximityRadarValues {
        id: proximityValues
        vehicle: control.vehicle
        onRotationValueChanged: radarCanvas.requestPaint()
    }

    Canvas {
        id: radarCanvas
        objectName: "proximityRadarVideoCanvas"
        anchors.fill: parent
        opacity: 0.5
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (width <= 0 || height <= 0) {
                return
            }
            const side = Math.min(width, height)
            ctx.save()
            ctx.translate(width / 2, height / 2)
            ctx.scale(control._xStretch, control._yStretch)
            // Sector 0 (45° wide, starting at 0°) is centred straight up.
            ctx.rotate(-112.5 * Math.PI / 180)
            ctx.strokeStyle = "red"
            ctx.lineWidth = width * 0.01 / control._xStretch
            const gap = 3.6 * Math.PI / 180
            for (let i = 0; i < 8; i++) {
                const distance = proximityValues.distances[i]
                if (!isFinite(distance)) {
                    continue
                }
                ctx.beginPath()
                ctx.arc(0, 0, distance * control._scale, i * Math.PI / 4 + gap, (i + 1) * Math.PI / 4 - gap)
                ctx.stroke()
            }
            ctx.restore()
        }
    }

    // The distance of each measuring direction, at that distance in that direction.
    Repeater {
        model: 8
        delegate: MOXLabel {
            required property int index
            readonly property real distance: proximityValues.distances[index]
            readonly property real _angle: (index * 45 - 90) * Math.PI / 180
            objectName: "proximityRadarVideoText_" + index
            visible: isFinite(distance)
            x: control.width / 2 + Math.cos(_angle) * distance * control._scale * control._xStretch - width / 2
            y: control.height / 2 + Math.sin(_angle) * distance * control._scale * control._yStretch - height / 2
            text: proximityValues.valueTexts[index]
            font.bold: true
            color: "white"
            style: Text.Outline
            styleColor: "black"
        }
    }
}
