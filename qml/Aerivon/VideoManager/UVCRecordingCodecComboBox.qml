import QtQuick
import MOX
import Aerivon.Controls

// The codec a USB camera recording tries first: "Auto" or one the camera's recorder offers.
LabelledComboBox {
    id: control

    readonly property var _settings: Aerivon.settingsManager.videoSettings
    readonly property var _camera: Aerivon.videoManager ? Aerivon.videoManager.uvcCamera : null
    readonly property var _codecs: _camera && _camera.recordingCodecs ? _camera.recordingCodecs : []

    label: _settings.uvcRecordingCodec.label
    model: [qsTr("Auto")].concat(_codecs.map(key => _camera ? _camera.recordingCodecName(key) : key))
    currentIndex: _codecs.indexOf(String(_settings.uvcRecordingCodec.rawValue)) + 1

    onActivated: (index) => {
        _settings.uvcRecordingCodec.rawValue = index > 0 ? _codecs[index - 1] : ""
    }
}
