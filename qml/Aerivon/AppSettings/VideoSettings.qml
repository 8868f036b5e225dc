import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.VideoManager

// Video: the source (with USB camera controls), the stream connection and decoding, and local
// recording. The live parts (camera controls, codec choice) come from the video manager.
SettingsPage {
    id: page

    objectName: "settingsPage_Video"
    translationContext: "Video.SettingsUI.json"

    readonly property var _video: Aerivon.settingsManager.videoSettings
    readonly property var _manager: Aerivon.videoManager
    readonly property string _source: String(_video.videoSource.rawValue)
    readonly property bool _autoStream: _manager ? _manager.autoStreamConfigured === true : false
    readonly property bool _sourceDisabled: _source === _video.disabledVideoSource && !_autoStream
    readonly property bool _streamSource: _manager ? _manager.isStreamSource === true : false
    readonly property bool _usbCamera: _manager ? _manager.isUvc === true : false
    readonly property var _uvc: _manager ? _manager.uvcCamera : null
    readonly property bool _gstreamer: Number(_video.videoBackend.rawValue) === 0
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 30
    readonly property string _videoModule: "qrc:/qml/Aerivon/VideoManager/"

    SettingsSection {
        sectionIndex: 0
        sectionName: "Video Source"
        condition: page.anyVisible([_video.videoSource, _video.uvcCameraRotation, _video.uvcCameraMirror, _video.uvcWhiteBalance, _video.uvcFocusMode])
        SettingsComboRow { fact: _video.videoSource }
        UVCCameraFormatComboBox { Layout.fillWidth: true; visible: page._usbCamera }
        SettingsComboRow { fact: _video.uvcCameraRotation; shown: page._usbCamera }
        SettingsCheckRow { fact: _video.uvcCameraMirror; shown: page._usbCamera }
        SettingsComboRow { fact: _video.uvcWhiteBalance; shown: page._usbCamera && page._uvc && page._uvc.whiteBalanceAdjustable }
        OptionalPanel {
            visible: page._usbCamera && page._uvc && page._uvc.maximumZoom > page._uvc.minimumZoom
            source: visible ? page._videoModule + "UVCControlSlider.qml" : ""
            properties: page._uvc ? ({ setting: _video.uvcZoom, from: page._uvc.minimumZoom, to: page._uvc.maximumZoom,
                                        valueText: Number(_video.uvcZoom.rawValue).toFixed(1) + "x" }) : ({})
            missingText: ""
        }
        OptionalPanel {
            visible: page._usbCamera && page._uvc && page._uvc.exposureAdjustable
            source: visible ? page._videoModule + "UVCControlSlider.qml" : ""
            properties: ({ setting: _video.uvcExposureCompensation, stepSize: 0.5 })
            missingText: ""
        }
        SettingsComboRow { fact: _video.uvcFocusMode; shown: page._usbCamera && page._uvc && page._uvc.focusAdjustable }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Connection"
        condition: !page._sourceDisabled && !page._autoStream && page._streamSource
                   && page.anyVisible([_video.rtspUrl, _video.tcpUrl, _video.udpUrl])
        SettingsFieldRow { fact: _video.rtspUrl; fieldWidth: page._fieldWidth; shown: page._source === _video.rtspVideoSource }
        SettingsFieldRow { fact: _video.tcpUrl; fieldWidth: page._fieldWidth; shown: page._source === _video.tcpVideoSource }
        SettingsFieldRow {
            fact: _video.udpUrl
            fieldWidth: page._fieldWidth
            shown: page._source === _video.udp264VideoSource || page._source === _video.udp265VideoSource
                   || page._source === _video.mpegtsVideoSource
        }
    }

    SettingsSection {
        sectionIndex: 2
        sectionName: "Settings"
        condition: !page._sourceDisabled && page._streamSource
                   && page.anyVisible([_video.videoBackend, _video.aspectRatio, _video.disableWhenDisarmed, _video.lowLatencyMode,
                                       _video.rtpJitterLatencyMs, _video.rtspAutoReconnect, _video.forceCpuVideoPath, _video.forceVideoDecoder])
        SettingsFieldRow { fact: _video.aspectRatio; shown: page._streamSource && !page._autoStream }
        SettingsCheckRow { fact: _video.disableWhenDisarmed; shown: page._streamSource }
        SettingsCheckRow { fact: _video.rtspAutoReconnect; shown: page._streamSource }
        // The stream tuning and decoding choices show by what the video back end offers.
        VideoStreamSettingsGroup { Layout.fillWidth: true; showBorder: false }
        VideoDecodingSettingsGroup { Layout.fillWidth: true; showBorder: false }
    }

    SettingsSection {
        sectionIndex: 3
        sectionName: "Local Video Storage"
        condition: !page._sourceDisabled && page.anyVisible([_video.recordingFormat, _video.enableStorageLimit, _video.maxVideoSize])
        SettingsComboRow { fact: _video.recordingFormat }
        UVCRecordingCodecComboBox { Layout.fillWidth: true; visible: page._usbCamera }
        SettingsCheckRow { fact: _video.enableStorageLimit }
        SettingsFieldRow { fact: _video.maxVideoSize; enabled: _video.enableStorageLimit.rawValue === true }
    }

    SettingsSection {
        sectionIndex: 4
        sectionName: "Video Display"
        plain: true
        condition: page.anyVisible([_video.gridLines, _video.showTelemetryOverlay, _video.videoFit])
        VideoDisplaySettingsGroup { Layout.fillWidth: true }
    }
}
