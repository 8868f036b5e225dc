import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import MOX
import Aerivon
import Aerivon.Controls

// The camera positions of a DataFlash flight log as a CSV file: choose the log, choose where the
// table goes, follow the export and cancel it.
Item {
    id: page
    objectName: "drovi_photoLogView"

    property string logFile: ""

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property var _app: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null

    function _folderOf(path) {
        const cut = path.lastIndexOf("/")
        return cut > 0 ? path.substring(0, cut) : path
    }

    DroviPhotoLogExporter { id: exporter }

    MOXPalette { id: photoPalette; colorGroupEnabled: true }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        spacing: page._margin

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Extract readable CAM camera records from an ArduPilot DataFlash .bin log to CSV.")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: page._margin

            MOXLabel { text: qsTr("Flight log") }
            MOXTextField {
                objectName: "drovi_photoLogFile"
                Layout.fillWidth: true
                readOnly: true
                text: page.logFile
                placeholderText: qsTr("Choose a .bin log")
            }
            MOXButton {
                objectName: "drovi_photoLogBrowse"
                text: qsTr("Browse")
                enabled: !exporter.busy
                onClicked: logDialog.openForLoad()
            }
        }

        RowLayout {
            spacing: page._margin

            MOXButton {
                objectName: "drovi_photoLogExport"
                text: qsTr("Export CSV")
                enabled: page.logFile !== "" && !exporter.busy
                onClicked: csvDialog.openForSave()
            }
            MOXButton {
                objectName: "drovi_photoLogCancel"
                text: qsTr("Cancel")
                visible: exporter.busy
                onClicked: exporter.cancel()
            }
        }

        ProgressBar {
            objectName: "drovi_photoLogProgress"
            Layout.fillWidth: true
            visible: exporter.busy
            from: 0
            to: 100
            indeterminate: exporter.progress < 0
            value: Math.max(0, exporter.progress)
        }

        MOXLabel {
            objectName: "drovi_photoLogMessage"
            Layout.fillWidth: true
            visible: exporter.message !== ""
            wrapMode: Text.WordWrap
            text: exporter.message
        }
        MOXLabel {
            objectName: "drovi_photoLogOutput"
            Layout.fillWidth: true
            visible: exporter.outputFile !== ""
            wrapMode: Text.WrapAnywhere
            text: exporter.outputFile
        }

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            color: photoPalette.textSecondary
            text: qsTr("CSV includes capture index, boot time, image sequence, latitude, longitude, CAM altitude, camera instance, GPS time/week, relative altitude, GPS altitude and roll/pitch/yaw. Missing or non-finite optional values stay blank.")
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            color: photoPalette.textSecondary
            text: qsTr("GPS time is milliseconds within the GPS week, not UTC. Coordinates and attitude use degrees; heights use metres. Relative altitude is relative to home. CAM and GPS heights retain their recorded reference; no height-datum conversion is applied.")
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            color: photoPalette.textSecondary
            text: qsTr("Boot time is microseconds since flight-controller startup. Cancellation may wait for message-format discovery to finish.")
        }

        Item { Layout.fillHeight: true }
    }

    MOXFileDialog {
        id: logDialog
        objectName: "drovi_photoLogDialog"
        title: qsTr("Choose flight log")
        nameFilters: [qsTr("ArduPilot DataFlash logs (*.bin)")]
        folder: page.logFile !== "" ? page._folderOf(page.logFile) : (page._app ? page._app.logSavePath : "")
        onAcceptedForLoad: (file) => {
            page.logFile = file
            exporter.clearResult()
            close()
        }
    }
    MOXFileDialog {
        id: csvDialog
        objectName: "drovi_photoLogSaveDialog"
        title: qsTr("Save photo positions")
        nameFilters: [qsTr("CSV files (*.csv)")]
        defaultSuffix: "csv"
        folder: page._folderOf(page.logFile)
        onAcceptedForSave: (file) => {
            close()
            exporter.exportLog(page.logFile, file)
        }
    }
}
