import QtQuick
import MOX
import Aerivon.Controls

// The USB camera's format: "Auto" or one the camera offers. A stored format the camera does not
// offer shows "Auto".
LabelledComboBox {
    id: control

    readonly property var _settings: Aerivon.settingsManager.videoSettings
    readonly property var _camera: Aerivon.videoManager ? Aerivon.videoManager.uvcCamera : null
    readonly property var _formats: _camera && _camera.formats ? _camera.formats : []

    label: _settings.uvcCameraFormat.label
    model: [qsTr("Auto")].concat(_formats)
    currentIndex: _formats.indexOf(String(_settings.uvcCameraFormat.rawValue)) + 1

    onActivated: (index) => {
        _settings.uvcCameraFormat.rawValue = index > 0 ? _formats[index - 1] : ""
    }
}
