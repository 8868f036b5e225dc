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
    opacity: _shownOpacity
    radius: ScreenTools.defaultFontPixelWidth / 4

    x: !_flickable ? 0 : (_vertical ? _flickable.width - width : _flickable.width * _flickable.contentX / Math.max(1, _flickable.contentWidth))
    y: !_flickable ? 0 : (_vertical ? _flickable.height * _flickable.contentY / Math.max(1, _flickable.contentHeight) : _flickable.height - height)
    width: !_flickable ? 0 : (_vertical ? ScreenTools.defaultFontPixelWidth / 2 : _flickable.width * _flickable.width / Math.max(1, _flickable.contentWidth))
    height: !_flickable ? 0 : (_vertical ? _flickable.height * _flickable.height / Math.max(1, _flickable.contentHeight) : ScreenTools.defaultFontPixelWidth / 2)

    readonly property bool _stays: _flickable !== null && _flickable.indicatorsStay === true
    readonly property bool fading: fadeAnimation.running

    // Once nothing moves: the bar fades, or stays shown where the flickable asks for that.
    function _fadeOut() {
        if (_stays) {
            fadeAnimation.stop()
            opacity = _shownOpacity
        } else {
            fadeAnimation.restart()
        }
    }

    NumberAnimation {
        id: fadeAnimation
        target: indicator
        property: "opacity"
        from: indicator._shownOpacity
        to: 0
        duration: 2000
        easing.type: Easing.InQuint
    }

    // A bar that stays is kept shown as the sizes change. A fading or faded bar is left as it is:
    // content whose height changes every second (a page of live figures) would otherwise start
    // the fade again each time, show the bar again and again, and have the window drawn at the
    // fade's frame rate for as long as the figures move.
    function _keepShownIfStaying() {
        if (_stays) {
            fadeAnimation.stop()
            opacity = _shownOpacity
        }
    }

    Connections {
        target: indicator._flickable
        function onMovementStarted() { fadeAnimation.stop(); indicator.opacity = indicator._shownOpacity }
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
