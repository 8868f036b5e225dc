import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// How the picture is shown: grid lines, telemetry overlay and fit.
MOXGroupBox {
    id: control

    readonly property var _settings: Aerivon.settingsManager.videoSettings

    heading: qsTr("Video Display")
    visible: _settings.gridLines.userVisible || _settings.showTelemetryOverlay.userVisible || _settings.videoFit.userVisible

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        FactCheckBoxSlider {
            objectName: "videoGridLines"
            Layout.fillWidth: true
            text: qsTr("Grid Lines")
            fact: control._settings.gridLines
            visible: control._settings.gridLines.userVisible
        }
        FactCheckBoxSlider {
            objectName: "videoTelemetryOverlay"
            Layout.fillWidth: true
            text: qsTr("Telemetry Overlay")
            fact: control._settings.showTelemetryOverlay
            visible: control._settings.showTelemetryOverlay.userVisible
        }
        LabelledFactComboBox {
            objectName: "videoDisplayFit"
            Layout.fillWidth: true
            label: qsTr("Display Fit")
            fact: control._settings.videoFit
            indexModel: false
            visible: control._settings.videoFit.userVisible
        }
    }
}
