import QtQuick
import QtQuick.Shapes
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

    // The ring is drawn as shapes: a new roll or pitch only moves an arc's end, without running
    // a script or redrawing an image.
    readonly property real _ringRadius: compassRadius + ringSpacing + ringThickness / 2
    readonly property real _arcSpan: 30

    // The shown part of a value's arc: the value clamped to ±30°, none below 1° or unknown.
    function _valueSweep(value) {
        return (isNaN(value) || Math.abs(value) <= 1) ? 0 : Math.max(-_arcSpan, Math.min(_arcSpan, value))
    }

    Shape {
        id: ring
        objectName: "integratedAttitudeRing"
        anchors.fill: parent

        readonly property real centre: width / 2
        readonly property real rollSweep: control._valueSweep(control.rollAngle)
        readonly property real pitchSweep: control._valueSweep(-control.pitchAngle)
        readonly property real inner: control._ringRadius - control.ringThickness / 2
        readonly property real outer: control._ringRadius + control.ringThickness / 2

        // Roll: the upper arc (zero at -90°).
        ShapePath {
            strokeColor: integratedPalette.window
            strokeWidth: control.ringThickness
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.centre; centerY: ring.centre
                radiusX: control._ringRadius; radiusY: control._ringRadius
                startAngle: -90 - control._arcSpan; sweepAngle: 2 * control._arcSpan
            }
        }
        ShapePath {
            strokeColor: ring.rollSweep === 0 ? "transparent" : integratedPalette.accent
            strokeWidth: control.ringThickness
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.centre; centerY: ring.centre
                radiusX: control._ringRadius; radiusY: control._ringRadius
                startAngle: -90 + Math.min(0, ring.rollSweep); sweepAngle: Math.abs(ring.rollSweep)
            }
        }
        ShapePath {
            strokeColor: isNaN(control.rollAngle) ? integratedPalette.textSecondary : integratedPalette.textPrimary
            strokeWidth: 2
            fillColor: "transparent"
            startX: ring.centre; startY: ring.centre - ring.inner
            PathLine { x: ring.centre; y: ring.centre - ring.outer }
        }

        // Pitch: the same arc turned by 90° (zero at 0°, nose up draws upward).
        ShapePath {
            strokeColor: integratedPalette.window
            strokeWidth: control.ringThickness
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.centre; centerY: ring.centre
                radiusX: control._ringRadius; radiusY: control._ringRadius
                startAngle: -control._arcSpan; sweepAngle: 2 * control._arcSpan
            }
        }
        ShapePath {
            strokeColor: ring.pitchSweep === 0 ? "transparent" : integratedPalette.accent
            strokeWidth: control.ringThickness
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.centre; centerY: ring.centre
                radiusX: control._ringRadius; radiusY: control._ringRadius
                startAngle: Math.min(0, ring.pitchSweep); sweepAngle: Math.abs(ring.pitchSweep)
            }
        }
        ShapePath {
            strokeColor: isNaN(control.pitchAngle) ? integratedPalette.textSecondary : integratedPalette.textPrimary
            strokeWidth: 2
            fillColor: "transparent"
            startX: ring.centre + ring.inner; startY: ring.centre
            PathLine { x: ring.centre + ring.outer; y: ring.centre }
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
