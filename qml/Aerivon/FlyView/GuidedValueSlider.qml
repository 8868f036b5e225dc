import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// The value a guided action needs (altitude, take-off height, speed), picked on a vertical tape
// at the right edge of the fly view: the tape scrolls (and flicks) under a pointer fixed at its
// centre, with a major tick every 10 display units and a minor one half way. Values are in
// display units; the pointer shows the value clamped to the range and rounded the way it is
// shown, and that is what `getOutputValue` returns. A click on the pointer lets the operator
// type the value.
Rectangle {
    id: control

    readonly property int sliderTypeAltitude: 0
    readonly property int sliderTypeTakeoff: 1
    readonly property int sliderTypeSpeed: 2

    property int sliderType: sliderTypeAltitude
    property real minValue: 0
    property real maxValue: 100
    property string displayText
    // True once the operator moved the tape or typed a value since the last set-up.
    property bool changedByOperator: false
    property var unitsConversion: Aerivon.unitsConversion

    readonly property string _unit: unitsConversion
                                    ? (sliderType === sliderTypeSpeed ? unitsConversion.appSettingsSpeedUnitsString : unitsConversion.appSettingsVerticalDistanceUnitsString)
                                    : "m"
    readonly property int _decimals: !unitsConversion || unitsConversion.appSettingsVerticalDistanceUnitsString === "m" ? 1 : 0

    // Scale: 10 display units between major ticks, two large-font lines apart.
    readonly property real majorTickSpacing: 2 * largeMetrics.height
    readonly property real unitsPerPixel: 10 / majorTickSpacing
    readonly property real _halfTape: tape.height / 2
    // The tape's extent: the range plus the ticks that fit between the centre and an end, to the
    // last multiple of 10 whose label still lies on the tape (one further out lay beyond the
    // tape's content, where no scrolling shows it).
    readonly property real _labelHalfValue: largeMetrics.height / 2 * unitsPerPixel
    readonly property real tapeTopValue: Math.floor((maxValue + _halfTape * unitsPerPixel - _labelHalfValue) / 10) * 10
    readonly property real tapeBottomValue: Math.ceil((minValue - _halfTape * unitsPerPixel + _labelHalfValue) / 10) * 10
    // The value under the pointer: the value of the tape's first pixel less the scrolled
    // distance to the centre. The content starts with maxValue under the pointer.
    readonly property real pointerValue: (maxValue + _halfTape * unitsPerPixel) - (tape.contentY + _halfTape) * unitsPerPixel
    readonly property real _shownValue: _round(_clamp(pointerValue))

    // Wide enough for the tick labels and for the pointer showing the longest value with its unit.
    width: tickArea.width + pointer.width + ScreenTools.defaultFontPixelWidth
    color: Qt.rgba(sliderPalette.window.r, sliderPalette.window.g, sliderPalette.window.b, 0.5)
    visible: false

    MOXPalette { id: sliderPalette }
    FontMetrics { id: largeMetrics; font.pointSize: ScreenTools.largeFontPointSize; font.family: ScreenTools.normalFontFamily }
    TextMetrics {
        id: widestValue
        font: valueLabel.font
        text: {
            const low = control.minValue.toFixed(control._decimals) + " " + control._unit
            const high = control.maxValue.toFixed(control._decimals) + " " + control._unit
            return low.length > high.length ? low : high
        }
    }
    TextMetrics {
        id: widestTick
        font.pointSize: ScreenTools.largeFontPointSize
        font.family: ScreenTools.normalFontFamily
        text: {
            const top = String(control.tapeTopValue)
            const bottom = String(control.tapeBottomValue)
            return top.length > bottom.length ? top : bottom
        }
    }

    // Swallows the clicks and wheel turns that would otherwise reach the map.
    MouseArea { anchors.fill: parent; onWheel: (wheel) => wheel.accepted = true }

    function setupSlider(type, minimum, maximum, current, label) {
        sliderType = type
        minValue = Math.min(minimum, maximum)
        maxValue = Math.max(minimum, maximum)
        displayText = label
        setCurrentValue(current, false)
        changedByOperator = false
    }

    // Scrolls the tape so that the pointer shows the value (animated unless told not to).
    function setCurrentValue(value, animate) {
        changedByOperator = true
        valueField.visible = false
        const target = _contentYFor(_clamp(Number(value)))
        scrollAnimation.stop()
        tape.cancelFlick()
        if (animate === false) {
            tape.contentY = target
        } else {
            scrollAnimation.to = target
            scrollAnimation.start()
        }
    }

    function getOutputValue() {
        return _shownValue
    }

    function _contentYFor(value) {
        return (maxValue - value) / unitsPerPixel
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
        id: scrollAnimation
        target: tape
        property: "contentY"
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

    Flickable {
        id: tape
        objectName: "guidedValueSlider_tape"
        anchors.top: label.bottom
        anchors.topMargin: ScreenTools.defaultFontPixelHeight * 0.5
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        // From maxValue to minValue under the pointer: the tape never scrolls past the range.
        contentHeight: (control.maxValue - control.minValue) / control.unitsPerPixel + height
        contentWidth: width
        // One flick covers a large altitude range.
        Component.onCompleted: flickDeceleration = flickDeceleration / 2

        onMovementStarted: {
            scrollAnimation.stop()
            valueField.visible = false
            control.changedByOperator = true
        }
        onContentYChanged: if (moving) valueField.visible = false

        Item {
            id: tickArea
            width: ScreenTools.defaultFontPixelWidth * 2 + widestTick.advanceWidth
            height: tape.contentHeight

            Repeater {
                // Every 5 display units from the bottom of the tape to its top; none while the
                // slider is hidden (most of the time), so that it builds and updates no ticks then.
                model: control.visible ? Math.max(0, Math.round((control.tapeTopValue - control.tapeBottomValue) / 5) + 1) : 0

                delegate: Item {
                    required property int index
                    readonly property real value: control.tapeTopValue - index * 5
                    readonly property bool major: Math.round(value) % 10 === 0
                    readonly property bool inRange: value >= control.minValue - 1e-9 && value <= control.maxValue + 1e-9
                    objectName: major ? "guidedValueSlider_tick_" + value : ""
                    x: 0
                    // Where the pointer is when this value is under it.
                    y: (control.maxValue - value) / control.unitsPerPixel + control._halfTape
                    width: tickArea.width
                    opacity: inRange ? 1 : 0.5

                    Rectangle {
                        anchors.verticalCenter: parent.top
                        width: parent.major ? ScreenTools.defaultFontPixelWidth * 1.5 : ScreenTools.defaultFontPixelWidth * 0.75
                        height: 2
                        color: sliderPalette.textPrimary
                    }
                    MOXLabel {
                        visible: parent.major
                        anchors.verticalCenter: parent.top
                        x: ScreenTools.defaultFontPixelWidth * 1.75
                        text: parent.value
                        font.pointSize: ScreenTools.largeFontPointSize
                    }
                }
            }
        }
    }

    // The pointer at the centre of the tape, its tip at the ticks.
    Item {
        id: pointer
        objectName: "guidedValueSlider_pointer"
        anchors.right: parent.right
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth * 0.5
        y: tape.y + control._halfTape - height / 2
        width: widestValue.advanceWidth + ScreenTools.defaultFontPixelWidth * 2 + height / 2
        height: ScreenTools.defaultFontPixelHeight * 1.6

        Rectangle {
            // The tip: a square turned on its corner, half of it outside the box.
            width: parent.height / Math.SQRT2
            height: width
            x: -width / 2 + parent.height / 4
            anchors.verticalCenter: parent.verticalCenter
            rotation: 45
            color: sliderPalette.accent
        }
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: parent.height / 4
            radius: height / 4
            color: sliderPalette.accent
        }

        MOXLabel {
            id: valueLabel
            objectName: "guidedValueSlider_value"
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: parent.height / 8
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
                valueField.selectAll()
            }
        }

        MOXTextField {
            id: valueField
            objectName: "guidedValueSlider_field"
            anchors.fill: parent
            anchors.leftMargin: parent.height / 4
            visible: false
            showUnits: true
            unitsLabel: control._unit
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onEditingFinished: {
                if (!visible) {
                    return
                }
                visible = false
                const typed = Number(text)
                if (text.trim() !== "" && !isNaN(typed)) {
                    control.setCurrentValue(typed, true)
                }
            }
        }
    }
}
