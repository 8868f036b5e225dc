import QtQuick
import MOX
import Aerivon.Controls
import "InstrumentValues.js" as InstrumentValues

// The compass with the attitude around it: roll on the upper arc of a ring, pitch on the same
// arc turned by 90° (nose up draws upward). Each arc shows ±30°; an unknown roll or pitch leaves
// its arc empty and greys its zero tick.
Item {
    id: control
    objectName: usedByMultipleVehicleList ? "" : "integratedCompassAttitude"

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var missionController: null
    property bool usedByMultipleVehicleList: false

    readonly property real _lineHeight: ScreenTools.defaultFontPixelHeight
    readonly property real compassRadius: usedByMultipleVehicleList ? _lineHeight * 1.25 : Math.min((Window.window ? Window.window.width : 1280) * 0.15 / 2, _lineHeight * 3.5)
    readonly property real _compassBorder: usedByMultipleVehicleList ? 0 : _lineHeight / 2
    readonly property real ringThickness: usedByMultipleVehicleList ? ScreenTools.defaultFontPixelWidth / 2 : _lineHeight * 0.75
    readonly property real ringSpacing: usedByMultipleVehicleList ? ScreenTools.defaultFontPixelWidth / 4 : _lineHeight / 4
    readonly property real extraInset: ringThickness + ringSpacing
    readonly property real extraValuesWidth: compassRadius

    readonly property real rollAngle: vehicle && vehicle.roll ? InstrumentValues.roll(vehicle.roll.rawValue) : NaN
    readonly property real pitchAngle: vehicle && vehicle.pitch ? InstrumentValues.pitch(vehicle.pitch.rawValue) : NaN

    width: (compassRadius + extraInset) * 2
    height: width

    MOXPalette { id: integratedPalette }

    onRollAngleChanged: ring.requestPaint()
    onPitchAngleChanged: ring.requestPaint()

    Canvas {
        id: ring
        objectName: "integratedAttitudeRing"
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const centre = width / 2
            const radius = control.compassRadius + control.ringSpacing + control.ringThickness / 2
            const span = Math.PI / 6
            // Zero of each arc, in canvas angles (0 = right, clockwise).
            const arcs = [{ zero: -Math.PI / 2, value: control.rollAngle }, { zero: 0, value: -control.pitchAngle }]
            ctx.lineWidth = control.ringThickness
            for (const arc of arcs) {
                ctx.beginPath()
                ctx.strokeStyle = integratedPalette.window
                ctx.arc(centre, centre, radius, arc.zero - span, arc.zero + span, false)
                ctx.stroke()
                if (!isNaN(arc.value) && Math.abs(arc.value) > 1) {
                    const clamped = Math.max(-30, Math.min(30, arc.value)) * Math.PI / 180
                    ctx.beginPath()
                    ctx.strokeStyle = integratedPalette.accent
                    ctx.arc(centre, centre, radius, Math.min(arc.zero, arc.zero + clamped), Math.max(arc.zero, arc.zero + clamped), false)
                    ctx.stroke()
                }
                ctx.beginPath()
                ctx.lineWidth = 2
                ctx.strokeStyle = isNaN(arc.value) ? integratedPalette.textSecondary : integratedPalette.textPrimary
                const inner = radius - control.ringThickness / 2
                const outer = radius + control.ringThickness / 2
                ctx.moveTo(centre + Math.cos(arc.zero) * inner, centre + Math.sin(arc.zero) * inner)
                ctx.lineTo(centre + Math.cos(arc.zero) * outer, centre + Math.sin(arc.zero) * outer)
                ctx.stroke()
                ctx.lineWidth = control.ringThickness
            }
        }
        Connections {
            target: Aerivon.globalPalette
            function onPaletteChanged() { ring.requestPaint() }
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: control.compassRadius * 2
        height: width
        radius: width / 2
        color: integratedPalette.window
    }

    MOXCompassWidget {
        anchors.centerIn: parent
        size: control.compassRadius * 2 - control._compassBorder
        vehicle: control.vehicle
        usedByMultipleVehicleList: control.usedByMultipleVehicleList
    }
}
