import QtQuick
import MOX
import Aerivon.Controls

// The obstacle ranges on the map around the vehicle's screen point: a band from an inner to an
// outer ring (the ranges scaled to the sensor's maximum distance), north-up, coloured red near
// the vehicle through orange to green; zoomed far in (under 4 m per 100 pixels) the band starts
// at the vehicle and uses the map's true scale. With text on, the nearer range of each step is
// written where it changes by more than 2 m.
ObstacleDistanceOverlay {
    id: control
    objectName: "obstacleDistanceOverlayMap"

    property var map: null

    readonly property real _zoomedInMetersPer100Px: 4.0

    function _scaleSample() {
        if (!map) {
            return NaN
        }
        const a = map.toCoordinate(Qt.point(0, 0), false)
        const b = map.toCoordinate(Qt.point(100, 0), false)
        const meters = a.isValid && b.isValid ? a.distanceTo(b) : NaN
        return isFinite(meters) && meters > 0 ? meters : NaN
    }

    paintOverlay: function(ctx) {
        const model = overlayModel
        const metersPer100 = _scaleSample()
        if (!map || !vehicle || !isFinite(metersPer100) || !(model.maxDistance > 0)) {
            return
        }
        const center = map.fromCoordinate(vehicle.coordinate, false)
        if (!isFinite(center.x) || !isFinite(center.y)) {
            return
        }
        let maxRadius = 0.9 * height / 2
        const nominalMinRadius = 0.2 * maxRadius
        let minRadius = nominalMinRadius
        let pixelsPerMeter = (maxRadius - minRadius) / model.maxDistance
        if (metersPer100 < _zoomedInMetersPer100Px) {
            minRadius = 0
            pixelsPerMeter = 100 / metersPer100
            maxRadius = model.maxDistance * pixelsPerMeter
        }
        const bearing = map.bearing ? map.bearing : 0
        const thickness = nominalMinRadius / 8
        const count = model.count
        function point(index, inner) {
            const direction = (model.directionOfIndex(index, true) - bearing) * Math.PI / 180
            const r = Math.max(0, minRadius + model.bandRange(index) * pixelsPerMeter - (inner ? thickness : 0))
            return { x: center.x + r * Math.sin(direction), y: center.y - r * Math.cos(direction) }
        }

        const gradient = ctx.createRadialGradient(center.x, center.y, minRadius, center.x, center.y, Math.max(maxRadius, minRadius + 1))
        gradient.addColorStop(0, Qt.rgba(1, 0, 0, 1))
        gradient.addColorStop(0.1, Qt.rgba(1, 0, 0, 0.7))
        gradient.addColorStop(0.5, Qt.rgba(1, 0.64, 0, 0.7))
        gradient.addColorStop(0.65, Qt.rgba(1, 0.64, 0, 0.3))
        gradient.addColorStop(0.95, Qt.rgba(0, 1, 0, 0.3))
        gradient.addColorStop(1, Qt.rgba(0, 1, 0, 0))
        ctx.fillStyle = gradient

        for (let step = 0; step < model.bandStepCount; step++) {
            const first = step * 3
            const o0 = point(first, false), o1 = point(first + 1, false), o2 = point(first + 2, false), o3 = point(first + 3, false)
            const i0 = point(first, true), i1 = point(first + 1, true), i2 = point(first + 2, true), i3 = point(first + 3, true)
            ctx.beginPath()
            ctx.moveTo(i0.x, i0.y)
            ctx.lineTo(o0.x, o0.y)
            ctx.bezierCurveTo(o1.x, o1.y, o2.x, o2.y, o3.x, o3.y)
            ctx.lineTo(i3.x, i3.y)
            ctx.bezierCurveTo(i2.x, i2.y, i1.x, i1.y, i0.x, i0.y)
            ctx.closePath()
            ctx.fill()
        }

        if (showText) {
            ctx.font = "bold 22px sans-serif"
            ctx.textAlign = "center"
            ctx.textBaseline = "middle"
            ctx.lineWidth = 2
            ctx.strokeStyle = Qt.rgba(0, 0, 0, 0.8)
            ctx.fillStyle = Qt.rgba(1, 1, 1, 0.9)
            const labels = model.mapLabels()
            for (let i = 0; i < labels.length; i++) {
                const at = point(labels[i].index, true)
                const text = rangeText(labels[i].range)
                ctx.strokeText(text, at.x, at.y)
                ctx.fillText(text, at.x, at.y)
            }
        }
    }
}
