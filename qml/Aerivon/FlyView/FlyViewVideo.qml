import QtQuick
import QtMultimedia
import MOX
import Aerivon.Controls

// The live video of the fly view, sharing the window with the map through the picture-in-picture
// view. While it fills the window a double click toggles full screen, and clicks and drags point
// the gimbal or start camera tracking.
Item {
    id: control
    objectName: "flyView_video"

    property var pipView: null
    readonly property alias pipState: videoPipState
    readonly property var _manager: Aerivon.videoManager
    readonly property var _stream: _manager ? _manager.primaryStream : null
    readonly property bool _isFull: videoPipState.state === "full"
    readonly property bool _fullScreen: _manager ? _manager.fullScreen === true : false
    readonly property alias frameItem: frameItem

    PipState {
        id: videoPipState
        pipView: control.pipView
        isDark: true
        windowTitle: qsTr("Video")
        onStateChanged: {
            if (state !== "full" && control._manager) {
                control._manager.fullScreen = false
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // Frames reach this output's video sink from the station's own GStreamer sink.
    VideoOutput {
        id: frameItem
        objectName: "flyView_videoFrame"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
        visible: control._manager ? control._manager.isStreamSource : false
        readonly property bool hasFrame: control._stream ? control._stream.decoding === true : false
        readonly property rect videoRect: contentRect
        Component.onCompleted: {
            if (control._stream) {
                control._stream.registerVideoOutput(frameItem)
            }
        }
        Component.onDestruction: {
            if (control._stream) {
                control._stream.unregisterVideoOutput(frameItem)
            }
        }
    }

    MOXLabel {
        objectName: "flyView_videoWaiting"
        anchors.centerIn: parent
        width: parent.width * 0.9
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: !frameItem.hasFrame
        color: "white"
        font.pointSize: videoPipState.state === "pip" ? ScreenTools.smallFontPointSize : ScreenTools.defaultFontPointSize
        readonly property string _error: control._stream && control._stream.lastError ? control._stream.lastError : ""
        text: control._stream && control._stream.reconnecting === true ? qsTr("Reconnecting video")
                                                                       : (_error !== "" ? qsTr("Waiting for video: %1").arg(_error)
                                                                                        : qsTr("Waiting for video"))
    }

    MOXLabel {
        id: fullScreenHint
        objectName: "flyView_videoFullScreenHint"
        anchors.centerIn: parent
        visible: control._fullScreen
        color: "white"
        font.pointSize: ScreenTools.largeFontPointSize
        text: qsTr("Double-click to exit full screen")
        onVisibleChanged: {
            if (visible) {
                fadeOut.restart()
            }
        }
        NumberAnimation on opacity {
            id: fadeOut
            running: false
            from: 1
            to: 0
            duration: 10000
            easing.type: Easing.InExpo
        }
    }

    // Pointing the gimbal and choosing what the camera tracks, from clicks and drags on the video.
    OnScreenGimbalController {
        id: gimbalControl
        anchors.fill: parent
        cameraTrackingEnabled: trackingControl.trackingEnabled
    }
    OnScreenCameraTrackingController {
        id: trackingControl
        anchors.fill: parent
        videoRect: frameItem.videoRect
    }

    // The active vehicle's distance sensors over the picture.
    ProximityRadarVideoView {
        anchors.fill: parent
    }

    // Obstacle ranges over the picture, their numbers only while the video fills the window.
    ObstacleDistanceOverlayVideo {
        anchors.fill: parent
        showText: control._isFull
    }

    FlyViewVideoPointerArea {
        anchors.fill: parent
        enabled: control._isFull
        gimbalControl: gimbalControl
        trackingControl: trackingControl
    }
}
