import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// The value a guided action needs (altitude, take-off height, speed), picked on a vertical scale
// at the right edge of the fly view. Values are in display units; the shown value is clamped to
// the range and rounded the way it is shown, and that is what `getOutputValue` returns.
Rectangle {
    id: control

    readonly property int sliderTypeAltitude: 0
    readonly property int sliderTypeTakeoff: 1
    readonly property int sliderTypeSpeed: 2

    property int sliderType: sliderTypeAltitude
    property real minValue: 0
    property real maxValue: 100
    property string displayText
    // True once the operator moved the slider or typed a value since the last set-up.
    property bool changedByOperator: false
    property var unitsConversion: Aerivon.unitsConversion

    readonly property string _unit: unitsConversion
                                    ? (sliderType === sliderTypeSpeed ? unitsConversion.appSettingsSpeedUnitsString : unitsConversion.appSettingsVerticalDistanceUnitsString)
                                    : "m"
    readonly property int _decimals: unitsConversion && unitsConversion.appSettingsVerticalDistanceUnitsString === "m" ? 1 : 0
    readonly property real _shownValue: _round(_clamp(slider.value))

    // Wide enough for the pointer to show the longest value of the range with its unit.
    width: Math.max(ScreenTools.defaultFontPixelWidth * 12,
                    ScreenTools.defaultFontPixelHeight + ScreenTools.defaultFontPixelWidth * 5.5 + widestValue.advanceWidth)
    color: Qt.rgba(sliderPalette.window.r, sliderPalette.window.g, sliderPalette.window.b, 0.5)
    visible: false

    MOXPalette { id: sliderPalette }
    TextMetrics {
        id: widestValue
        font: valueLabel.font
        text: {
            const low = control.minValue.toFixed(control._decimals) + " " + control._unit
            const high = control.maxValue.toFixed(control._decimals) + " " + control._unit
            return low.length > high.length ? low : high
        }
    }

    // Swallows the clicks that would otherwise reach the map.
    MouseArea { anchors.fill: parent; onWheel: (wheel) => wheel.accepted = true }

    function setupSlider(type, minimum, maximum, current, label) {
        sliderType = type
        minValue = Math.min(minimum, maximum)
        maxValue = Math.max(minimum, maximum)
        displayText = label
        setCurrentValue(current, false)
        changedByOperator = false
    }

    // Sets the value as the operator chose it (setupSlider puts the starting value).
    function setCurrentValue(value, animate) {
        changedByOperator = true
        valueField.visible = false
        const target = _clamp(Number(value))
        if (animate === false) {
            valueAnimation.stop()
            slider.value = target
        } else {
            valueAnimation.to = target
            valueAnimation.restart()
        }
    }

    function getOutputValue() {
        return _shownValue
    }

    function _clamp(value) {
        if (isNaN(value)) {
            return minValue
        }
        return Math.min(maxValue, Math.max(minValue, value))
    }

    function _round(value) {
        const factor = Math.pow(10, _decimals)
        return Math.round(value * factor) / factor
    }

    NumberAnimation {
        id: valueAnimation
        target: slider
        property: "value"
        duration: 500
        easing.type: Easing.OutCubic
    }

    MOXLabel {
        id: label
        objectName: "guidedValueSlider_label"
        anchors.top: parent.top
        anchors.topMargin: ScreenTools.defaultFontPixelHeight * 0.5
        anchors.horizontalCenter: parent.horizontalCenter
        text: control.displayText
        font.pointSize: ScreenTools.smallFontPointSize
    }

    Slider {
        id: slider
        objectName: "guidedValueSlider_slider"
        anchors.top: label.bottom
        anchors.bottom: parent.bottom
        anchors.margins: ScreenTools.defaultFontPixelHeight
        anchors.left: parent.left
        width: ScreenTools.defaultFontPixelWidth * 4
        orientation: Qt.Vertical
        from: control.minValue
        to: control.maxValue
        onMoved: {
            valueField.visible = false
            control.changedByOperator = true
        }
    }

    Rectangle {
        id: pointer
        objectName: "guidedValueSlider_pointer"
        anchors.left: slider.right
        anchors.right: parent.right
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth * 0.5
        y: slider.y + slider.topPadding + slider.visualPosition * slider.availableHeight - height / 2
        height: ScreenTools.defaultFontPixelHeight * 1.6
        radius: height / 4
        color: sliderPalette.accent

        MOXLabel {
            id: valueLabel
            objectName: "guidedValueSlider_value"
            anchors.centerIn: parent
            color: sliderPalette.accentText
            text: control._shownValue.toFixed(control._decimals) + " " + control._unit
            visible: !valueField.visible
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                valueField.text = control._shownValue.toFixed(control._decimals)
                valueField.visible = true
                valueField.forceActiveFocus()
            }
        }

        MOXTextField {
            id: valueField
            objectName: "guidedValueSlider_field"
            anchors.fill: parent
            visible: false
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onEditingFinished: {
                if (!visible) {
                    return
                }
                visible = false
                const typed = Number(text)
                if (!isNaN(typed)) {
                    control.setCurrentValue(typed, true)
                }
            }
        }
    }
}
