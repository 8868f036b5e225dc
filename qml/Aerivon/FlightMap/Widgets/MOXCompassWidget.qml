import QtQuick
import MOX
import Aerivon.Controls
import "InstrumentValues.js" as InstrumentValues

// A vehicle's heading on a compass dial, north up (or nose up when the fly-view setting asks for
// it). An unknown heading hides the arrow and reads "--".
Item {
    id: control

    property real size: ScreenTools.defaultFontPixelHeight * 10
    property var vehicle: null
    property bool usedByMultipleVehicleList: false
    /// False where the compass sits on a disc of its own colour already.
    property bool showBackground: true

    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    readonly property bool _lockNoseUp: !usedByMultipleVehicleList && _flyViewSettings !== null && _flyViewSettings.lockNoseUpCompass.rawValue === true
    readonly property real headingAngle: vehicle && vehicle.heading ? InstrumentValues.heading(vehicle.heading.rawValue) : NaN
    readonly property bool headingKnown: !isNaN(headingAngle)
    readonly property real _dialRotation: _lockNoseUp && headingKnown ? -headingAngle : 0
    readonly property real _fontSize: Math.max(8, ScreenTools.defaultFontPointSize * size / (ScreenTools.defaultFontPixelHeight * 10) * (usedByMultipleVehicleList ? 0.5 : 1))

    width: size
    height: size

    MOXPalette { id: compassPalette }

    Rectangle {
        anchors.fill: parent
        visible: control.showBackground
        radius: width / 2
        color: compassPalette.window
        border.width: control.usedByMultipleVehicleList ? 1 : 0
        border.color: compassPalette.textPrimary
        opacity: control.usedByMultipleVehicleList && control.vehicle && !control.vehicle.armed ? 0.5 : 1
    }

    Item {
        id: dial
        anchors.fill: parent
        rotation: control._dialRotation
        visible: !control.usedByMultipleVehicleList

        Repeater {
            model: [{ text: "N", angle: 0 }, { text: "E", angle: 90 }, { text: "S", angle: 180 }, { text: "W", angle: 270 }]
            delegate: Item {
                required property var modelData
                anchors.fill: parent
                rotation: modelData.angle
                MOXLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: ScreenTools.defaultFontPixelHeight * 0.25
                    text: modelData.text
                    rotation: -modelData.angle - control._dialRotation
                    font.pointSize: control._fontSize
                    font.bold: modelData.text === "N"
                }
            }
        }
    }

    Canvas {
        id: arrow
        objectName: "compassHeadingArrow"
        visible: control.headingKnown
        width: control.size / 3
        height: width
        anchors.centerIn: parent
        rotation: control.headingKnown ? control.headingAngle + control._dialRotation : 0
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const w = width, h = height
            ctx.beginPath()
            ctx.moveTo(w / 2, 0)
            ctx.lineTo(w, h)
            ctx.lineTo(w / 2, h * 0.75)
            ctx.closePath()
            ctx.fillStyle = "#EE3424"
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(w / 2, 0)
            ctx.lineTo(0, h)
            ctx.lineTo(w / 2, h * 0.75)
            ctx.closePath()
            ctx.fillStyle = "#C72B27"
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(w / 2, 0)
            ctx.lineTo(w, h)
            ctx.lineTo(w / 2, h * 0.75)
            ctx.lineTo(0, h)
            ctx.closePath()
            ctx.strokeStyle = control.usedByMultipleVehicleList ? "#EE3424" : compassPalette.textPrimary
            ctx.lineWidth = 1
            ctx.stroke()
        }
        Connections {
            target: Aerivon.globalPalette
            function onPaletteChanged() { arrow.requestPaint() }
        }
    }

    // The heading in degrees, written four times a second while the heading streams (the arrow
    // follows every change) and at once for another vehicle.
    MOXPacedLabel {
        id: headingLabel
        objectName: "compassHeadingText"
        visible: !control.usedByMultipleVehicleList
        anchors.horizontalCenter: parent.horizontalCenter
        y: control.size * 0.74 - height / 2
        font.pointSize: control._fontSize
        fact: control.vehicle ? control.vehicle.heading : null

        function textNow() {
            return control.vehicle && control.vehicle.heading ? InstrumentValues.headingText(control.vehicle.heading.rawValue) : "--"
        }

        Connections {
            target: control
            function onVehicleChanged() { headingLabel.showNow(headingLabel.textNow()) }
        }
    }
}
