import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Which back end decodes network streams, and how.
MOXGroupBox {
    id: control

    readonly property var _settings: Aerivon.settingsManager.videoSettings
    readonly property var _manager: Aerivon.videoManager
    readonly property bool _gstreamer: Number(_settings.videoBackend.rawValue) === VideoSettings.VideoBackendGStreamer
    readonly property bool _usbCamera: _manager !== null && _manager.isUvc === true
    readonly property bool _anyVisible: _settings.videoBackend.userVisible || _settings.forceVideoDecoder.userVisible
                                        || _settings.forceCpuVideoPath.userVisible

    heading: qsTr("Decoding")
    visible: !_usbCamera && _anyVisible

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        LabelledFactComboBox {
            objectName: "videoBackend"
            Layout.fillWidth: true
            label: qsTr("Video Backend")
            fact: control._settings.videoBackend
            indexModel: false
            visible: control._settings.videoBackend.userVisible
        }
        LabelledFactComboBox {
            objectName: "videoDecoderPriority"
            Layout.fillWidth: true
            label: qsTr("Decoder Priority")
            fact: control._settings.forceVideoDecoder
            indexModel: false
            visible: control._settings.forceVideoDecoder.userVisible && control._gstreamer
        }
        FactCheckBoxSlider {
            objectName: "videoForceCpuPath"
            Layout.fillWidth: true
            text: qsTr("Force CPU Video Path")
            fact: control._settings.forceCpuVideoPath
            visible: control._settings.forceCpuVideoPath.userVisible && control._gstreamer
        }
    }
}
