import QtQuick
import QtQuick.Window
import MOX
import Aerivon.Controls

// A small picture over the main view that two views share: a click swaps them, the corner
// icons collapse, resize and detach the small picture into its own window. Each view holds a
// PipState whose state says where it is. Which view is the full one and whether the picture is
// expanded are remembered across runs.
Item {
    id: pipView
    objectName: "pipView"

    property var item1: null
    property var item2: null
    property string item1IsFullSettingsKey: ""
    property bool show: true

    // The part of the parent it covers: all of it while expanded, the restore button otherwise.
    readonly property rect occupiedRect: !visible ? Qt.rect(0, parent ? parent.height : 0, 0, 0)
                                        : (_isExpanded ? Qt.rect(x, y, width, height)
                                                       : Qt.rect(x, y + height - _collapsedSize, _collapsedSize, _collapsedSize))
    readonly property bool isExpanded: _isExpanded
    readonly property var fullItem: _fullItem
    readonly property var pipItem: _pipOrWindowItem
    readonly property var detachedItem: _windowItem

    readonly property bool _isMobile: Qt.platform.os === "android" || Qt.platform.os === "ios"
    property var _fullItem: null
    property var _pipOrWindowItem: null
    property var _windowItem: null
    property bool _isExpanded: true
    property bool _componentComplete: false
    property real _pipSize: parent ? parent.width * 0.2 : 200
    readonly property real _minSizeFraction: 0.1
    readonly property real _maxSizeFraction: 0.75
    readonly property real _collapsedSize: ScreenTools.defaultFontPixelHeight * 2
    readonly property bool _fullIsDark: _fullItem && _fullItem.pipState ? _fullItem.pipState.isDark : true

    width: _pipSize
    height: width * 9 / 16
    visible: item2 !== null && item2 !== undefined && _windowItem === null && show

    Component.onCompleted: {
        _initForItems()
        _componentComplete = true
    }
    onItem1Changed: if (_componentComplete) { _initForItems() }
    onItem2Changed: if (_componentComplete) { _initForItems() }

    // Keeps the picture within its size limits when the parent's width changes.
    Connections {
        target: pipView.parent
        function onWidthChanged() {
            if (!pipView._componentComplete || !pipView.parent) {
                return
            }
            const w = pipView.parent.width
            if (pipView._pipSize > w * pipView._maxSizeFraction) {
                pipView._pipSize = w * pipView._maxSizeFraction
            } else if (pipView._pipSize < w * pipView._minSizeFraction) {
                pipView._pipSize = w * pipView._minSizeFraction
            }
        }
    }

    function _stateOf(item) { return item && item.pipState ? item.pipState : null }

    function _initForItems() {
        if (_componentComplete && _windowItem) {
            restoreWindow()
        }
        if (!item1) {
            // The main view is being replaced.
            _fullItem = null
            _pipOrWindowItem = null
            return
        }
        const item1IsFull = item1IsFullSettingsKey === "" ? true : Aerivon.loadBoolGlobalSetting(item1IsFullSettingsKey, true)
        if (item2) {
            _setItemState(item1, item1IsFull ? "full" : "pip")
            _setItemState(item2, item1IsFull ? "pip" : "full")
            _fullItem = item1IsFull ? item1 : item2
            _pipOrWindowItem = item1IsFull ? item2 : item1
        } else {
            _setItemState(item1, "full")
            _fullItem = item1
            _pipOrWindowItem = null
        }
        _isExpanded = Aerivon.loadBoolGlobalSetting("IsPIPVisible", true)
    }

    function _setItemState(item, state) {
        const s = _stateOf(item)
        if (s) {
            s.state = state
            // The same state again still needs the view in place (its parent may have changed).
            _place(item, state)
        }
    }

    // Moves `item` to where `state` puts it, filling its new parent.
    function _place(item, state) {
        if (!item) {
            return
        }
        let target = null
        if (state === "pip") {
            target = pipContent
        } else if (state === "full") {
            target = pipView.parent
        } else if (state === "window") {
            target = detachedWindow.contentItem
        }
        if (!target) {
            return
        }
        item.parent = target
        item.anchors.fill = target
        if (state === "window") {
            showWindow()
        }
    }

    function swap() {
        if (!item1 || !item2) {
            return
        }
        if (_windowItem) {
            restoreWindow()
        }
        const newFull = _pipOrWindowItem
        const newPip = _fullItem
        _fullItem = newFull
        _pipOrWindowItem = newPip
        _setItemState(newFull, "full")
        _setItemState(newPip, "pip")
        if (item1IsFullSettingsKey !== "") {
            Aerivon.saveBoolGlobalSetting(item1IsFullSettingsKey, _fullItem === item1)
        }
    }

    function setExpanded(expanded) {
        _isExpanded = expanded
        Aerivon.saveBoolGlobalSetting("IsPIPVisible", expanded)
    }

    // A drag of the resize icon: accepted only strictly inside the size limits.
    function resizeTo(newWidth) {
        if (!parent) {
            return false
        }
        if (newWidth > parent.width * _minSizeFraction && newWidth < parent.width * _maxSizeFraction) {
            _pipSize = newWidth
            return true
        }
        return false
    }

    function detachItem(item) {
        if (pipView._isMobile || !item1 || !item2 || (item !== item1 && item !== item2)) {
            return
        }
        if (item === _windowItem) {
            detachedWindow.raise()
            detachedWindow.requestActivate()
            return
        }
        if (_windowItem) {
            restoreWindow()
        }
        if (item === _fullItem) {
            swap()
        }
        const s = _stateOf(item)
        if (s) {
            s.state = "window"
        }
    }

    function showWindow() {
        if (!_pipOrWindowItem) {
            return
        }
        _windowItem = _pipOrWindowItem
        const s = _stateOf(_windowItem)
        detachedWindow.title = s ? s.windowTitle : qsTr("Detached view")
        detachedWindow.width = Math.max(pipView.width, pipView.parent ? pipView.parent.width / 2 : 0, detachedWindow.minimumWidth)
        detachedWindow.height = Math.max(detachedWindow.width * 9 / 16, detachedWindow.minimumHeight)
        detachedWindow.show()
        detachedWindow.raise()
        detachedWindow.requestActivate()
    }

    function restoreWindow() {
        const item = _windowItem
        _windowItem = null
        detachedWindow.hide()
        if (item) {
            _setItemState(item, "pip")
        }
    }

    Item {
        id: pipContent
        objectName: "pipView_content"
        anchors.fill: parent
        visible: pipView._isExpanded
        clip: true
    }

    MouseArea {
        id: pipMouseArea
        objectName: "pipView_swapArea"
        anchors.fill: parent
        visible: pipView._isExpanded
        hoverEnabled: true
        onClicked: pipView.swap()
    }

    readonly property bool _showIcons: pipView._isExpanded && (pipMouseArea.containsMouse || pipView._isMobile)
    readonly property real _iconSize: ScreenTools.defaultFontPixelHeight * 2.5

    MOXColoredImage {
        objectName: "pipView_resizeIcon"
        anchors.top: parent.top
        anchors.right: parent.right
        width: pipView._iconSize
        height: width
        source: "/qmlimages/pipResize.svg"
        color: "white"
        visible: pipView._showIcons || resizeArea.pressed
        MouseArea {
            id: resizeArea
            anchors.fill: parent
            property real _pressX: 0
            property real _pressWidth: 0
            onPressed: function(mouse) {
                _pressX = mapToItem(pipView.parent, mouse.x, mouse.y).x
                _pressWidth = pipView.width
            }
            onPositionChanged: function(mouse) {
                if (pressed) {
                    pipView.resizeTo(_pressWidth + mapToItem(pipView.parent, mouse.x, mouse.y).x - _pressX)
                }
            }
        }
    }

    MOXColoredImage {
        objectName: "pipView_detachIcon"
        anchors.top: parent.top
        anchors.left: parent.left
        width: pipView._iconSize
        height: width
        source: "/qmlimages/PiP.svg"
        color: "white"
        visible: pipView._showIcons && !pipView._isMobile
        MouseArea {
            anchors.fill: parent
            onClicked: pipView.detachItem(pipView._pipOrWindowItem)
        }
    }

    MOXColoredImage {
        objectName: "pipView_hideIcon"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: pipView._iconSize
        height: width
        source: "/qmlimages/pipHide.svg"
        color: "white"
        visible: pipView._showIcons
        MouseArea {
            anchors.fill: parent
            onClicked: pipView.setExpanded(false)
        }
    }

    Rectangle {
        objectName: "pipView_expandButton"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: pipView._collapsedSize
        height: width
        radius: ScreenTools.defaultFontPixelWidth / 2
        visible: !pipView._isExpanded
        color: Qt.rgba(0, 0, 0, pipView._fullIsDark ? 0.75 : 0.5)
        Image {
            anchors.fill: parent
            anchors.margins: parent.width * 0.15
            source: "/res/buttonRight.svg"
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
        }
        MouseArea {
            anchors.fill: parent
            onClicked: pipView.setExpanded(true)
        }
    }

    Window {
        id: detachedWindow
        objectName: "pipDetachedWindow"
        minimumWidth: ScreenTools.defaultFontPixelWidth * 40
        minimumHeight: ScreenTools.defaultFontPixelHeight * 12
        visible: false
        color: "black"
        onClosing: function(close) {
            close.accepted = false
            pipView.restoreWindow()
        }
    }
}
