import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The plan view's buttons in the toolbar: open, save, upload and clear the plan, a menu with
// "Save as...", "Save as KML" and "Download", the plan's file name and the hint of the editing
// layer. Loading over unsaved or unsent changes, downloading over unsaved changes and clearing
// ask first; saving and uploading first check that every item is complete.
RowLayout {
    id: control

    required property var planMasterController
    /// The plan view (for its editing layer).
    property var planView: null

    signal toolbarButtonClicked()

    readonly property var _missionController: planMasterController.missionController
    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property bool _busy: planMasterController.syncInProgress
    readonly property bool _offline: planMasterController.offline
    readonly property bool _hasItems: planMasterController.containsItems
    readonly property bool _awaitingVehicle: planMasterController.awaitingVehiclePlan
    readonly property real _progress: _missionController.progressPct
    /// What runs between the plan and the vehicle, the reading of the vehicle's plan as it
    /// connects included, and how far the mission's transfer is (empty: nothing runs).
    readonly property string transferText: {
        if (!_awaitingVehicle && !_busy) {
            return ""
        }
        const what = _awaitingVehicle ? qsTr("Downloading plan from vehicle") : qsTr("Syncing plan with vehicle")
        return _progress > 0 && _progress < 1 ? qsTr("%1 · %2%").arg(what).arg(Math.floor(_progress * 100)) : what
    }
    readonly property string hintText: {
        if (!planView) {
            return ""
        }
        if (planView.editLayer === planView.layerPlan) {
            return _missionController.homePositionSet ? qsTr("Click in map to move Home") : qsTr("Click in map to set Home")
        }
        if (planView.editLayer === planView.layerRally) {
            return qsTr("Click in map to add rally points")
        }
        return ""
    }

    spacing: ScreenTools.defaultFontPixelWidth

    // ---- Actions the buttons and the view share ------------------------------------------------

    /// True when the plan may be saved or uploaded now; otherwise says why ("Save" or "Upload").
    function checkReadyForSaveUpload(save) {
        const actionText = save ? qsTr("Save") : qsTr("Upload")
        const state = planMasterController.readyForSaveState()
        if (state === VisualMissionItem.NotReadyForSaveData) {
            Aerivon.showMessageDialog(control, qsTr("Unable to %1").arg(actionText),
                                      qsTr("Plan has incomplete items. Complete all items and %1 again.").arg(actionText), Dialog.Ok)
            return false
        }
        if (state === VisualMissionItem.NotReadyForSaveTerrain) {
            Aerivon.showMessageDialog(control, qsTr("Unable to %1").arg(actionText),
                                      qsTr("Plan is waiting on terrain data from server for correct altitude values."), Dialog.Ok)
            return false
        }
        return true
    }

    function upload() {
        if (!checkReadyForSaveUpload(false)) {
            return
        }
        switch (_missionController.sendToVehiclePreCheck()) {
        case MissionController.SendToVehiclePreCheckStateOk:
            planMasterController.sendToVehicle()
            break
        case MissionController.SendToVehiclePreCheckStateActiveMission:
            Aerivon.showMessageDialog(control, qsTr("Send To Vehicle"), qsTr("Current mission must be paused prior to uploading a new Plan"), Dialog.Ok)
            break
        case MissionController.SendToVehiclePreCheckStateFirwmareVehicleMismatch:
            Aerivon.showMessageDialog(control, qsTr("Plan Upload"),
                                      qsTr("This Plan was created for a different firmware or vehicle type than the firmware/vehicle type of vehicle you are uploading to. This can lead to errors or incorrect behavior. It is recommended to recreate the Plan for the correct firmware/vehicle type.")
                                      + "\n\n" + qsTr("Click 'Ok' to upload the Plan anyway."),
                                      Dialog.Ok | Dialog.Cancel, function() { control.planMasterController.sendToVehicle() })
            break
        default:
            break
        }
    }

    function loadFromSelectedFile() {
        planFileDialog.openForLoad()
    }

    function saveToSelectedFile() {
        if (checkReadyForSaveUpload(true)) {
            planFileDialog.openForSave()
        }
    }

    function saveKmlToSelectedFile() {
        if (checkReadyForSaveUpload(true)) {
            kmlFileDialog.openForSave()
        }
    }

    function _open() {
        const safeOnDisk = !planMasterController.dirtyForSave && planMasterController.currentPlanFile !== ""
        const unsent = planMasterController.dirtyForUpload && !_offline && !safeOnDisk
        const unsaved = planMasterController.dirtyForSave
        let text = ""
        if (unsaved && unsent) {
            text = qsTr("You have unsaved/unsent changes. Loading a new Plan will lose these changes. Are you sure?")
        } else if (unsaved) {
            text = qsTr("You have unsaved changes. Loading a new Plan will lose these changes. Are you sure?")
        } else if (unsent) {
            text = qsTr("You have unsent changes. Loading a new Plan will lose these changes. Are you sure?")
        }
        if (text === "") {
            loadFromSelectedFile()
        } else {
            Aerivon.showMessageDialog(control, qsTr("Open Plan"), text, Dialog.Yes | Dialog.Cancel, function() { control.loadFromSelectedFile() })
        }
    }

    function _save() {
        if (planMasterController.currentPlanFile === "") {
            saveToSelectedFile()
        } else if (checkReadyForSaveUpload(true)) {
            planMasterController.saveToCurrent()
        }
    }

    function _clear() {
        if (_offline) {
            Aerivon.showMessageDialog(control, qsTr("Clear"), qsTr("Are you sure you want to remove all the items from the plan editor?"),
                                      Dialog.Yes | Dialog.Cancel, function() { control.planMasterController.removeAll() })
        } else {
            Aerivon.showMessageDialog(control, qsTr("Clear"), qsTr("Are you sure you want to remove the plan from the vehicle and the plan editor?"),
                                      Dialog.Yes | Dialog.Cancel, function() { control.planMasterController.removeAllFromVehicle() })
        }
    }

    function _download() {
        if (planMasterController.dirtyForSave) {
            Aerivon.showMessageDialog(control, qsTr("Download"),
                                      qsTr("You have unsaved changes. Downloading from the Vehicle will lose these changes. Are you sure?"),
                                      Dialog.Yes | Dialog.Cancel, function() { control.planMasterController.loadFromVehicle() })
        } else {
            planMasterController.loadFromVehicle()
        }
    }

    // ---- Buttons ---------------------------------------------------------------------------------

    MOXButton {
        objectName: "planToolBar_open"
        text: qsTr("Open")
        enabled: !control._busy
        onClicked: { control.toolbarButtonClicked(); control._open() }
    }
    MOXButton {
        objectName: "planToolBar_save"
        text: qsTr("Save")
        enabled: !control._busy && control._hasItems
        primary: control.planMasterController.dirtyForSave
        onClicked: { control.toolbarButtonClicked(); control._save() }
    }
    MOXButton {
        objectName: "planToolBar_upload"
        text: qsTr("Upload")
        // Kept in place during a transfer (the buttons after it stay where they are).
        enabled: !control._busy && control._hasItems && !control._offline
        primary: control.planMasterController.dirtyForUpload && !control._offline
        onClicked: { control.toolbarButtonClicked(); control.upload() }
    }
    MOXButton {
        objectName: "planToolBar_clear"
        text: qsTr("Clear")
        enabled: !control._busy
        onClicked: { control.toolbarButtonClicked(); control._clear() }
    }
    MOXButton {
        id: menuButton
        objectName: "planToolBar_menu"
        text: "\u2630"
        onClicked: { control.toolbarButtonClicked(); fileMenu.popup(menuButton, 0, menuButton.height) }

        MOXMenu {
            id: fileMenu
            MOXMenuItem {
                objectName: "planToolBar_saveAs"
                text: qsTr("Save as...")
                enabled: !control._busy && control._hasItems
                onTriggered: control.saveToSelectedFile()
            }
            MOXMenuItem {
                objectName: "planToolBar_saveKml"
                text: qsTr("Save as KML")
                enabled: !control._busy && control._hasItems
                onTriggered: {
                    // The KML holds the route: a plan with nothing but its settings has none.
                    if (control._missionController.visualItems.count > 1) {
                        control.saveKmlToSelectedFile()
                    }
                }
            }
            MOXMenuItem {
                objectName: "planToolBar_download"
                text: qsTr("Download")
                visible: !control._busy
                enabled: !control._busy && !control._offline
                onTriggered: control._download()
            }
        }
    }

    MOXLabel {
        objectName: "planToolBar_fileName"
        Layout.leftMargin: ScreenTools.defaultFontPixelWidth
        text: (control.planMasterController.currentPlanFileName !== "" ? control.planMasterController.currentPlanFileName : qsTr("Untitled plan"))
              + (control.planMasterController.dirtyForUpload && !control._offline && !control._busy ? qsTr(" (not uploaded)") : "")
    }

    RowLayout {
        objectName: "planToolBar_transferStatus"
        visible: control.transferText !== ""
        Layout.leftMargin: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelWidth / 2
        BusyIndicator {
            running: parent.visible
            Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 1.5
            Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 1.5
        }
        MOXLabel {
            objectName: "planToolBar_transferText"
            text: control.transferText
        }
    }

    // The editing layer's hint.
    Rectangle {
        objectName: "planToolBar_hintPill"
        visible: control.hintText !== ""
        Layout.leftMargin: ScreenTools.defaultFontPixelWidth
        implicitWidth: hintLabel.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
        implicitHeight: hintLabel.implicitHeight + ScreenTools.defaultFontPixelHeight / 3
        radius: implicitHeight / 2
        color: Aerivon.globalPalette.windowInset

        MOXLabel {
            id: hintLabel
            objectName: "planView_hint"
            anchors.centerIn: parent
            text: control.hintText
        }
    }

    MOXFileDialog {
        id: kmlFileDialog
        title: qsTr("Save KML")
        nameFilters: [qsTr("KML Files (*.%1)").arg(control.planMasterController.kmlFileExtension), qsTr("All Files (*)")]
        folder: control._app.missionSavePath
        defaultSuffix: control.planMasterController.kmlFileExtension
        onAcceptedForSave: (file) => control.planMasterController.saveToKml(file)
    }

    MOXFileDialog {
        id: planFileDialog
        title: _openForLoad ? qsTr("Select Plan or KML Route") : qsTr("Save Plan")
        nameFilters: _openForLoad ? control.planMasterController.loadNameFilters : control.planMasterController.saveNameFilters
        folder: control._app.missionSavePath
        defaultSuffix: control.planMasterController.fileExtension
        onAcceptedForLoad: (file) => control.planView ? control.planView.loadPlanOrKml(file) : control.planMasterController.loadFromFile(file)
        onAcceptedForSave: (file) => control.planMasterController.saveToFile(file)
    }
}
