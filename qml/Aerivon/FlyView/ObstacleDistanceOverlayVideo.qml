import QtQuick
import MOX
import Aerivon.Controls

// The obstacle ranges over the video, seen from the vehicle's nose: 16 sectors of 22.5° (sector 0
// straight up), each a stack of arc bands, one per 10 m of the sensor's range from the outside in,
// down to the band that holds the sector's nearest obstacle; drawn twice as wide as high. With
// text on (full-size video only) each sector's range below the maximum is written in it.
ObstacleDistanceOverlay {
    id: control
    objectName: "obstacleDistanceOverlayVideo"

    readonly property real levelMeters: 10.0
    readonly property int sectorCount: 16
    readonly property real sectorGapRadians: 0.03

    paintOverlay: function(ctx) {
        const model = overlayModel
        if (!(model.maxDistance > 0) || width <= 0 || height <= 0) {
            return
        }
        const sectors = model.videoSectorRanges()
        // Drawn in a frame stretched twice as wide as high.
        const maxRadius = 0.9 * Math.min(height / 2, width / 4)
        const minRadius = 0.2 * maxRadius
        const band = minRadius / 8
        const fittingLevels = Math.max(1, Math.floor((maxRadius - minRadius) / (2 * band)))
        const levels = Math.max(1, Math.min(fittingLevels, Math.ceil(model.maxDistance / levelMeters)))
        const sectorRadians = 2 * Math.PI / sectorCount

        ctx.save()
        ctx.translate(width / 2, height / 2)
        ctx.scale(2, 1)
        const gradient = ctx.createRadialGradient(0, 0, minRadius, 0, 0, maxRadius)
        gradient.addColorStop(0, Qt.rgba(1, 0, 0, 0.9))
        gradient.addColorStop(0.1, Qt.rgba(1, 0, 0, 0.3))
        gradient.addColorStop(0.5, Qt.rgba(1, 0.64, 0, 0.3))
        gradient.addColorStop(0.65, Qt.rgba(1, 0.64, 0, 0.2))
        gradient.addColorStop(0.95, Qt.rgba(0, 1, 0, 0.1))
        gradient.addColorStop(1, Qt.rgba(0, 1, 0, 0))
        ctx.strokeStyle = gradient
        ctx.lineWidth = band
        for (let s = 0; s < sectorCount; s++) {
            const range = sectors[s]
            if (!isFinite(range)) {
                continue // nothing known in this direction
            }
            // Canvas angles start at 3 o'clock: sector 0 is centred straight up.
            const start = (s - 0.5) * sectorRadians - Math.PI / 2
            const end = start + sectorRadians - sectorGapRadians
            const nearestLevel = Math.min(levels - 1, Math.floor((model.maxDistance - range) / levelMeters))
            for (let level = 0; level <= nearestLevel; level++) {
                const r = maxRadius - band / 2 - level * 2 * band
                ctx.beginPath()
                ctx.arc(0, 0, r, start, end, false)
                ctx.stroke()
            }
        }
        ctx.restore()

        if (showText) {
            ctx.font = "bold 10px sans-serif"
            ctx.textAlign = "center"
            ctx.textBaseline = "middle"
            ctx.fillStyle = "white"
            for (let s = 0; s < sectorCount; s++) {
                const range = sectors[s]
                if (!isFinite(range) || range >= model.maxDistance) {
                    continue
                }
                const middle = s * sectorRadians - Math.PI / 2
                const r = (maxRadius + minRadius) / 2
                ctx.fillText(rangeText(range), width / 2 + 2 * r * Math.cos(middle), height / 2 + r * Math.sin(middle))
            }
        }
    }
}
