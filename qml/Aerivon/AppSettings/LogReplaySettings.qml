import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Telemetry-log replay form: the log file to play back.
LinkSettingsForm {
    id: form

    readonly property var _app: Aerivon.settingsManager.appSettings

    function saveSettings() {
        if (subEditConfig) {
            subEditConfig.filename = fileField.text
            console.log(fileField.text)
        }
    }

    function validationError() {
        return fileField.text.trim() === "" ? qsTr("Choose a telemetry log file") : ""
    }

    RowLayout {
        spacing: form.columnSpacing
        MOXLabel { text: qsTr("Log File"); Layout.preferredWidth: form.firstColumnWidth }
        MOXTextField {
            id: fileField
            objectName: "logReplay_fileField"
            Layout.preferredWidth: form.secondColumnWidth
            text: form.subEditConfig && form.subEditConfig.filename !== undefined ? form.subEditConfig.filename : ""
        }
        MOXButton {
            text: qsTr("Browse")
            onClicked: fileDialog.openForLoad()
        }
    }

    MOXFileDialog {
        id: fileDialog
        title: qsTr("Select Telemetery Log")
        nameFilters: [qsTr("Telemetry Logs (*.%1)").arg(form._app.telemetryFileExtension), qsTr("All Files (*)")]
        folder: form._app.telemetrySavePath
        onAcceptedForLoad: (file) => fileField.text = file
    }
}
