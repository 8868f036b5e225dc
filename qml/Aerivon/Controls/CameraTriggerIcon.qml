import QtQuick
import MOX

// The mark of a place where the camera took a picture: a camera on a dark disc.
Rectangle {
    id: control

    width: ScreenTools.defaultFontPixelHeight * 1.2
    height: width
    radius: width / 2
    color: Qt.rgba(0, 0, 0, 0.4)

    MOXColoredImage {
        anchors.centerIn: parent
        width: parent.width * 0.65
        height: width
        source: "/InstrumentValueIcons/camera.svg"
        color: Aerivon.globalPalette.window
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }
}
