import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The details sent with uploaded PX4 logs, and automatic upload.
MOXGroupBox {
    id: control

    heading: qsTr("MAVLink 2.0 Log Uploads (PX4 Pro Only)")

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _manager: _vehicle ? _vehicle.mavlinkLogManager : null
    readonly property bool _persistenceOff: Aerivon.settingsManager.appSettings.disableAllPersistence.rawValue === true
    readonly property bool _px4: !_vehicle || _vehicle.px4Firmware === true
    readonly property var _options: Aerivon.corePlugin ? Aerivon.corePlugin.options : null
    readonly property var _windValues: [-1, 0, 5, 8, 10]
    readonly property var _ratingValues: ["notset", "crash_pilot", "crash_sw_hw", "unsatisfactory", "good", "great"]

    visible: _options !== null && _options.showPX4LogTransferOptions && _px4
    enabled: !_persistenceOff

    function saveItems() {
        if (!_manager) {
            return
        }
        _manager.emailAddress = emailField.text
        _manager.description = descriptionField.text
        _manager.uploadURL = urlField.text
        _manager.videoURL = videoField.text
        _manager.feedback = feedbackArea.text
        if (autoUploadBox.checked && _manager.emailAddress === "") {
            autoUploadBox.checked = false
            _manager.enableAutoUpload = false
        } else {
            _manager.enableAutoUpload = autoUploadBox.checked
        }
    }

    GridLayout {
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth
        Layout.fillWidth: true
        MOXLabel { text: qsTr("Email address for Log Upload:") }
        MOXTextField { id: emailField; Layout.fillWidth: true; text: control._manager ? control._manager.emailAddress : ""; onEditingFinished: control.saveItems() }
        MOXLabel { text: qsTr("Default Description:") }
        MOXTextField { id: descriptionField; Layout.fillWidth: true; text: control._manager ? control._manager.description : ""; onEditingFinished: control.saveItems() }
        MOXLabel { text: qsTr("Default Upload URL:") }
        MOXTextField { id: urlField; Layout.fillWidth: true; text: control._manager ? control._manager.uploadURL : ""; onEditingFinished: control.saveItems() }
        MOXLabel { text: qsTr("Video URL:") }
        MOXTextField { id: videoField; Layout.fillWidth: true; text: control._manager ? control._manager.videoURL : "" }
        MOXLabel { text: qsTr("Wind Speed:") }
        MOXComboBox {
            model: [qsTr("Please Select"), qsTr("Calm"), qsTr("Breeze"), qsTr("Gale"), qsTr("Storm")]
            currentIndex: control._manager ? Math.max(0, control._windValues.indexOf(control._manager.windSpeed)) : 0
            onActivated: (index) => { control.saveItems(); if (control._manager) control._manager.windSpeed = control._windValues[index] }
        }
        MOXLabel { text: qsTr("Flight Rating:") }
        MOXComboBox {
            model: [qsTr("Please Select"), qsTr("Crashed (Pilot Error)"), qsTr("Crashed (Software or Hardware issue)"),
                    qsTr("Unsatisfactory"), qsTr("Good"), qsTr("Great")]
            currentIndex: control._manager ? Math.max(0, control._ratingValues.indexOf(control._manager.rating)) : 0
            onActivated: (index) => { control.saveItems(); if (control._manager) control._manager.rating = control._ratingValues[index] }
        }
    }
    MOXLabel { text: qsTr("Additional Feedback:") }
    TextArea {
        id: feedbackArea
        Layout.fillWidth: true
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 4
        text: control._manager ? control._manager.feedback : ""
        color: Aerivon.globalPalette.textPrimary
        background: Rectangle { color: Aerivon.globalPalette.windowInset; border.color: Aerivon.globalPalette.borderSubtle }
    }
    MOXCheckBoxSlider {
        Layout.fillWidth: true
        text: qsTr("Make this log publicly available")
        checked: control._manager ? control._manager.publicLog : false
        onClicked: if (control._manager) control._manager.publicLog = checked
    }
    MOXCheckBoxSlider {
        id: autoUploadBox
        Layout.fillWidth: true
        text: qsTr("Enable automatic log uploads")
        checked: control._manager ? control._manager.enableAutoUpload : false
        onClicked: {
            const wanted = checked
            control.saveItems()
            if (wanted && control._manager && control._manager.emailAddress === "") {
                Aerivon.showMessageDialog(control, qsTr("MAVLink Logging"),
                                          qsTr("Please enter an email address before uploading MAVLink log files."), Dialog.Close)
            }
        }
    }
    MOXCheckBoxSlider {
        Layout.fillWidth: true
        text: qsTr("Delete log file after uploading")
        enabled: autoUploadBox.checked
        checked: control._manager ? control._manager.deleteAfterUpload : false
        onClicked: if (control._manager) control._manager.deleteAfterUpload = checked
    }
}
