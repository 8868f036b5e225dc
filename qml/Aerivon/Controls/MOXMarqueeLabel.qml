import QtQuick
import MOX

// A label that scrolls its text in an endless loop while it is wider than maxWidth.
Item {
    id: control

    property color color: marqueePalette.textPrimary
    property alias font: firstCopy.font
    property string text
    property real maxWidth: textMetrics.advanceWidth
    readonly property real contentHeight: firstCopy.contentHeight
    readonly property real textWidth: textMetrics.advanceWidth
    readonly property real scrollDistance: textWidth + spaceMetrics.advanceWidth
    readonly property bool scrolling: textWidth > maxWidth
    readonly property int duration: text.length * 500

    property bool _completed: false

    MOXPalette { id: marqueePalette; colorGroupEnabled: control.enabled }

    clip: true
    implicitWidth: Math.min(textWidth, maxWidth)
    implicitHeight: firstCopy.contentHeight

    TextMetrics { id: textMetrics; font: firstCopy.font; text: control.text }
    TextMetrics { id: spaceMetrics; font: firstCopy.font; text: "  " }

    Text {
        id: firstCopy
        objectName: "marqueeFirstCopy"
        x: 0
        text: control.text
        color: control.color
        font.pointSize: ScreenTools.defaultFontPointSize
        font.family: ScreenTools.normalFontFamily
    }
    Text {
        id: secondCopy
        objectName: "marqueeSecondCopy"
        x: control.scrollDistance
        visible: control.scrolling
        text: control.text
        color: control.color
        font: firstCopy.font
    }

    NumberAnimation {
        id: firstAnimation
        target: firstCopy; property: "x"
        duration: control.duration
        onFinished: control._swapAndRestart()
    }
    NumberAnimation {
        id: secondAnimation
        target: secondCopy; property: "x"
        duration: control.duration
    }

    // Restarts the scrolling a moment after the text or font changed.
    Timer {
        id: restartTimer
        interval: 100
        onTriggered: control._restart()
    }

    function _startAnimations() {
        firstAnimation.from = firstCopy.x
        firstAnimation.to = firstCopy.x - scrollDistance
        secondAnimation.from = secondCopy.x
        secondAnimation.to = secondCopy.x - scrollDistance
        firstAnimation.start()
        secondAnimation.start()
    }

    function _swapAndRestart() {
        secondAnimation.stop()
        // The copy that just left the view starts again behind the other one.
        firstCopy.x = 0
        secondCopy.x = scrollDistance
        if (scrolling) {
            _startAnimations()
        }
    }

    function _restart() {
        firstAnimation.stop()
        secondAnimation.stop()
        firstCopy.x = 0
        secondCopy.x = scrollDistance
        if (scrolling) {
            _startAnimations()
        }
    }

    onScrollDistanceChanged: if (_completed) restartTimer.restart()
    onMaxWidthChanged: if (_completed) restartTimer.restart()
    Component.onCompleted: { _completed = true; _restart() }
}
