import QtQuick
import MOX
import Aerivon.Controls

// The azimuth wedges of a vehicle's gimbals, drawn behind the vehicle marker: one per gimbal
// whose absolute yaw is a number, while the gimbal setting "showAzimuthIndicatorOnMap" is on.
// Each wedge is twice the marker's size, starts at the vehicle and opens in the gimbal's
// direction; the active gimbal's at full opacity, the others' at 0.4.
Item {
    id: control
    objectName: "gimbalAzimuthIndicator"

    // A gimbal controller: `gimbals` (a list model with count and get(i)) and `activeGimbal`.
    property var gimbalController: null
    property real markerSize: ScreenTools.defaultFontPixelHeight * 3
    // The map's bearing, subtracted so that the wedge points to its azimuth on a turned map.
    property real mapBearing: 0

    readonly property var _gimbals: gimbalController && gimbalController.gimbals ? gimbalController.gimbals : null
    readonly property var _settings: Aerivon.settingsManager ? Aerivon.settingsManager.gimbalControllerSettings : null
    readonly property bool showIndicator: _settings ? _settings.showAzimuthIndicatorOnMap.rawValue === true : true
    readonly property int wedgeCount: wedges.count

    function _factValue(fact) {
        if (fact === null || fact === undefined) {
            return NaN
        }
        const value = fact.rawValue !== undefined ? fact.rawValue : fact
        return typeof value === "number" ? value : Number(value)
    }

    width: markerSize
    height: markerSize
    // Hidden without wedges: a hidden item (and its repeater) is left out of the scene that is
    // walked every frame, which counts with many vehicles.
    visible: showIndicator && wedges.count > 0

    MOXPalette { id: wedgePalette }

    Repeater {
        id: wedges
        model: control.showIndicator && control._gimbals ? control._gimbals.count : 0

        delegate: Item {
            id: wedge
            required property int index
            readonly property var gimbal: control._gimbals ? control._gimbals.get(index) : null
            readonly property real yaw: gimbal ? control._factValue(gimbal.absoluteYaw) : NaN
            readonly property bool isActive: control.gimbalController && control.gimbalController.activeGimbal === gimbal

            objectName: "gimbalAzimuthWedge_" + index
            visible: isFinite(yaw)
            // Large enough for the wedge at any turn, centred on the marker.
            width: control.markerSize * 5
            height: width
            x: (control.width - width) / 2
            y: (control.height - height) / 2
            rotation: (isFinite(yaw) ? yaw : 0) + 180 - control.mapBearing
            opacity: isActive ? 1.0 : 0.4

            Canvas {
                id: wedgeCanvas
                objectName: "gimbalAzimuthWedgeCanvas"
                // Twice the marker, its centre one marker width from the vehicle: the tip sits on
                // the vehicle and the open end points away (after the half turn, along the yaw).
                width: control.markerSize * 2
                height: width
                x: (wedge.width - width) / 2
                y: wedge.height / 2 + control.markerSize - height / 2

                readonly property color indicatorColor: wedgePalette.mapIndicator
                onIndicatorColorChanged: requestPaint()
                Connections {
                    target: wedge
                    function onYawChanged() { wedgeCanvas.requestPaint() }
                }

                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const w = width, h = height
                    const cx = w / 2, cy = h / 2
                    const gradient = ctx.createLinearGradient(0, 0, 0, h)
                    gradient.addColorStop(0, indicatorColor)
                    gradient.addColorStop(0.3, Qt.rgba(1, 1, 1, 0))
                    gradient.addColorStop(0.5, Qt.rgba(1, 1, 1, 0.5))
                    ctx.globalAlpha = 0.9
                    ctx.fillStyle = gradient
                    ctx.beginPath()
                    ctx.moveTo(cx - 0.6 * w, cy + 0.6 * h)
                    ctx.lineTo(cx, cy - 0.5 * h)
                    ctx.lineTo(cx + 0.6 * w, cy + 0.6 * h)
                    ctx.lineTo(cx, cy + 0.2 * h)
                    ctx.closePath()
                    ctx.fill()
                }
            }
        }
    }
}
