import QtQuick
import MOX

// An image tinted with `color`: monochrome icons are recoloured by the "coloredsvg" image
// provider, which rasterises the file at the requested size and fills its opaque pixels.
Item {
    id: control

    property color color: "white"
    property url source
    property alias asynchronous: coloredImage.asynchronous
    property alias cache: coloredImage.cache
    property alias fillMode: coloredImage.fillMode
    property alias horizontalAlignment: coloredImage.horizontalAlignment
    property alias mirror: coloredImage.mirror
    property alias paintedHeight: coloredImage.paintedHeight
    property alias paintedWidth: coloredImage.paintedWidth
    property alias progress: coloredImage.progress
    property alias mipmap: coloredImage.mipmap
    property alias sourceSize: coloredImage.sourceSize
    property alias status: coloredImage.status
    property alias verticalAlignment: coloredImage.verticalAlignment
    readonly property string providerSource: _providerSource(String(source), color)

    // The resource path the provider reads: "qrc:/a/b.svg" and "/a/b.svg" give "/a/b.svg",
    // "a/b.svg" gives "/a/b.svg", the empty source gives nothing.
    function _path(text) {
        if (text === "") {
            return ""
        }
        if (text.startsWith("qrc:/")) {
            return text.substring(4)
        }
        if (text.startsWith("file://")) {
            return text.substring(7)
        }
        return text.startsWith("/") ? text : "/" + text
    }

    // The colour's text without the number sign: rrggbb, or aarrggbb when not opaque.
    function _colorText(c) {
        return c.toString().substring(1)
    }

    function _providerSource(text, c) {
        const path = _path(text)
        return path === "" ? "" : "image://coloredsvg" + path + "?color=" + _colorText(c)
    }

    implicitWidth: coloredImage.implicitWidth
    implicitHeight: coloredImage.implicitHeight

    Image {
        id: coloredImage
        anchors.fill: parent
        source: control.providerSource
        smooth: true
        mipmap: true
        antialiasing: true
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        // Never reset (undefined): after a reset the image reports its loaded size, and the next
        // height written here would keep that width, rendering the icon too small in a box too
        // wide (icons of a view that was hidden and shown again came back at half size).
        sourceSize.height: control.height > 0 ? control.height : 0
    }
}
