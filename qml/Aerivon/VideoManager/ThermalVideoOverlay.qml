import QtQuick
import MOX
import Aerivon.Controls
import "VideoStreamFormat.js" as VideoStreamFormat

// The thermal stream over the main video: blended at the camera's opacity, filling the view, or
// as a small picture at the top left.
Item {
    id: control

    property var camera: null
    property real pipTopInset: 0

    readonly property var _manager: Aerivon.videoManager
    readonly property int _mode: camera ? Number(camera.thermalMode) : VideoStreamFormat.ThermalOff
    readonly property bool _pip: camera !== null && _mode === VideoStreamFormat.ThermalPip
    readonly property var _box: VideoStreamFormat.thermalBox(_mode, camera !== null, parent ? parent.width : 0, parent ? parent.height : 0,
                                                             _manager ? _manager.thermalAspectRatio : 0,
                                                             ScreenTools.defaultFontPixelHeight, ScreenTools.defaultFontPixelWidth)

    width: _box.width
    height: _box.height
    visible: _manager !== null && _manager.hasThermal === true && camera !== null && _mode !== VideoStreamFormat.ThermalOff

    anchors.centerIn: _pip ? undefined : parent
    anchors.top: _pip ? parent.top : undefined
    anchors.left: _pip ? parent.left : undefined
    anchors.topMargin: VideoStreamFormat.pipTopMargin(pipTopInset, ScreenTools.defaultFontPixelHeight)
    anchors.leftMargin: VideoStreamFormat.pipLeftMargin(ScreenTools.defaultFontPixelWidth)

    // Made while the overlay shows: a video output in a window sets up a video context of its
    // own on the render thread, which the window's next frame waits for.
    Loader {
        anchors.fill: parent
        active: control.visible
        sourceComponent: VideoStreamOutput {
            objectName: "thermalVideoOutput"
            stream: control._manager ? control._manager.thermalStream : null
            opacity: !control.camera ? 0 : (control._mode === VideoStreamFormat.ThermalBlend ? Number(control.camera.thermalOpacity) / 100 : 1)
        }
    }
}
