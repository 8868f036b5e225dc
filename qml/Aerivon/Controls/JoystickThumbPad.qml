import QtQuick
import MOX
import Aerivon.Controls

// One on-screen thumb stick. xAxis runs -1 (left) to 1, yAxis -1 (down) to 1, or 0 to 1 in
// positive-only mode (a throttle). The stick follows one touch point; on release x recentres,
// and y too when yAxisReCenter is set. uiRealX and uiTotalWidth (the pad's place in the window
// and the width of the whole joystick view) decide which touches the pad takes.
Item {
    id: pad

    property real xAxis: 0
    property real yAxis: 0
    property bool yAxisPositiveRangeOnly: false
    property bool yAxisReCenter: false
    property real xPositionDelta: 0
    property real yPositionDelta: 0
    property bool touchActive: false
    property bool lightColors: false
    property real uiRealX: 0
    property real uiTotalWidth: 0

    property real stickPositionX: width / 2
    property real stickPositionY: yAxisReCenter ? height / 2 : height
    property bool _following: false
    property bool _inResize: false
    property bool _reCenterSwitchedOffBefore: false
    readonly property real _hatDiameter: ScreenTools.defaultFontPixelHeight

    MOXPalette { id: padPalette }

    onStickPositionXChanged: _updateX()
    onStickPositionYChanged: _updateY()
    onWidthChanged: { _updateX(); _updateY() }
    onHeightChanged: _updateY()

    function _updateX() {
        if (visible && width > 0) {
            xAxis = stickPositionX / width * 2 - 1
        }
    }
    function _updateY() {
        if (!visible || _inResize || height <= 0) {
            return
        }
        const range = yAxisPositiveRangeOnly ? 1 : 2
        const upFraction = 1 - stickPositionY / height
        yAxis = upFraction * range - (yAxisPositiveRangeOnly ? 0 : 1)
    }

    onYAxisReCenterChanged: {
        if (yAxisReCenter) {
            yAxis = yAxisPositiveRangeOnly ? 0.5 : 0
            stickPositionY = height / 2
        } else if (!_reCenterSwitchedOffBefore) {
            _reCenterSwitchedOffBefore = true
            yAxis = yAxisPositiveRangeOnly ? 0 : -1
            stickPositionY = height
        } else {
            yAxis = yAxisPositiveRangeOnly ? 0.5 : 0
            stickPositionY = height / 2
        }
    }

    // Puts the stick where `yPositionAfterResize` (an axis value) belongs, without recomputing yAxis.
    function resize(yPositionAfterResize) {
        if (height <= 0) {
            return
        }
        _inResize = true
        const range = yAxisPositiveRangeOnly ? 1 : 2
        const upFraction = (yPositionAfterResize + (yAxisPositiveRangeOnly ? 0 : 1)) / range
        stickPositionY = (1 - upFraction) * height
        stickPositionX = width / 2
        _inResize = false
    }

    function reCenter() {
        _following = false
        xPositionDelta = 0
        yPositionDelta = 0
        stickPositionX = width / 2
        if (yAxisReCenter) {
            stickPositionY = height / 2
        }
    }

    // Whether a touch at `touchX` (in the pad) is taken.
    function touchTaken(touchX) {
        const c = width / 2
        const limited = uiRealX >= c
        const rightPad = x > uiTotalWidth / 2
        const maximum = rightPad ? uiTotalWidth - uiRealX - x - c : uiRealX
        if (!limited) {
            return rightPad ? touchX <= maximum : touchX >= maximum
        }
        return rightPad ? (touchX >= 0 && touchX <= 1.75 * c) : (touchX >= 0.25 * c && touchX <= 2 * c)
    }

    function thumbDown(touchX, touchY) {
        touchActive = true
        if (!touchTaken(touchX)) {
            return false
        }
        const c = width / 2
        xPositionDelta = touchX - c
        yPositionDelta = yAxisPositiveRangeOnly ? touchY - stickPositionY : touchY - c
        _following = true
        thumbMoved(touchX, touchY)
        return true
    }

    function thumbMoved(touchX, touchY) {
        if (!_following) {
            return
        }
        stickPositionX = Math.max(0, Math.min(width, touchX))
        stickPositionY = Math.max(0, Math.min(height, touchY))
    }

    function thumbUp() {
        touchActive = false
        reCenter()
    }

    Image {
        anchors.fill: parent
        source: "/qmlimages/JoystickBezel.svg"
        sourceSize.width: width
        sourceSize.height: height
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: padPalette.window
        opacity: 0.5
        border.width: 2
        border.color: padPalette.textPrimary
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: parent.width / 4
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: padPalette.textPrimary
    }

    Rectangle {
        objectName: "joystickThumbPad_hat"
        width: pad._hatDiameter
        height: width
        radius: width / 2
        x: pad.stickPositionX - width / 2
        y: pad.stickPositionY - height / 2
        color: Qt.rgba(padPalette.textPrimary.r, padPalette.textPrimary.g, padPalette.textPrimary.b, 0.5)
        border.width: 1
        border.color: padPalette.textPrimary
    }

    MultiPointTouchArea {
        anchors.fill: parent
        anchors.bottomMargin: pad.yAxisReCenter ? 0 : -pad._hatDiameter / 2
        minimumTouchPoints: 1
        maximumTouchPoints: 1
        mouseEnabled: true
        onPressed: function(points) { pad.thumbDown(points[0].x, points[0].y) }
        onUpdated: function(points) { pad.thumbMoved(points[0].x, points[0].y) }
        onReleased: pad.thumbUp()
        onCanceled: pad.thumbUp()
    }
}
