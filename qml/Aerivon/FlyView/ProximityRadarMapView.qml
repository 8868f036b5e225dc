import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The distance sensors of one vehicle drawn around it on the map: eight 45° sectors (sector 0
// ahead of the vehicle) as red arcs at the measured distance, and the sensors' limit as a white
// circle, turned with the vehicle's heading.
MapQuickItem {
    id: control
    objectName: "proximityRadarMapView"

    property var vehicle: null
    property var map: null

    ProximityRadarValues {
        id: proximityValues
        vehicle: control.vehicle
    }
    readonly property var distances: proximityValues.distances
    readonly property real maxDistance: proximityValues.maxDistance
    // Turned with the heading only while shown: a hidden radar that followed it would be made
    // again with every heading the vehicle reports, and ask the window for a frame each time.
    readonly property real _heading: visible && vehicle && vehicle.vehicle ? Number(vehicle.vehicle.heading.rawValue) : NaN
    property real pixelsPerMeter: 0
    readonly property real _cap: map ? 4 * Math.max(map.width, map.height) : 4096
    readonly property real _size: Math.min(_cap, 2 * Math.max(isFinite(maxDistance) ? maxDistance : 0, ...distances.filter(d => isFinite(d)), 0) * pixelsPerMeter + 8)

    visible: proximityValues.telemetryAvailable && vehicle.coordinate.isValid && pixelsPerMeter > 0
    // Follows the vehicle only while shown: a vehicle without distance sensors (most of them)
    // costs nothing when it moves.
    coordinate: visible ? vehicle.coordinate : QtPositioning.coordinate()
    anchorPoint: Qt.point(_size / 2, _size / 2)
    opacity: 0.5
    z: Aerivon.zOrderVehicles - 1

    function updateScale() {
        if (!map) {
            pixelsPerMeter = 0
            return
        }
        const a = map.toCoordinate(Qt.point(0, 0), false)
        const b = map.toCoordinate(Qt.point(100, 0), false)
        const meters = a.isValid && b.isValid ? a.distanceTo(b) : NaN
        pixelsPerMeter = isFinite(meters) && meters > 0 ? 100 / meters : 0
    }
    Component.onCompleted: updateScale()
    Timer { id: scaleTimer; interval: 100; onTriggered: control.updateScale() }
    Connections {
        target: control.map
        function onWidthChanged() { scaleTimer.restart() }
        function onHeightChanged() { scaleTimer.restart() }
        function onZoomLevelChanged() { scaleTimer.restart() }
    }
    onDistancesChanged: radar.requestPaint()
    onPixelsPerMeterChanged: radar.requestPaint()

    sourceItem: Canvas {
        id: radar
        width: control._size
        height: control._size
        rotation: isFinite(control._heading) ? control._heading : 0
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const c = width / 2
            const stroke = ScreenTools.defaultFontPixelHeight / 4
            ctx.lineWidth = stroke
            const cap = control._cap / 2
            if (isFinite(control.maxDistance) && control.maxDistance > 0) {
                ctx.strokeStyle = "white"
                ctx.beginPath()
                ctx.arc(c, c, Math.min(cap, control.maxDistance * control.pixelsPerMeter), 0, 2 * Math.PI)
                ctx.stroke()
            }
            ctx.strokeStyle = "red"
            for (let i = 0; i < 8; i++) {
                const d = control.distances[i]
                if (!isFinite(d)) {
                    continue
                }
                // Sector i is centred on i × 45° clockwise from ahead; canvas angles start at east.
                const centre = (i * 45 - 90) * Math.PI / 180
                const half = 22.5 * Math.PI / 180
                ctx.beginPath()
                ctx.arc(c, c, Math.min(cap, d * control.pixelsPerMeter), centre - half, centre + half)
                ctx.stroke()
            }
        }
    }
}
