import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Asked before a KML route replaces the mission: what the import keeps and what it cannot bring
// back. It closes by itself when the plan view hides, the plan's vehicle changes or a transfer
// starts.
MOXPopupDialog {
    id: root

    required property var planMasterController
    required property string file
    /// Runs after a successful import.
    property var importedFunction: null

    title: qsTr("Import KML Route")
    buttons: Dialog.Ok | Dialog.Cancel

    onAccepted: {
        if (planMasterController.importKmlFromFile(file) && importedFunction) {
            importedFunction()
        }
    }

    Connections {
        target: root.planMasterController
        function onManagerVehicleChanged() { root.close() }
        function onSyncInProgressChanged() {
            if (root.planMasterController.syncInProgress) {
                root.close()
            }
        }
    }

    ColumnLayout {
        width: Math.min(root.maxContentAvailableWidth, ScreenTools.defaultFontPixelWidth * 60)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            objectName: "kmlImport_file"
            Layout.fillWidth: true
            wrapMode: Text.WrapAnywhere
            text: root.file
            font.bold: true
        }
        MOXLayoutRepeater {
            model: [
                qsTr("Import one LineString as editable waypoints, replacing the current mission. Existing fences and rally points are kept."),
                qsTr("Ground-clamped routes use the plan's default height and altitude frame. Absolute heights are kept as AMSL. Heights relative to ground require terrain data to calculate AMSL."),
                qsTr("KML does not restore takeoff, landing or camera commands. Check the imported waypoints and heights, then save as a Plan before uploading.")
            ]
            MOXLabel {
                required property string modelData
                objectName: "kmlImport_note"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: modelData
            }
        }
    }
}
