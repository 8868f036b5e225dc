import QtQuick
import MOX
import Aerivon.Controls

// The picture of an ArduSub frame (FRAME_CONFIG) with its thruster numbers. The picture is chosen
// once, when the display is made; a frame without a picture shows nothing.
Item {
    id: control

    property int frameType: 0
    property string _imagePath: ""

    readonly property var _framePictures: ({
        0: "qrc:///qmlimages/Frames/BlueROV1.png",
        1: "qrc:///qmlimages/Frames/Vectored.png",
        2: "qrc:///qmlimages/Frames/Vectored6DOF.png",
        4: "qrc:///qmlimages/Frames/SimpleROV-3.png",
        5: "qrc:///qmlimages/Frames/SimpleROV-4.png"
    })

    implicitWidth: ScreenTools.defaultFontPixelWidth * 30
    implicitHeight: implicitWidth

    Image {
        id: frameImage
        objectName: "apmSubMotorDisplay_image"
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        source: control._imagePath
    }

    Component.onCompleted: {
        _imagePath = _framePictures[frameType] !== undefined ? _framePictures[frameType] : ""
        console.log("APMSubMotorDisplay: frame", frameType, "picture", _imagePath)
    }
}
