import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// How a network stream is received: latency against smoothness.
MOXGroupBox {
    id: control

    readonly property var _settings: Aerivon.settingsManager.videoSettings
    readonly property var _manager: Aerivon.videoManager
    readonly property bool _gstreamer: Number(_settings.videoBackend.rawValue) === VideoSettings.VideoBackendGStreamer
    readonly property bool _lowLatencyShown: _settings.lowLatencyMode.userVisible
    readonly property bool _jitterShown: _settings.rtpJitterLatencyMs.userVisible && _settings.lowLatencyMode.rawValue !== true && _gstreamer

    heading: qsTr("Video Stream")
    visible: _manager !== null && _manager.isStreamSource === true && (_lowLatencyShown || _jitterShown)

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        FactCheckBoxSlider {
            objectName: "videoLowLatencyMode"
            Layout.fillWidth: true
            text: qsTr("Low Latency Mode")
            fact: control._settings.lowLatencyMode
            visible: control._lowLatencyShown
        }
        LabelledFactTextField {
            objectName: "videoRtpJitterLatency"
            Layout.fillWidth: true
            label: qsTr("RTP jitter latency")
            fact: control._settings.rtpJitterLatencyMs
            visible: control._jitterShown
        }
    }
}
