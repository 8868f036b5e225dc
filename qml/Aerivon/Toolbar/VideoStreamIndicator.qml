import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "Indicators.js" as Indicators

// The video stream's frame rate and bit rate while a stream is measured; orange while it loses
// packets, drops frames or runs well below the advertised rate. The page shows the figures and
// restarts the video.
Item {
    id: control
    objectName: "toolbar_videoStreamIndicator"

    readonly property var _manager: Aerivon.videoManager
    readonly property var _stream: _manager ? _manager.primaryStream : null
    readonly property var _stats: _stream ? _stream.stats : null
    readonly property real _advertisedFps: _stream && _stream.streamInfo ? Number(_stream.streamInfo.framerate) : 0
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
                text: Indicators.videoDetail(control._stats, control._stream ? control._stream.videoSize.height : 0)
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
    }

    TapHandler {
        onTapped: mainWindow.showIndicatorDrawer(videoPage, control)
    }

    Component {
        id: videoPage
        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2
            readonly property var stats: control._stats
            MOXLabel { Layout.columnSpan: 2; font.bold: true; text: stats && stats.valid ? qsTr("Video") : qsTr("No video stream") }
            MOXLabel { visible: stats && stats.valid; text: qsTr("Resolution") }
            MOXLabel { visible: stats && stats.valid; text: control._stream ? control._stream.videoSize.width + " x " + control._stream.videoSize.height : "" }
            MOXLabel { visible: stats && stats.valid; text: qsTr("Frame rate") }
            MOXLabel { visible: stats && stats.valid; text: stats ? stats.fps.toFixed(1) + " fps" : "" }
            MOXLabel { visible: stats && stats.valid && stats.bitrateKbps >= 0; text: qsTr("Bit rate") }
            MOXLabel { visible: stats && stats.valid && stats.bitrateKbps >= 0; text: stats ? Indicators.bitrateText(stats.bitrateKbps) : "" }
            MOXLabel { visible: stats && stats.valid && stats.hasRtpStats; text: qsTr("Packet loss") }
            MOXLabel { visible: stats && stats.valid && stats.hasRtpStats; text: stats ? stats.lossPercent.toFixed(1) + " %" : "" }
            MOXButton {
                Layout.columnSpan: 2
                text: qsTr("Restart Video")
                onClicked: if (control._manager) { control._manager.startVideo() }
            }
        }
    }
}
