import QtQuick
import QtMultimedia
import MOX
import Aerivon.Controls
import Aerivon.VideoManager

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
    // The stream's output: its picture rectangle maps pointer positions onto the video.
    readonly property var frameItem: videoView.streamOutput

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

    // The primary stream (or the USB camera) fitted to the view, with its placeholder, grid lines,
    // lost-stream notice, thermal overlay and pinch zoom.
    VideoView {
        id: videoView
        objectName: "flyView_videoView"
        anchors.fill: parent
        useSmallFont: videoPipState.state === "pip"
    }

    // Why a configured stream has not come up yet, under the placeholder's notice.
    MOXLabel {
        objectName: "flyView_videoWaiting"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight
        width: parent.width * 0.9
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: !frameItem.decoding && _error !== "" && !(control._stream && control._stream.reconnecting === true)
        color: "white"
        font.pointSize: videoPipState.state === "pip" ? ScreenTools.smallFontPointSize : ScreenTools.defaultFontPointSize
        readonly property string _error: control._stream && control._stream.lastError ? control._stream.lastError : ""
        text: qsTr("Waiting for video: %1").arg(_error)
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
        videoRect: frameItem.contentRect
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
