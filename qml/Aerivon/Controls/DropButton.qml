import QtQuick
import QtQuick.Shapes
import MOX

// Round map button whose panel drops in one of four directions.
Item {
    id: control

    property alias buttonImage: roundButton.buttonImage
    property alias rotateImage: roundButton.rotateImage
    property alias lightBorders: roundButton.lightBorders
    property real radius: ScreenTools.isMobile ? ScreenTools.defaultFontPixelHeight * 1.75 : ScreenTools.defaultFontPixelHeight * 1.25
    property int dropDirection: dropDown
    property alias dropDownComponent: dropDownLoader.sourceComponent
    property real viewportMargins: 0
    property real topMargin: parent && typeof mainWindow !== "undefined" && mainWindow ? parent.height - mainWindow.height : 0
    property alias checked: roundButton.checked

    readonly property int dropLeft: 1
    readonly property int dropRight: 2
    readonly property int dropUp: 3
    readonly property int dropDown: 4
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2
    readonly property real _arrowPointHeight: radius * 0.666
    readonly property real _arrowBaseWidth: radius
    property var _drop: ({ x: 0, y: 0, width: 0, height: 0, tipX: 0, tipY: 0 })

    signal clicked()

    function hideDropDown() { roundButton.checked = false }

    width: radius * 2
    height: radius * 2
    z: Aerivon.zOrderWidgets

    // The drop's rectangle and arrow tip in button coordinates for a content size and viewport.
    function computeDrop(direction, contentWidth, contentHeight, viewport) {
        let w = contentWidth + 2 * _margin
        let h = contentHeight + 2 * _margin
        let dx = 0, dy = 0, tipX = 0, tipY = 0
        if (direction === dropUp || direction === dropDown) {
            h += _arrowPointHeight
            dx = -w / 2 + radius
            dy = direction === dropUp ? -(h + _margin) : height + _margin
            dx = Math.max(dx, viewport.left)
            dx = Math.min(dx + w, viewport.right) - w
            tipX = radius - dx
            tipY = direction === dropUp ? h : 0
        } else {
            w += _arrowPointHeight
            dy = -h / 2 + radius
            dx = direction === dropLeft ? -(w + _margin) : width + _margin
            dy = Math.max(dy, viewport.top)
            dy = Math.min(dy + h, viewport.bottom) - h
            tipY = radius - dy
            tipX = direction === dropLeft ? w : 0
        }
        return { x: dx, y: dy, width: w, height: h, tipX: tipX, tipY: tipY }
    }

    function _viewport() {
        const pw = parent ? parent.width : 0
        const ph = parent ? parent.height : 0
        return {
            left: -x + viewportMargins,
            right: pw - 2 * viewportMargins - x,
            top: -y + viewportMargins + topMargin,
            bottom: ph - 2 * viewportMargins - y
        }
    }

    function _calcPosition() {
        _drop = computeDrop(dropDirection, dropDownLoader.item ? dropDownLoader.item.width : 0,
                            dropDownLoader.item ? dropDownLoader.item.height : 0, _viewport())
    }

    MOXRoundButton {
        id: roundButton
        radius: control.radius
        onClicked: {
            control._calcPosition()
            control.clicked()
        }
    }

    MouseArea {
        // Click catcher over the viewport while the drop shows.
        visible: roundButton.checked
        x: control._viewport().left
        y: control._viewport().top
        width: control._viewport().right - x
        height: control._viewport().bottom - y
        z: -1
        onClicked: {
            roundButton.checked = false
            control.clicked()
        }
    }

    Item {
        id: dropItem
        visible: roundButton.checked
        x: control._drop.x
        y: control._drop.y
        width: control._drop.width
        height: control._drop.height

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillColor: Aerivon.globalPalette.windowCard
                startX: 0; startY: 0
                PathLine { x: dropItem.width; y: 0 }
                PathLine { x: dropItem.width; y: dropItem.height }
                PathLine { x: 0; y: dropItem.height }
                PathLine { x: 0; y: 0 }
            }
        }
        DeadMouseArea { anchors.fill: parent }
        Loader {
            id: dropDownLoader
            x: control._margin + (control.dropDirection === control.dropRight ? control._arrowPointHeight : 0)
            y: control._margin + (control.dropDirection === control.dropDown ? control._arrowPointHeight : 0)
            onLoaded: control._calcPosition()
        }
    }
}
