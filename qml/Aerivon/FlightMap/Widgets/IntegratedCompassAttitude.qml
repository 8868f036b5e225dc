import QtQuick
import MOX
import Aerivon.Controls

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

    // The arcs read the vehicle's roll and pitch themselves: a new attitude runs no binding here.
    readonly property alias rollAngle: rollArc.reading
    readonly property alias pitchAngle: pitchArc.reading

    width: (compassRadius + extraInset) * 2
    height: width

    MOXPalette { id: integratedPalette }

    readonly property real _ringRadius: compassRadius + ringSpacing + ringThickness / 2
    readonly property real _arcSpan: 30

    // Roll on the upper arc (zero at the top); pitch on the same arc turned by 90° (zero at the
    // right), its value negated so that nose up draws upward.
    IntegratedAttitudeIndicator {
        id: rollArc
        objectName: "integratedAttitudeRoll"
        anchors.fill: parent
        fact: control.vehicle ? control.vehicle.roll : null
        valueLimit: 180
        span: control._arcSpan
        ringRadius: control._ringRadius
        ringThickness: control.ringThickness
        backgroundColor: integratedPalette.window
        valueColor: integratedPalette.accent
        tickColor: integratedPalette.textPrimary
        unknownTickColor: integratedPalette.textSecondary
    }
    IntegratedAttitudeIndicator {
        id: pitchArc
        objectName: "integratedAttitudePitch"
        anchors.fill: parent
        arcDirection: 90
        fact: control.vehicle ? control.vehicle.pitch : null
        valueLimit: 90
        negated: true
        span: control._arcSpan
        ringRadius: control._ringRadius
        ringThickness: control.ringThickness
        backgroundColor: integratedPalette.window
        valueColor: integratedPalette.accent
        tickColor: integratedPalette.textPrimary
        unknownTickColor: integratedPalette.textSecondary
    }

    // The compass's disc. The compass's own disc would be the same colour inside it: not drawn
    // (a rounded rectangle is drawn from a picture, and the software renderer hands a picture
    // drawn under several changed parts of the window to a pool of threads and waits for them).
    // A shape is redrawn whole in every frame by the software renderer: not used here.
    // The disc is drawn in bands of a third of its height: the software renderer blends a
    // picture over more than 96 rows on that pool of threads, and the turning arrow on the disc
    // drew it again in every frame the heading changed, so each such frame woke the pool and
    // waited for it. Each band reaches a pixel into the next, so no seam shows between them.
    Item {
        id: compassDisc
        objectName: "integratedCompassDisc"
        anchors.centerIn: parent
        width: control.compassRadius * 2
        height: width

        Repeater {
            model: 3
            delegate: Item {
                required property int index
                y: Math.floor(compassDisc.height * index / 3)
                width: compassDisc.width
                height: Math.min(compassDisc.height, Math.ceil(compassDisc.height * (index + 1) / 3) + 1) - y
                clip: true
                Rectangle {
                    y: -parent.y
                    width: compassDisc.width
                    height: compassDisc.height
                    radius: width / 2
                    color: integratedPalette.window
                }
            }
        }
    }

    MOXCompassWidget {
        anchors.centerIn: parent
        size: control.compassRadius * 2 - control._compassBorder
        vehicle: control.vehicle
        usedByMultipleVehicleList: control.usedByMultipleVehicleList
        showBackground: control.usedByMultipleVehicleList
    }
}
