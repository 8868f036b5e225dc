import QtQuick
import QtQuick.Shapes
import MOX

// The panel a tool-strip button opens beside the strip, with an arrow pointing at the button.
Item {
    id: control

    property var toolStrip: null
    property real radius: ScreenTools.isMobile ? ScreenTools.defaultFontPixelHeight * 1.75 : ScreenTools.defaultFontPixelHeight * 1.25
    property real viewportMargins: 0

    readonly property real _arrowBaseHeight: radius
    readonly property real _arrowPointWidth: radius * 0.666
    readonly property real _dropMargin: ScreenTools.defaultFontPixelWidth
    readonly property real _viewportTop: 0
    readonly property real _viewportBottom: parent && parent.parent ? parent.parent.height - parent.y : 0
    property point _panelEdgeTopPoint: Qt.point(0, 0)
    property var _parentButton: null
    property var _clickCatcher: null
    property var _outsidePressWatch: null
    property real arrowTipY: 0

    MOXPalette { id: dropPalette }

    visible: false
    z: toolStrip ? toolStrip.z + 1 : 1

    // Places the panel beside point P (the button's top-right corner), kept inside the viewport.
    function computePosition(point, contentWidth, contentHeight, viewportTop, viewportBottom) {
        let w = contentWidth + 2 * _dropMargin + _arrowPointWidth
        let h = contentHeight + 2 * _dropMargin
        const px = point.x + _dropMargin
        let py = point.y - h / 2 + radius
        py = Math.min(py + h, viewportBottom) - h
        py = Math.max(py, viewportTop)
        h = Math.min(h, viewportBottom - viewportTop - py)
        return { x: px, y: py, width: w, height: h, arrowTipY: point.y + radius - py }
    }

    function _updatePosition() {
        if (!panelLoader.item) {
            return
        }
        const pos = computePosition(_panelEdgeTopPoint, panelLoader.item.width, panelLoader.item.height, _viewportTop, _viewportBottom)
        x = pos.x
        y = pos.y
        width = pos.width
        height = pos.height
        arrowTipY = pos.arrowTipY
    }

    function show(panelEdgeTopPoint, panelComponent, parentButton) {
        _parentButton = parentButton
        _panelEdgeTopPoint = panelEdgeTopPoint
        panelLoader.sourceComponent = panelComponent
        _updatePosition()
        visible = true
        if (!_clickCatcher && toolStrip && toolStrip.parent) {
            _clickCatcher = clickCatcherComponent.createObject(toolStrip.parent, { z: toolStrip.z - 1 })
        }
        if (!_outsidePressWatch && _clickCatcher && control.Window.contentItem) {
            _outsidePressWatch = outsidePressWatchComponent.createObject(control.Window.contentItem)
        }
    }

    // A press outside the view the strip stands in (on the toolbar above it, say) closes the panel
    // as well, so that the menu it opens is not drawn over this one.
    function _pressedAt(scenePoint) {
        if (!toolStrip || !toolStrip.parent) {
            return
        }
        const view = toolStrip.parent
        const p = view.mapFromItem(null, scenePoint.x, scenePoint.y)
        if ((p.x < 0) || (p.y < 0) || (p.x > view.width) || (p.y > view.height)) {
            hide()
        }
    }

    function hide() {
        if (_outsidePressWatch) {
            _outsidePressWatch.destroy()
            _outsidePressWatch = null
        }
        if (_clickCatcher) {
            _clickCatcher.destroy()
            _clickCatcher = null
            if (_parentButton) {
                _parentButton.checked = false
            }
            visible = false
            panelLoader.sourceComponent = undefined
        }
    }

    // Sees every press in the window without taking it: the press still reaches what is under it.
    Component {
        id: outsidePressWatchComponent
        MouseArea {
            anchors.fill: parent
            z: 1000000
            onPressed: function(mouse) {
                mouse.accepted = false
                control._pressedAt(mapToItem(null, mouse.x, mouse.y))
            }
        }
    }

    Component {
        id: clickCatcherComponent
        MouseArea {
            anchors.fill: parent
            onClicked: control.hide()
        }
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillColor: dropPalette.windowCard
            startX: control._arrowPointWidth; startY: 0
            PathLine { x: control.width; y: 0 }
            PathLine { x: control.width; y: control.height }
            PathLine { x: control._arrowPointWidth; y: control.height }
            PathLine { x: control._arrowPointWidth; y: Math.min(control.height, control.arrowTipY + control._arrowBaseHeight / 2) }
            PathLine { x: 0; y: control.arrowTipY }
            PathLine { x: control._arrowPointWidth; y: Math.max(0, control.arrowTipY - control._arrowBaseHeight / 2) }
            PathLine { x: control._arrowPointWidth; y: 0 }
        }
    }

    DeadMouseArea { anchors.fill: parent }

    MOXFlickable {
        anchors.fill: parent
        anchors.margins: control._dropMargin
        anchors.leftMargin: control._dropMargin + control._arrowPointWidth
        contentWidth: panelLoader.width
        contentHeight: panelLoader.height
        flickableDirection: Flickable.VerticalFlick

        Loader {
            id: panelLoader
            onLoaded: if ("dropPanel" in item) item.dropPanel = control
        }
    }

    Connections {
        target: panelLoader.item
        ignoreUnknownSignals: true
        function onWidthChanged() { control._updatePosition() }
        function onHeightChanged() { control._updatePosition() }
    }
}
