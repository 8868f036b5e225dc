import QtQuick
import MOX

// Slide-to-confirm switch: drag the knob to the end (or hold the space bar for 1.5 s) to accept.
Rectangle {
    id: control

    property string confirmText
    property real fontPointSize: ScreenTools.defaultFontPointSize
    readonly property real _border: 4
    readonly property real _diameter: height - 2 * _border
    readonly property real _endX: width - _diameter - _border
    property bool _spaceSliding: false

    signal accept()

    MOXPalette { id: switchPalette; colorGroupEnabled: control.enabled }
    TextMetrics { id: confirmMetrics; font.pointSize: control.fontPointSize; font.family: ScreenTools.normalFontFamily; text: control.confirmText }

    implicitHeight: confirmMetrics.height * 2.5
    implicitWidth: confirmMetrics.advanceWidth + 2.5 * (implicitHeight - 2 * _border) + 4 * _border
    radius: height / 2
    color: switchPalette.windowCard
    focus: true

    // Returns the knob to the start and stops a space-bar slide.
    function resetSpaceBarSliding() {
        spaceAnimation.stop()
        _spaceSliding = false
        knob.x = _border
    }

    MOXLabel {
        x: control._border + control._diameter
        width: parent.width - x - control._border
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: control.confirmText
        font.pointSize: control.fontPointSize
    }

    Rectangle {
        id: knob
        objectName: "sliderSwitch_knob"
        x: control._border
        y: control._border
        width: control._diameter
        height: control._diameter
        radius: width / 2
        color: switchPalette.accent

        MOXColoredImage {
            anchors.centerIn: parent
            width: parent.width * 0.8
            height: width
            source: "/res/ArrowRight.svg"
            color: switchPalette.textPrimary
        }
    }

    // The drag area reaches 15 characters left of the knob; the knob follows the pointer between
    // the border and the end.
    MouseArea {
        id: dragArea
        objectName: "sliderSwitch_dragArea"
        x: knob.x - ScreenTools.defaultFontPixelWidth * 15
        y: 0
        width: knob.width + ScreenTools.defaultFontPixelWidth * 15
        height: control.height
        preventStealing: true

        property bool dragging: false
        property real _pressX: 0
        property real _pressKnobX: 0

        onPressed: (mouse) => {
            _pressX = mapToItem(control, mouse.x, mouse.y).x
            _pressKnobX = knob.x
            dragging = true
        }
        onPositionChanged: (mouse) => {
            if (dragging) {
                const pointerX = mapToItem(control, mouse.x, mouse.y).x
                knob.x = Math.max(control._border, Math.min(control._endX, _pressKnobX + pointerX - _pressX))
            }
        }
        onReleased: {
            dragging = false
            if (knob.x > control._endX - control._border) {
                control.accept()
            }
            knob.x = control._border
        }
        onCanceled: {
            dragging = false
            knob.x = control._border
        }
    }

    NumberAnimation {
        id: spaceAnimation
        target: knob
        property: "x"
        to: control._endX
        duration: 1500
        onFinished: {
            if (control._spaceSliding) {
                control._spaceSliding = false
                knob.x = control._border
                control.accept()
            }
        }
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier && visible && !dragArea.dragging) {
            event.accepted = true
            if (!event.isAutoRepeat && !_spaceSliding) {
                _spaceSliding = true
                spaceAnimation.from = knob.x
                spaceAnimation.start()
            }
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
            event.accepted = true
            resetSpaceBarSliding()
        }
    }
}
