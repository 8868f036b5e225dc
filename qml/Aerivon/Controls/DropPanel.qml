import QtQuick
import QtQuick.Controls
import MOX

// Modal popup that drops beside a clicked rectangle, to the left when there is no room right.
Popup {
    id: control

    property Component sourceComponent
    property rect clickRect: Qt.rect(0, 0, 0, 0)
    property rect dropViewPort: Qt.rect(0, 0, parent ? parent.width : 0, parent ? parent.height : 0)

    readonly property real _innerMargin: ScreenTools.defaultFontPixelWidth / 2
    readonly property real _arrowPointWidth: ScreenTools.defaultFontPixelWidth * 2
    property bool _dropRight: true
    property real arrowY: height / 2

    modal: true
    focus: true
    dim: false
    clip: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    leftPadding: _innerMargin + (_dropRight ? _arrowPointWidth : 0)
    rightPadding: _innerMargin + (_dropRight ? 0 : _arrowPointWidth)
    topPadding: _innerMargin
    bottomPadding: _innerMargin

    // Position for a panel of the given size: {x, y, dropRight, arrowY}.
    function computePlacement(panelWidth, panelHeight) {
        let px = clickRect.x + clickRect.width
        let right = true
        if (px + panelWidth > dropViewPort.x + dropViewPort.width) {
            right = false
            px = clickRect.x - panelWidth
        }
        const centred = clickRect.y + clickRect.height / 2 - panelHeight / 2
        const py = Math.max(dropViewPort.y, Math.min(centred, dropViewPort.y + dropViewPort.height - panelHeight))
        return { x: px, y: py, dropRight: right, arrowY: panelHeight / 2 + (centred - py) }
    }

    function _place() {
        const placement = computePlacement(width, height)
        _dropRight = placement.dropRight
        x = placement.x
        y = placement.y
        arrowY = placement.arrowY
    }

    // Content that gets its size after the panel opened (a loader, a list) moves it again.
    onAboutToShow: _place()
    onWidthChanged: if (visible) _place()
    onHeightChanged: if (visible) _place()

    background: Item {
        Rectangle {
            x: control._dropRight ? control._arrowPointWidth : 0
            width: parent.width - control._arrowPointWidth
            height: parent.height
            color: Aerivon.globalPalette.windowCard
            radius: control._innerMargin
        }
        Rectangle {
            width: control._arrowPointWidth * 0.8
            height: width
            rotation: 45
            x: control._dropRight ? control._arrowPointWidth - width / 2 : parent.width - control._arrowPointWidth - width / 2
            y: control.arrowY - height / 2
            color: Aerivon.globalPalette.windowCard
        }
    }

    contentItem: MOXGroupBox {
        Loader { sourceComponent: control.sourceComponent }
    }
}
