import QtQuick
import MOX

// An item the user drags and zooms (mouse wheel) inside its parent.
Item {
    id: control

    property bool allowDragging: true
    property real minimumWidth: ScreenTools.defaultFontPixelHeight * 5
    property real minimumHeight: ScreenTools.defaultFontPixelHeight * 5
    property alias tForm: scaleTransform

    signal resetRequested()

    transform: Scale { id: scaleTransform; xScale: 1; yScale: 1 }

    // Applies one wheel step at `point` (item coordinates); returns whether the zoom was taken.
    function zoomAt(point, wheelUp) {
        const zoom = wheelUp ? 1 + 1 / 25 : 1 - 1 / 25
        const scale = scaleTransform.xScale
        const newX = Math.max(0, x + (1 - zoom) * point.x * scale)
        const newY = Math.max(0, y + (1 - zoom) * point.y * scale)
        const newScale = scale * zoom
        const scaledWidth = width * newScale
        const scaledHeight = height * newScale
        if (scaledWidth < minimumWidth || scaledHeight < minimumHeight) {
            return false
        }
        if (!parent || newX + scaledWidth >= parent.width || newY + scaledHeight >= parent.height) {
            return false
        }
        x = newX
        y = newY
        scaleTransform.xScale = newScale
        scaleTransform.yScale = newScale
        return true
    }

    MouseArea {
        anchors.fill: parent
        drag.target: control.allowDragging ? control : null
        drag.minimumX: 0
        drag.minimumY: 0
        drag.maximumX: control.parent ? control.parent.width - control.width * scaleTransform.xScale : 0
        drag.maximumY: control.parent ? control.parent.height - control.height * scaleTransform.yScale : 0
        onPressed: {
            control.anchors.left = undefined
            control.anchors.right = undefined
        }
        onDoubleClicked: control.resetRequested()
        onWheel: (wheel) => control.zoomAt(Qt.point(wheel.x, wheel.y), wheel.angleDelta.y > 0)
    }
}
