import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import "VideoStreamFormat.js" as VideoStreamFormat

// The measured figures of one stream, beside what its camera advertises where that is known.
MOXGroupBox {
    id: control

    required property var stream

    readonly property var _stats: stream ? stream.stats : null
    readonly property var _info: stream ? stream.streamInfo : null
    readonly property bool _valid: _stats !== null && _stats !== undefined && _stats.valid === true
    readonly property real _cameraFps: _info ? Number(_info.framerate) : 0
    readonly property real _cameraBitrate: _info ? Number(_info.bitrate) : 0
    readonly property size _cameraResolution: _info && _info.resolution ? _info.resolution : Qt.size(0, 0)
    readonly property size _videoSize: stream && stream.videoSize ? stream.videoSize : Qt.size(0, 0)

    visible: _valid

    function _withCamera(text, cameraText) {
        return cameraText !== "" ? qsTr("%1 (camera %2)").arg(text).arg(cameraText) : text
    }

    function _videoText() {
        const codec = _stats ? String(_stats.codec) : ""
        let text = _videoSize.width > 0 && _videoSize.height > 0 ? qsTr("%1 × %2 %3").arg(_videoSize.width).arg(_videoSize.height).arg(codec).trim()
                                                                 : codec
        if (text !== "" && _cameraResolution.width > 0 && _cameraResolution.height > 0
                && (_cameraResolution.width !== _videoSize.width || _cameraResolution.height !== _videoSize.height)) {
            text = _withCamera(text, qsTr("%1 × %2").arg(_cameraResolution.width).arg(_cameraResolution.height))
        }
        return text
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelHeight / 4

        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Source")
            labelText: control.stream ? String(control.stream.transport) : ""
            visible: labelText !== ""
        }
        LabelledLabel {
            objectName: "videoStatsUrl"
            Layout.fillWidth: true
            label: qsTr("URL")
            labelText: control.stream ? String(control.stream.uri) : ""
            labelTextElide: Text.ElideMiddle
            labelMaximumWidth: ScreenTools.defaultFontPixelWidth * 40
            visible: labelText !== ""
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Camera stream")
            labelText: control._info && control._info.name ? String(control._info.name) : ""
            visible: labelText !== ""
        }
        LabelledLabel {
            objectName: "videoStatsFrameRate"
            Layout.fillWidth: true
            label: qsTr("Frame rate")
            labelText: control._valid ? control._withCamera(qsTr("%1 fps").arg(Number(control._stats.fps).toFixed(1)),
                                                             control._cameraFps > 0 ? qsTr("%1 fps").arg(control._cameraFps.toFixed(0)) : "")
                                      : ""
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Dropped")
            labelText: control._valid ? qsTr("%n frame(s)", "", Number(control._stats.framesDropped)) : ""
        }
        LabelledLabel {
            objectName: "videoStatsBitrate"
            Layout.fillWidth: true
            label: qsTr("Bitrate")
            labelText: control._valid ? control._withCamera(VideoStreamFormat.bitrateText(control._stats.bitrateKbps),
                                                             control._cameraBitrate > 0 ? VideoStreamFormat.bitrateText(control._cameraBitrate / 1000) : "")
                                      : ""
            visible: control._valid && control._stats.bitrateKbps >= 0
        }
        LabelledLabel {
            objectName: "videoStatsVideo"
            Layout.fillWidth: true
            label: qsTr("Video")
            labelText: control._valid ? control._videoText() : ""
            visible: labelText !== ""
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Keyframe interval")
            labelText: control._valid ? qsTr("%1 s").arg((control._stats.keyframeIntervalMs / 1000).toFixed(1)) : ""
            visible: control._valid && control._stats.keyframeIntervalMs >= 0
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Decoder")
            labelText: control._valid && control._stats.decoder !== ""
                       ? (control._stats.hardwareDecoder ? qsTr("%1 (hardware)") : qsTr("%1 (software)")).arg(control._stats.decoder) : ""
            visible: labelText !== ""
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Decoder restarts")
            labelText: control._valid ? String(control._stats.decoderRestarts) : ""
            visible: control._valid && control._stats.decoderRestarts > 0
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Display path")
            labelText: control._valid ? String(control._stats.gpuPath) : ""
            visible: labelText !== ""
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("GPU fallbacks")
            labelText: control._valid ? qsTr("%n frame(s)", "", Number(control._stats.gpuFallbacks)) : ""
            visible: control._valid && control._stats.gpuFallbacks > 0
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Latency")
            labelText: control._valid ? qsTr("%1 ms").arg(Number(control._stats.latencyMs).toFixed(0)) : ""
            visible: control._valid && control._stats.latencyMs >= 0
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Packet loss")
            labelText: control._valid ? qsTr("%1% (%n packet(s))", "", Number(control._stats.packetsLost)).arg(Number(control._stats.lossPercent).toFixed(1)) : ""
            visible: control._valid && control._stats.hasRtpStats
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Jitter")
            labelText: control._valid ? VideoStreamFormat.jitterText(control._stats.jitterMs) : ""
            visible: control._valid && control._stats.hasRtpStats
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Late / duplicate packets")
            labelText: control._valid ? qsTr("%1 / %2").arg(String(control._stats.packetsLate)).arg(String(control._stats.packetsDuplicate)) : ""
            visible: control._valid && control._stats.hasRtpStats
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Retransmissions")
            labelText: control._valid ? qsTr("%1 requested, %2 recovered").arg(String(control._stats.rtxRequested)).arg(String(control._stats.rtxRecovered)) : ""
            visible: control._valid && control._stats.rtxRequested > 0
        }
        LabelledLabel {
            objectName: "videoStatsUptime"
            Layout.fillWidth: true
            label: qsTr("Uptime")
            labelText: control._valid ? VideoStreamFormat.durationText(control._stats.uptimeMs) : ""
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Reconnects")
            labelText: control._valid ? String(control._stats.reconnects) : ""
            visible: control._valid && control._stats.reconnects > 0
        }
        LabelledLabel {
            Layout.fillWidth: true
            label: qsTr("Recording")
            labelText: control._valid ? qsTr("%1, %2").arg(VideoStreamFormat.durationText(control._stats.recordingMs))
                                                       .arg(Aerivon.bigSizeToString(Math.max(0, control._stats.recordingBytes))) : ""
            visible: control._valid && control._stats.recordingMs >= 0
        }
    }
}
