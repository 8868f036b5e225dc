import QtQuick

// A white chevron of fixed pixel size, placed with its tip on `screenPoint` and turned about the
// tip by `heading` (0 = up the screen, clockwise). It is painted once: moving or turning it never
// repaints.
Canvas {
    id: root

    property point screenPoint: Qt.point(0, 0)
    property real heading: 0

    readonly property real _arrowSize: 15

    x: screenPoint.x - width / 2
    y: screenPoint.y
    width: 2 * _arrowSize
    height: _arrowSize
    rotation: heading
    transformOrigin: Item.Top

    onPaint: {
        const context = getContext("2d")
        context.clearRect(0, 0, width, height)
        context.lineWidth = 2
        context.strokeStyle = "white"
        context.beginPath()
        context.moveTo(_arrowSize, 0)
        context.lineTo(2 * _arrowSize, _arrowSize)
        context.stroke()
        context.beginPath()
        context.moveTo(_arrowSize, 0)
        context.lineTo(0, _arrowSize)
        context.stroke()
    }

    Component.onCompleted: requestPaint()
}
