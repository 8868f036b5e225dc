import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.VideoManager
import "Indicators.js" as Indicators

// The video stream's frame rate and bit rate while a stream is measured; orange while it loses
// packets, drops frames or runs well below the advertised rate. The page shows the figures and
// restarts the video.
Item {
    id: control
    objectName: "toolbar_videoStreamIndicator"

    readonly property var _manager: Aerivon.videoManager
    readonly property var _stream: _manager ? _manager.primaryStream : null
    readonly property var _streamStats: _stream ? _stream.stats : null
    readonly property var _uvcMonitor: _manager && _manager.uvcCamera ? _manager.uvcCamera.monitor : null
    // A measured USB camera counts as a video stream when no network stream is measured.
    readonly property bool _showsUvc: !(_streamStats && _streamStats.valid === true)
                                      && _uvcMonitor !== null && _uvcMonitor.stats && _uvcMonitor.stats.valid === true
    readonly property var _stats: _showsUvc ? _uvcMonitor.stats : _streamStats
    readonly property real _advertisedFps: _showsUvc ? Number(_uvcMonitor.cameraFrameRate)
                                                     : (_stream && _stream.streamInfo ? Number(_stream.streamInfo.framerate) : 0)
    readonly property int _videoHeight: _showsUvc ? _uvcMonitor.videoSize.height : (_stream ? _stream.videoSize.height : 0)
    readonly property bool showIndicator: _stats !== null && _stats.valid === true
    readonly property bool degraded: Indicators.videoDegraded(_stats, _advertisedFps)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    MOXPalette { id: videoPalette }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: ScreenTools.defaultFontPixelWidth / 2
        MOXColoredImage {
            objectName: "toolbar_videoStreamIcon"
            width: ScreenTools.defaultFontPixelHeight * 1.8
            height: width
            anchors.verticalCenter: parent.verticalCenter
            source: "/qmlimages/camera_video.svg"
            color: control.degraded ? videoPalette.colorOrange : videoPalette.textPrimary
            sourceSize.height: height
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            MOXLabel {
                objectName: "toolbar_videoStreamFps"
                text: control._stats ? qsTr("%1 fps").arg(Math.round(control._stats.fps)) : ""
            }
            MOXLabel {
                text: Indicators.videoDetail(control._stats, control._videoHeight)
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
    }

    // Takes the press for itself, so the map under the toolbar never sees the tap.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: mainWindow.showIndicatorDrawer(videoPage, control)
    }

    Component {
        id: videoPage
        ColumnLayout {
            id: videoPageLayout
            // The group boxes take the width they are given.
            width: ScreenTools.defaultFontPixelWidth * 50
            spacing: ScreenTools.defaultFontPixelHeight / 2
            readonly property var stats: control._streamStats
            readonly property var uvcMonitor: control._uvcMonitor
            MOXLabel {
                visible: !(videoPageLayout.stats && videoPageLayout.stats.valid)
                         && !(videoPageLayout.uvcMonitor && videoPageLayout.uvcMonitor.stats && videoPageLayout.uvcMonitor.stats.valid)
                font.bold: true
                text: qsTr("No video stream")
            }
            VideoStreamStatsGroup {
                objectName: "toolbar_videoStreamStats"
                Layout.fillWidth: true
                heading: qsTr("Video")
                stream: control._stream
            }
            UVCStatsGroup {
                objectName: "toolbar_uvcCameraStats"
                Layout.fillWidth: true
                monitor: videoPageLayout.uvcMonitor
            }
            MOXButton {
                text: qsTr("Restart Video")
                onClicked: if (control._manager) { control._manager.startVideo() }
            }
        }
    }
}
