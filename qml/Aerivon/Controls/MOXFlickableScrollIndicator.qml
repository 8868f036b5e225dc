import QtQuick
import MOX

// The fading scroll bar of a flickable (its parent).
Rectangle {
    id: indicator

    enum Orientation { Vertical, Horizontal }

    property int orientation: MOXFlickableScrollIndicator.Vertical
    readonly property Flickable _flickable: parent
    readonly property bool _vertical: orientation === MOXFlickableScrollIndicator.Vertical
    property bool showIndicator: _flickable !== null && (_vertical
        ? ((_flickable.flickableDirection === Flickable.AutoFlickDirection || _flickable.flickableDirection === Flickable.VerticalFlick
            || _flickable.flickableDirection === Flickable.HorizontalAndVerticalFlick) && _flickable.contentHeight > _flickable.height)
        : ((_flickable.flickableDirection === Flickable.AutoFlickDirection || _flickable.flickableDirection === Flickable.HorizontalFlick
            || _flickable.flickableDirection === Flickable.HorizontalAndVerticalFlick) && _flickable.contentWidth > _flickable.width))

    z: 10
    visible: showIndicator
    color: _flickable && _flickable.indicatorColor !== undefined ? _flickable.indicatorColor : "white"
    readonly property real _shownOpacity: 0.5
    // How far the fade has gone (0 shown, 1 gone): 2 s with a quintic ease-in.
    property real _fadeProgress: 0
    opacity: _shownOpacity * (1 - Math.pow(_fadeProgress, 5))
    radius: ScreenTools.defaultFontPixelWidth / 4

    x: !_flickable ? 0 : (_vertical ? _flickable.width - width : _flickable.width * _flickable.contentX / Math.max(1, _flickable.contentWidth))
    y: !_flickable ? 0 : (_vertical ? _flickable.height * _flickable.contentY / Math.max(1, _flickable.contentHeight) : _flickable.height - height)
    width: !_flickable ? 0 : (_vertical ? ScreenTools.defaultFontPixelWidth / 2 : _flickable.width * _flickable.width / Math.max(1, _flickable.contentWidth))
    height: !_flickable ? 0 : (_vertical ? _flickable.height * _flickable.height / Math.max(1, _flickable.contentHeight) : ScreenTools.defaultFontPixelWidth / 2)

    readonly property bool _stays: _flickable !== null && _flickable.indicatorsStay === true
    readonly property bool fading: fadeHold.running || fadeAnimation.running

    // Once nothing moves: the bar fades, or stays shown where the flickable asks for that.
    function _fadeOut() {
        _show()
        if (!_stays) {
            fadeHold.restart()
        }
    }
    function _show() {
        fadeHold.stop()
        fadeAnimation.stop()
        _fadeProgress = 0
    }

    // The fade's first third takes the bar's opacity from 0.5 to 0.498, less than half a step of
    // its drawn alpha: it is waited out without an animation, which would have the window drawn
    // at the animation's frame rate to show nothing new (a start's first frames included).
    readonly property real _heldShare: 0.33
    readonly property int _fadeMs: 2000
    Timer {
        id: fadeHold
        interval: indicator._fadeMs * indicator._heldShare
        onTriggered: fadeAnimation.start()
    }
    NumberAnimation {
        id: fadeAnimation
        target: indicator
        property: "_fadeProgress"
        from: indicator._heldShare
        to: 1
        duration: indicator._fadeMs * (1 - indicator._heldShare)
    }

    // A bar that stays is kept shown as the sizes change. A fading or faded bar is left as it is:
    // content whose height changes every second (a page of live figures) would otherwise start
    // the fade again each time, show the bar again and again, and have the window drawn at the
    // fade's frame rate for as long as the figures move.
    function _keepShownIfStaying() {
        if (_stays) {
            _show()
        }
    }

    Connections {
        target: indicator._flickable
        function onMovementStarted() { indicator._show() }
        function onMovementEnded() { indicator._fadeOut() }
        function onContentHeightChanged() { indicator._keepShownIfStaying() }
    }
    on_StaysChanged: _fadeOut()
    // Shown once, fading, whenever the content comes not to fit. Looked at once the bindings of
    // this turn have settled: content and view heights that change together (a drawer following
    // its content) make the bar visible for an instant only, and that must not start a fade.
    onVisibleChanged: if (visible) Qt.callLater(indicator._fadeOutIfStillVisible)
    function _fadeOutIfStillVisible() {
        if (visible) {
            _fadeOut()
        }
    }
    onHeightChanged: _keepShownIfStaying()
    onWidthChanged: _keepShownIfStaying()
    // A bar not shown yet (content that fits, a page not on the screen) starts no fade: it would
    // have the window drawn at the fade's frame rate for nothing. It fades once it shows.
    Component.onCompleted: if (visible || _stays) _fadeOut()
}
