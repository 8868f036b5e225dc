import QtQuick

// A white chevron of fixed pixel size, placed with its tip on `screenPoint` and turned about the
// tip by `heading` (0 = up the screen, clockwise). All chevrons show the one picture
// "GeoMapChevron.svg": the picture and its texture are shared and the scene graph draws them
// together, where a canvas each held a picture, a painter's state and a texture of its own
// (about 58 KB a chevron; a thousand of them for a long mission) and was drawn on its own.
Image {
    id: root

    property point screenPoint: Qt.point(0, 0)
    property real heading: 0

    readonly property real _arrowSize: 15

    x: screenPoint.x - width / 2
    y: screenPoint.y
    width: 2 * _arrowSize
    height: _arrowSize
    sourceSize: Qt.size(width, height)
    source: "qrc:/qml/Aerivon/GeoMap/GeoMapChevron.svg"
    rotation: heading
    transformOrigin: Item.Top
}
