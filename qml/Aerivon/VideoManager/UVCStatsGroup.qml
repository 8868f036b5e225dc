import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "VideoStreamFormat.js" as VideoStreamFormat

// The USB camera's measured figures.
MOXGroupBox {
    id: control

    required property var monitor

    readonly property var _stats: monitor ? monitor.stats : null
    readonly property bool _valid: _stats !== null && _stats !== undefined && _stats.valid === true
    readonly property size _videoSize: monitor && monitor.videoSize ? monitor.videoSize : Qt.size(0, 0)
    readonly property real _cameraFps: monitor ? Number(monitor.cameraFrameRate) : 0

    heading: qsTr("USB Camera")
    visible: _valid

    ColumnLayout {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelHeight / 4

        LabelledLabel {
            objectName: "uvcStatsCamera"
            Layout.fillWidth: true
            label: qsTr("Camera")
            labelText: control.monitor && control.monitor.cameraName ? String(control.monitor.cameraName) : ""
            visible: labelText !== ""
        }
        LabelledLabel {
            objectName: "uvcStatsFrameRate"
            Layout.fillWidth: true
            label: qsTr("Frame rate")
            readonly property string _fpsText: control._valid ? qsTr("%1 fps").arg(Number(control._stats.fps).toFixed(1)) : ""
            labelText: control._cameraFps > 0 ? qsTr("%1 (camera %2 fps)").arg(_fpsText).arg(control._cameraFps.toFixed(0)) : _fpsText
        }
        LabelledLabel {
            objectName: "uvcStatsVideo"
            Layout.fillWidth: true
            label: qsTr("Video")
            labelText: control._valid ? qsTr("%1 × %2 %3").arg(control._videoSize.width).arg(control._videoSize.height).arg(control._stats.codec).trim() : ""
            visible: control._videoSize.width > 0
        }
        LabelledLabel {
            objectName: "uvcStatsDisplayPath"
            Layout.fillWidth: true
            label: qsTr("Display path")
            labelText: control._valid ? String(control._stats.gpuPath) : ""
        }
        LabelledLabel {
            objectName: "uvcStatsUptime"
            Layout.fillWidth: true
            label: qsTr("Uptime")
            labelText: control._valid ? VideoStreamFormat.durationText(control._stats.uptimeMs) : ""
        }
    }
}
