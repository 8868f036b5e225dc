import QtQuick
import QtQuick.Controls
import MOX

// A touch-friendly number picker: a ruler of ticks scrolls under a fixed pointer in the middle,
// so a value can be set precisely on a small screen and over the map. A tap on the value box
// opens a field for typing the value.
Control {
    id: control

    property real value: 0
    property real from: 0
    property real to: 100
    required property int decimalPlaces
    required property real majorTickStepSize
    property string unitsString
    property string label

    readonly property real _pw: ScreenTools.defaultFontPixelWidth
    readonly property real _ph: ScreenTools.defaultFontPixelHeight
    readonly property real _pointerSize: _pw
    readonly property real _indicatorMargin: _pw / 2
    readonly property real _majorTickSpacing: 6 * _pw
    readonly property real _majorTickLength: _pointerSize + _indicatorMargin
    readonly property real _minorTickLength: _majorTickLength / 2
    readonly property real _valuePerPixel: majorTickStepSize / _majorTickSpacing
    readonly property int _tickDecimals: {
        const text = String(majorTickStepSize)
        const dot = text.indexOf(".")
        return dot < 0 ? 0 : text.length - dot - 1
    }
    readonly property real _centre: width / 2
    readonly property int _ticksBeyondPointer: Math.ceil(_centre / _majorTickSpacing)
    readonly property real _extension: _ticksBeyondPointer * majorTickStepSize
    readonly property real _firstMajorTickValue: Math.floor((from - _extension) / majorTickStepSize) * majorTickStepSize
    readonly property real _lastMajorTickValue: Math.floor((to + _extension) / majorTickStepSize) * majorTickStepSize
    readonly property real _firstTickOffset: _centre - (from - _firstMajorTickValue) / _valuePerPixel
    readonly property real _firstPixelValue: _firstMajorTickValue - _firstTickOffset * _valuePerPixel
    readonly property int _majorTickCount: Math.round((_lastMajorTickValue - _firstMajorTickValue) / majorTickStepSize) + 1
    readonly property real _rulerWidth: (to - _firstPixelValue) / _valuePerPixel + (width - _centre)
    readonly property real _captionHeight: label !== "" ? captionLabel.implicitHeight : 0
    property bool _completed: false

    function clampedRounded(v) {
        const clamped = Math.min(Math.max(Number(v), from), to)
        const factor = Math.pow(10, decimalPlaces)
        return Math.round(clamped * factor) / factor
    }
    function valueForX(x) { return _firstPixelValue + (_centre - x) * _valuePerPixel }
    function xForValue(v) { return _centre - (v - _firstPixelValue) / _valuePerPixel }

    function setValue(v) {
        const result = clampedRounded(v)
        if (result !== value) {
            value = result
            _placeRuler(false)
        }
    }

    function _placeRuler(animate) {
        rulerAnimation.stop()
        if (animate) {
            rulerAnimation.to = xForValue(value)
            rulerAnimation.start()
        } else {
            ruler.x = xForValue(value)
        }
    }

    implicitWidth: _pw * 40
    implicitHeight: background.height + valueBox.height
    focusPolicy: Qt.ClickFocus

    Component.onCompleted: {
        _placeRuler(false)
        _completed = true
    }
    onWidthChanged: if (_completed) _placeRuler(true)
    onValueChanged: if (!dragArea.drag.active && valueField.visible) valueField.visible = false

    MOXPalette { id: sliderPalette }

    NumberAnimation {
        id: rulerAnimation
        target: ruler
        property: "x"
        duration: 500
        easing.type: Easing.OutCubic
    }

    background: Rectangle {
        id: background
        width: control.width
        height: control._majorTickLength + control._ph / 3 + control._ph + control._captionHeight
        color: sliderPalette.window
        clip: true

        // A tap takes the focus and does not reach the map underneath.
        MouseArea {
            anchors.fill: parent
            onPressed: (mouse) => { control.forceActiveFocus(); mouse.accepted = true }
        }

        Item {
            id: ruler
            objectName: "valueSliderRuler"
            // Below the caption, so no tick crosses it.
            y: control._captionHeight
            width: control._rulerWidth
            height: parent.height - y

            Repeater {
                model: control._majorTickCount
                delegate: Item {
                    required property int index
                    readonly property real tickValue: control._firstMajorTickValue + control.majorTickStepSize * index
                    // Beyond the range the ruler goes on as greyed ticks, numbered only where a
                    // value can be set (no "-10 s" left of a duration's minimum).
                    readonly property bool _inRange: tickValue >= control.from && tickValue <= control.to
                    x: control._majorTickSpacing * index + control._firstTickOffset
                    opacity: _inRange ? 1 : 0.5
                    Rectangle { width: 1; height: control._majorTickLength; color: sliderPalette.textPrimary }
                    MOXLabel {
                        // A number cut by the edge of the slider reads as another number ("6" of
                        // "360"): only numbers that fit whole are shown.
                        readonly property real _centre: ruler.x + parent.x
                        visible: parent._inRange && _centre - width / 2 >= 0 && _centre + width / 2 <= background.width
                        anchors.horizontalCenter: parent.left
                        y: ruler.height - height - control._pw / 2
                        text: parent.tickValue.toFixed(control._tickDecimals)
                        font.pointSize: ScreenTools.smallFontPointSize
                    }
                }
            }

            Repeater {
                model: control._majorTickCount * 2
                delegate: Rectangle {
                    required property int index
                    readonly property real tickValue: control._firstMajorTickValue + control.majorTickStepSize / 2 * index
                    visible: index % 2 === 1
                    x: control._majorTickSpacing / 2 * index + control._firstTickOffset
                    width: 1
                    height: control._minorTickLength
                    color: sliderPalette.textPrimary
                    opacity: tickValue < control.from || tickValue > control.to ? 0.5 : 1
                }
            }

            MouseArea {
                id: dragArea
                anchors.fill: parent
                drag.target: ruler
                drag.axis: Drag.XAxis
                drag.minimumX: control.xForValue(control.to)
                drag.maximumX: 0
                onPressed: control.forceActiveFocus()
            }

            onXChanged: if (dragArea.drag.active) control.value = control.valueForX(x)
        }

        Rectangle {
            visible: control.label !== ""
            width: captionLabel.implicitWidth + control._pw
            height: captionLabel.implicitHeight
            color: sliderPalette.window
            opacity: 0.8
            MOXLabel { id: captionLabel; anchors.centerIn: parent; text: control.label }
        }
    }

    Item {
        id: valueBox
        objectName: "valueSliderBox"
        anchors.horizontalCenter: parent.horizontalCenter
        y: background.height - control._pointerSize
        readonly property string text: control.clampedRounded(control.value).toFixed(control.decimalPlaces) + (control.unitsString !== "" ? " " + control.unitsString : "")
        width: Math.max(boxLabel.implicitWidth + 2 * control._indicatorMargin, 2 * control._pointerSize + 2)
        height: boxLabel.implicitHeight + 2 * control._indicatorMargin + control._pointerSize

        Canvas {
            id: valueBoxCanvas
            anchors.fill: parent
            // Painted again in the colours of a new palette.
            Connections {
                target: sliderPalette
                function onPaletteChanged() { valueBoxCanvas.requestPaint() }
            }
            onPaint: {
                const ctx = getContext("2d")
                const p = control._pointerSize
                ctx.reset()
                ctx.fillStyle = sliderPalette.window
                ctx.strokeStyle = sliderPalette.textPrimary
                ctx.beginPath()
                ctx.moveTo(0.5, p)
                ctx.lineTo(width / 2 - p, p)
                ctx.lineTo(width / 2, 0.5)
                ctx.lineTo(width / 2 + p, p)
                ctx.lineTo(width - 0.5, p)
                ctx.lineTo(width - 0.5, height - 0.5)
                ctx.lineTo(0.5, height - 0.5)
                ctx.closePath()
                ctx.fill()
                ctx.stroke()
            }
            onWidthChanged: requestPaint()
        }

        MOXLabel {
            id: boxLabel
            objectName: "valueSliderText"
            anchors.horizontalCenter: parent.horizontalCenter
            y: control._pointerSize + control._indicatorMargin
            text: valueBox.text
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                valueField.text = control.clampedRounded(control.value).toFixed(control.decimalPlaces)
                valueField.visible = true
                valueField.forceActiveFocus()
            }
        }
    }

    MOXTextField {
        id: valueField
        objectName: "valueSliderField"
        anchors.horizontalCenter: valueBox.horizontalCenter
        y: valueBox.y + control._pointerSize
        width: Math.max(valueBox.width, control._pw * 10)
        visible: false
        numericValuesOnly: true
        showUnits: control.unitsString !== ""
        unitsLabel: control.unitsString
        onEditingFinished: {
            if (!visible) {
                return
            }
            visible = false
            const number = parseFloat(text)
            if (isFinite(number)) {
                control.value = control.clampedRounded(number)
                control._placeRuler(true)
            }
        }
    }
}
