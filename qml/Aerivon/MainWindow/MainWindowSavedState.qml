import QtQuick
import QtQuick.Window
import Qt.labs.settings
import MOX
import Aerivon.Controls

// Saves and restores the main window's geometry and visibility (category "MainWindowState").
// A stored geometry that lies on no current screen is ignored, so the window never opens out of
// reach after a monitor was removed.
Item {
    id: control

    property var window: null

    readonly property bool _enabled: !ScreenTools.isMobile && !ScreenTools.isFakeMobile
                                     && Aerivon.corePlugin !== null && Aerivon.corePlugin.options.enableSaveMainWindowPosition
    property bool _restored: false

    visible: false

    Settings {
        id: savedState
        category: "MainWindowState"
        property int x: 0
        property int y: 0
        property int width: 0
        property int height: 0
        property int visibility: Window.Windowed
    }

    // True when the rectangle overlaps one of the screens by at least a title bar's worth.
    function geometryOnScreen(rx, ry, rw, rh, screens) {
        const minOverlap = 50
        for (let i = 0; i < screens.length; i++) {
            const s = screens[i]
            const left = Math.max(rx, s.virtualX)
            const top = Math.max(ry, s.virtualY)
            const right = Math.min(rx + rw, s.virtualX + s.width)
            const bottom = Math.min(ry + rh, s.virtualY + s.height)
            if (right - left >= minOverlap && bottom - top >= minOverlap) {
                return true
            }
        }
        return false
    }

    // Nothing stored (first start) or stored on no current screen: the window fills the free
    // area of its screen and is maximised, so that a window manager keeps it filling the screen.
    function _applyDefaultSize() {
        const screen = window.screen
        const screenWidth = screen ? screen.width : 1920
        const screenHeight = screen ? screen.height : 1080
        // The free area of the desktop leaves out panels and task bars; on one screen that is
        // this screen's free area.
        const freeWidth = screen && screen.desktopAvailableWidth > 0 ? Math.min(screen.desktopAvailableWidth, screenWidth) : screenWidth
        const freeHeight = screen && screen.desktopAvailableHeight > 0 ? Math.min(screen.desktopAvailableHeight, screenHeight) : screenHeight
        window.x = screen ? screen.virtualX : 0
        window.y = screen ? screen.virtualY : 0
        window.width = freeWidth
        window.height = freeHeight
        window.visibility = Window.Maximized
    }

    function _restore() {
        if (!window) {
            return
        }
        if (ScreenTools.isFakeMobile) {
            window.width = ScreenTools.screenWidth
            window.height = ScreenTools.screenHeight
        } else if (ScreenTools.isMobile) {
            window.showFullScreen()
        } else if (_enabled) {
            window.minimumWidth = Math.min(ScreenTools.defaultFontPixelWidth * 100, window.screen ? window.screen.width : 1920)
            window.minimumHeight = Math.min(ScreenTools.defaultFontPixelWidth * 50, window.screen ? window.screen.height : 1080)
            if (savedState.width !== 0 && savedState.height !== 0
                    && geometryOnScreen(savedState.x, savedState.y, savedState.width, savedState.height, Qt.application.screens)) {
                window.x = savedState.x
                window.y = savedState.y
                window.width = savedState.width
                window.height = savedState.height
                window.visibility = _storableVisibility(savedState.visibility) ? savedState.visibility : Window.Windowed
            } else {
                _applyDefaultSize()
            }
        } else {
            _applyDefaultSize()
        }
        _restored = true
    }

    // A hidden or minimised window (on its way out, or out of sight for a moment) is not how
    // the user wants it back: only windowed, maximised and full-screen states are kept.
    function _storableVisibility(visibility) {
        return visibility === Window.Windowed || visibility === Window.Maximized || visibility === Window.FullScreen
    }

    function _save() {
        if (!window) {
            return
        }
        if (window.visibility === Window.Windowed) {
            savedState.x = window.x
            savedState.y = window.y
            savedState.width = window.width
            savedState.height = window.height
        }
        if (_storableVisibility(window.visibility)) {
            savedState.visibility = window.visibility
        }
    }

    Timer {
        id: saveTimer
        interval: 500
        onTriggered: control._save()
    }

    Connections {
        target: control._enabled && control._restored ? control.window : null
        function onXChanged() { saveTimer.restart() }
        function onYChanged() { saveTimer.restart() }
        function onWidthChanged() { saveTimer.restart() }
        function onHeightChanged() { saveTimer.restart() }
        function onVisibilityChanged() { saveTimer.restart() }
        // A change made just before closing would otherwise be lost with the timer.
        function onClosing(close) { control._save() }
    }

    // The stored values are loaded when the Settings object completes, which is before this
    // handler runs; restoring earlier would apply the defaults and then store them over the
    // user's geometry.
    property bool _completed: false
    Component.onCompleted: {
        _completed = true
        if (window) {
            _restore()
        }
    }
    onWindowChanged: if (window && _completed) _restore()
}
