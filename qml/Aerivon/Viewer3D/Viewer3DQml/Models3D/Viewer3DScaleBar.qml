import QtQuick

import MOX
import Aerivon
import Aerivon.Controls
import Aerivon.Viewer3D

// The ground distance that a fixed screen length covers at the camera's orbit distance (the
// ground plane through the screen centre), in metres or in feet and miles.
Item {
    id: scaleBar

    property Viewer3DCameraController controller
    // Fade out some time after each scale change.
    property bool autoHide: false

    readonly property real _sceneToMeters: 0.1
    readonly property var _scaleLengthsMeters: [5, 10, 25, 50, 100, 150, 250, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000,
        200000, 500000, 1000000, 2000000]
    readonly property var _scaleLengthsFeet: [10, 25, 50, 100, 250, 500, 1000, 2000, 3000, 4000, 5280, 10560, 26400, 52800, 132000,
        264000, 528000, 1320000, 2640000, 5280000]

    width: rightEnd.x + rightEnd.width
    height: rightEnd.y + rightEnd.height

    onControllerChanged: triggerRecalc()
    Component.onCompleted: triggerRecalc()

    Connections {
        target: scaleBar.controller
        function onDistanceChanged() { scaleBar.triggerRecalc() }
        function onViewportSizeChanged() { scaleBar.triggerRecalc() }
        function onFieldOfViewChanged() { scaleBar.triggerRecalc() }
    }

    Connections {
        target: Aerivon.unitsConversion
        function onUnitsChanged() { scaleBar.triggerRecalc() }
    }

    MOXPalette { id: palette }

    MOXLabel {
        id: scaleText
        objectName: "scaleText"
        anchors.left: parent.left
        anchors.right: rightEnd.right
        horizontalAlignment: Text.AlignRight
        font.bold: true
        text: "0 m"
    }

    Rectangle {
        id: leftEnd
        anchors.top: scaleText.bottom
        anchors.left: parent.left
        width: 2
        height: ScreenTools.defaultFontPixelHeight
        color: palette.textPrimary
    }

    Rectangle {
        id: centerLine
        objectName: "scaleCenterLine"
        anchors.bottomMargin: 2
        anchors.bottom: leftEnd.bottom
        anchors.left: leftEnd.right
        height: 2
        width: 0
        color: palette.textPrimary
    }

    Rectangle {
        id: rightEnd
        objectName: "scaleRightEnd"
        anchors.top: leftEnd.top
        anchors.left: centerLine.right
        width: 2
        height: ScreenTools.defaultFontPixelHeight
        color: palette.textPrimary
    }

    Timer {
        id: hideTimer
        interval: 3000
        onTriggered: fadeOut.start()
    }

    NumberAnimation {
        id: fadeOut
        target: scaleBar
        property: "opacity"
        from: 1
        to: 0
        duration: 500
    }

    function formatDistanceMeters(meters) {
        let distance = Math.round(meters)
        if (distance > 1000) {
            if (distance > 100000) {
                distance = Math.round(distance / 1000)
            } else {
                distance = Math.round(distance / 100) / 10
            }
            return distance.toString() + " " + qsTr("km")
        }
        return distance.toString() + " " + qsTr("m")
    }

    function formatDistanceFeet(feet) {
        let distance = Math.round(feet)
        if (distance >= 5280) {
            distance = Math.round(distance / 5280)
            return distance.toString() + " " + (distance === 1 ? qsTr("mile") : qsTr("miles"))
        }
        return distance.toString() + " " + qsTr("ft")
    }

    function _applyNiceLength(length, pixelLength, steps) {
        if (length === 0) {
            return 0
        }
        let ratio = 1
        let chosen = -1
        for (let i = 0; i < steps.length - 1; ++i) {
            if (length < (steps[i] + steps[i + 1]) / 2) {
                chosen = steps[i]
                break
            }
        }
        if (chosen < 0) {
            chosen = steps[steps.length - 1]
        }
        ratio = chosen / length
        centerLine.width = pixelLength * ratio - leftEnd.width * 2
        return chosen
    }

    function calculateScale() {
        if (!controller) {
            return
        }
        const metersPer100Px = controller.sceneUnitsPerPixel() * 100 * _sceneToMeters
        if (metersPer100Px <= 0) {
            return
        }
        const units = Aerivon.settingsManager ? Aerivon.settingsManager.unitsSettings.horizontalDistanceUnits.value : -1
        if (units === UnitsSettings.HorizontalDistanceUnitsFeet) {
            scaleText.text = formatDistanceFeet(_applyNiceLength(metersPer100Px * 3.2808399, 100, _scaleLengthsFeet))
        } else {
            scaleText.text = formatDistanceMeters(_applyNiceLength(metersPer100Px, 100, _scaleLengthsMeters))
        }
    }

    function triggerRecalc() {
        calculateScale()
        if (autoHide) {
            hideTimer.restart()
            fadeOut.stop()
            opacity = 1
        }
    }
}
