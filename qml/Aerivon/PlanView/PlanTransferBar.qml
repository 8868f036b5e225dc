import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The plan view's file and vehicle actions: open and save plan files, upload the plan to the
// vehicle, download the vehicle's plan and clear the plan on the vehicle, with the transfer's
// progress.
Rectangle {
    id: bar

    required property var planMasterController

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property bool _busy: planMasterController.syncInProgress
    readonly property bool _online: !planMasterController.offline

    implicitWidth: row.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
    implicitHeight: row.implicitHeight + ScreenTools.defaultFontPixelHeight
    radius: ScreenTools.defaultFontPixelWidth / 2
    color: Aerivon.globalPalette.window
    opacity: 0.9

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: ScreenTools.defaultFontPixelWidth

        MOXButton {
            objectName: "planTransfer_open"
            text: qsTr("Open...")
            enabled: !bar._busy
            onClicked: planFileDialog.openForLoad()
        }
        MOXButton {
            objectName: "planTransfer_save"
            text: qsTr("Save")
            enabled: !bar._busy
            onClicked: {
                if (!bar.planMasterController.saveToCurrent()) {
                    planFileDialog.openForSave()
                }
            }
        }
        MOXButton {
            objectName: "planTransfer_saveAs"
            text: qsTr("Save As...")
            enabled: !bar._busy
            onClicked: planFileDialog.openForSave()
        }
        MOXButton {
            objectName: "planTransfer_saveKml"
            text: qsTr("Save KML...")
            enabled: !bar._busy
            onClicked: kmlFileDialog.openForSave()
        }
        MOXButton {
            objectName: "planTransfer_upload"
            text: qsTr("Upload")
            enabled: bar._online && !bar._busy
            primary: bar.planMasterController.dirtyForUpload
            onClicked: bar.planMasterController.sendToVehicle()
        }
        MOXButton {
            objectName: "planTransfer_download"
            text: qsTr("Download")
            enabled: bar._online && !bar._busy
            onClicked: bar.planMasterController.loadFromVehicle()
        }
        MOXButton {
            objectName: "planTransfer_clearVehicle"
            text: qsTr("Clear Vehicle")
            enabled: bar._online && !bar._busy
            onClicked: bar.planMasterController.removeAllFromVehicle()
        }
        MOXLabel {
            objectName: "planTransfer_status"
            text: bar._busy ? qsTr("Transferring %1%").arg(Math.round(bar.planMasterController.missionController.progressPct * 100))
                            : (bar.planMasterController.currentPlanFileName !== "" ? bar.planMasterController.currentPlanFileName
                                                                                  : qsTr("Untitled plan"))
                  + (bar.planMasterController.dirtyForUpload && bar._online && !bar._busy ? qsTr(" (not uploaded)") : "")
        }
    }

    MOXFileDialog {
        id: kmlFileDialog
        title: qsTr("KML File")
        nameFilters: [qsTr("KML Files (*.%1)").arg(bar.planMasterController.kmlFileExtension), qsTr("All Files (*)")]
        folder: bar._app.missionSavePath
        defaultSuffix: bar.planMasterController.kmlFileExtension
        onAcceptedForSave: (file) => bar.planMasterController.saveToKml(file)
    }

    MOXFileDialog {
        id: planFileDialog
        title: qsTr("Plan File")
        nameFilters: bar.planMasterController.loadNameFilters
        folder: bar._app.missionSavePath
        defaultSuffix: bar.planMasterController.fileExtension
        onAcceptedForLoad: (file) => bar.planMasterController.loadFromFile(file)
        onAcceptedForSave: (file) => bar.planMasterController.saveToFile(file)
    }
}
