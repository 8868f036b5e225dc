import QtQuick
import QtMultimedia
import MOX
import Aerivon.Controls
import "VideoStreamFormat.js" as VideoStreamFormat

// The primary stream's or the USB camera's picture fitted to the view by the videoFit setting,
// with grid lines, the lost-stream notice, the thermal overlay and pinch zoom. Without a picture
// the placeholder says why.
Item {
    id: control

    property bool useSmallFont: true
    property real thermalPipTopInset: 0
    property var camera: _vehicle && _vehicle.cameraManager ? _vehicle.cameraManager.currentCameraInstance : null
    readonly property real videoWidth: VideoStreamFormat.fittedWidth(width, height, _aspectRatio, _fit)
    readonly property real videoHeight: VideoStreamFormat.fittedHeight(width, height, _aspectRatio, _fit)
    // The stream's output, for views that map pointer positions onto the picture.
    readonly property var streamOutput: _painted ? paintedOutput : rhiOutputLoader.item

    readonly property var _manager: Aerivon.videoManager
    readonly property var _settings: Aerivon.settingsManager ? Aerivon.settingsManager.videoSettings : null
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _stream: _manager ? _manager.primaryStream : null
    readonly property bool _reconnecting: _stream ? _stream.reconnecting === true : false
    readonly property bool _isUvc: _manager ? _manager.isUvc === true : false
    readonly property bool _showStream: _manager !== null && (_manager.decoding === true || _reconnecting)
    readonly property int _fit: _settings ? Number(_settings.videoFit.rawValue) : VideoStreamFormat.FitHeight
    readonly property real _aspectRatio: {
        if (_isUvc) {
            const output = uvcLoader.item
            return output && output.implicitHeight > 0 ? output.implicitWidth / output.implicitHeight : 0
        }
        return _manager ? Number(_manager.aspectRatio) : 0
    }
    readonly property int _fillMode: VideoStreamFormat.fitCrops(width, height, _aspectRatio, _fit) ? VideoOutput.PreserveAspectCrop
                                                                                               : VideoOutput.PreserveAspectFit
    readonly property string _overlayText: _manager ? _manager.telemetryOverlayText : ""
    // The painted output's picture is shown whole and fills the view (no bars to fill in).
    readonly property bool _pictureCoversView: paintedOutput.visible && paintedOutput.opacity === 1
                                               && paintedOutput.sourceRect.width > 0
                                               && paintedOutput.contentRect.x <= 0 && paintedOutput.contentRect.y <= 0
                                               && paintedOutput.contentRect.x + paintedOutput.contentRect.width >= width
                                               && paintedOutput.contentRect.y + paintedOutput.contentRect.height >= height

    // Qt's VideoOutput draws nothing in the software scene graph.
    readonly property bool _softwareScene: GraphicsInfo.api === GraphicsInfo.Software
    // On a CPU rasteriser the painted output's plain texture costs far less than VideoOutput's shader.
    readonly property bool _painted: _softwareScene || (_manager !== null && _manager.paintedOutputPreferred === true)

    clip: true

    NoVideoPlaceholder {
        objectName: "videoViewPlaceholder"
        anchors.fill: parent
        useSmallFont: control.useSmallFont
        visible: !control._showStream && !control._isUvc
    }

    // Black where the picture leaves bars; none under an opaque picture that covers the view (on a
    // CPU rasteriser every pixel drawn twice costs a full pass per frame).
    Rectangle {
        objectName: "videoViewBackground"
        anchors.fill: parent
        color: "black"
        visible: ((rhiOutputLoader.item !== null && rhiOutputLoader.item.visible) || paintedOutput.visible || uvcLoader.active) && !control._pictureCoversView
    }

    // One of the two outputs takes the stream: Qt's VideoOutput on a GPU, the painted output in
    // the software scene graph and on a CPU rasteriser. The one in use carries the output's name.
    // Qt's output is made only where it is used: once in a window it sets up a video context of
    // its own on the render thread, which the first frame waits for.
    Loader {
        id: rhiOutputLoader
        anchors.fill: parent
        active: !control._painted
        sourceComponent: VideoStreamOutput {
            id: rhiOutput
            objectName: "videoViewStreamOutput"
            stream: control._stream
            visible: control._showStream && !control._isUvc
            fillMode: control._fillMode
            Binding {
                target: rhiOutput.videoSink
                property: "subtitleText"
                value: control._overlayText
                when: rhiOutput.videoSink !== null
            }
        }
    }

    VideoStreamPaintedOutput {
        id: paintedOutput
        objectName: control._painted ? "videoViewStreamOutput" : ""
        anchors.fill: parent
        stream: control._painted ? control._stream : null
        visible: control._painted && control._showStream && !control._isUvc
        fillMode: control._fillMode

        // The telemetry line, which Qt's VideoOutput draws from its sink's subtitle text.
        Rectangle {
            objectName: "videoViewPaintedSubtitle"
            visible: subtitle.text !== ""
            x: paintedOutput.contentRect.x + (paintedOutput.contentRect.width - width) / 2
            y: paintedOutput.contentRect.y + paintedOutput.contentRect.height - height - paintedOutput.contentRect.height * 0.02
            width: subtitle.paintedWidth + subtitle.font.pixelSize
            height: subtitle.paintedHeight
            color: Qt.rgba(0, 0, 0, 0.5)
            // Sized to the picture as VideoOutput sizes its subtitle; wrapped between the telemetry
            // items, and inside one only when it is wider than the picture.
            Text {
                id: subtitle
                anchors.centerIn: parent
                width: paintedOutput.contentRect.width * 0.9
                text: control._overlayText
                color: "white"
                font.pixelSize: Math.max(1, Math.round(paintedOutput.contentRect.height / 20))
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    Loader {
        id: uvcLoader
        objectName: "videoViewUvcLoader"
        anchors.fill: parent
        active: control._isUvc
        sourceComponent: UVCVideoOutput {
            id: uvcOutput
            fillMode: control._fillMode
            Binding {
                target: uvcOutput.videoSink
                property: "subtitleText"
                value: control._overlayText
                when: uvcOutput.videoSink !== null
            }
        }
    }

    Item {
        objectName: "videoViewFittedArea"
        anchors.centerIn: parent
        width: control.videoWidth
        height: control.videoHeight
        VideoGridLines {
            objectName: "videoViewGridLines"
            anchors.fill: parent
            visible: control._settings !== null && control._settings.gridLines.rawValue === true
                     && !(control._manager && control._manager.fullScreen === true)
        }
    }

    VideoStatusLabel {
        objectName: "videoLostLabel"
        anchors.centerIn: parent
        useSmallFont: control.useSmallFont
        visible: control._reconnecting
        text: qsTr("VIDEO LOST - RECONNECTING")
    }

    ThermalVideoOverlay {
        objectName: "videoViewThermal"
        camera: control.camera
        pipTopInset: control.thermalPipTopInset
    }

    CameraPinchZoom {
        anchors.fill: parent
        camera: control.camera
    }
}
