import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The log files saved from a PX4 vehicle: select, delete, upload, cancel an upload.
MOXGroupBox {
    id: control

    heading: qsTr("Saved Log Files")

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _manager: _vehicle ? _vehicle.mavlinkLogManager : null
    readonly property var _options: Aerivon.corePlugin ? Aerivon.corePlugin.options : null
    readonly property var _files: _manager && _manager.logFiles ? _manager.logFiles : null
    readonly property bool _idle: _manager !== null && !_manager.uploading && !_manager.logRunning
    property int selectedCount: 0
    property bool uploadedSelected: false

    visible: _options !== null && _options.showPX4LogTransferOptions

    function countSelected() {
        let count = 0
        let uploaded = false
        const files = _files
        const n = files ? files.count : 0
        for (let i = 0; i < n; i++) {
            const file = files.get(i)
            if (file.selected) {
                count++
                uploaded = uploaded || file.uploaded
            }
        }
        selectedCount = count
        uploadedSelected = uploaded
    }

    function setAll(selected) {
        const n = _files ? _files.count : 0
        for (let i = 0; i < n; i++) {
            _files.get(i).selected = selected
        }
    }

    Connections {
        target: control._manager
        ignoreUnknownSignals: true
        function onSelectedCountChanged() { control.countSelected() }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 14
        color: "transparent"
        border.color: Aerivon.globalPalette.borderSubtle
        ListView {
            // No highlight: the default one would be animated after the current row at every layout.
            highlightFollowsCurrentItem: false
            anchors.fill: parent
            anchors.margins: ScreenTools.defaultFontPixelWidth / 2
            clip: true
            model: control._files
            delegate: RowLayout {
                width: ListView.view ? ListView.view.width : 0
                MOXCheckBox {
                    checked: object.selected
                    enabled: !object.writing && !object.uploading
                    onClicked: object.selected = checked
                }
                MOXLabel { Layout.fillWidth: true; text: object.name; color: object.writing ? Aerivon.globalPalette.warningText : Aerivon.globalPalette.textPrimary }
                MOXLabel { visible: !object.uploading && !object.uploaded; text: Number(object.size).toLocaleString(Qt.locale(), "f", 0) }
                MOXLabel { visible: object.uploaded; text: qsTr("Uploaded") }
                ProgressBar { visible: object.uploading; from: 0; to: 100; value: object.progress * 100 }
            }
        }
    }
    RowLayout {
        MOXButton { text: qsTr("Check All"); enabled: control._idle; onClicked: control.setAll(true) }
        MOXButton { text: qsTr("Check None"); enabled: control._idle; onClicked: control.setAll(false) }
        MOXButton {
            text: qsTr("Delete Selected")
            enabled: control._idle && control.selectedCount > 0
            onClicked: Aerivon.showMessageDialog(control, qsTr("Delete Selected Log Files"), qsTr("Confirm deleting selected log files?"),
                                                 Dialog.Yes | Dialog.No, function() { control._manager.deleteLog() })
        }
        MOXButton {
            text: qsTr("Upload Selected")
            visible: !(control._manager && control._manager.uploading)
            enabled: control._idle && control.selectedCount > 0 && !control.uploadedSelected
            onClicked: {
                if (control._manager.emailAddress === "") {
                    Aerivon.showMessageDialog(control, qsTr("MAVLink Logging"),
                                              qsTr("Please enter an email address before uploading MAVLink log files."), Dialog.Close)
                } else {
                    Aerivon.showMessageDialog(control, qsTr("Upload Selected Log Files"), qsTr("Confirm uploading selected log files?"),
                                              Dialog.Yes | Dialog.No, function() { control._manager.uploadLog() })
                }
            }
        }
        MOXButton {
            text: qsTr("Cancel")
            visible: control._manager && control._manager.uploading
            enabled: control._manager && control._manager.uploading && !control._manager.logRunning
            onClicked: Aerivon.showMessageDialog(control, qsTr("Cancel Upload"), qsTr("Confirm canceling the upload process?"),
                                                 Dialog.Yes | Dialog.No, function() { control._manager.cancelUpload() })
        }
    }
}
