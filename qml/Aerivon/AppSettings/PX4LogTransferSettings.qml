import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// MAVLink 2 log streaming from a PX4 vehicle: start and stop, upload details, saved log files.
SettingsPage {
    id: page

    objectName: "settingsPage_PX4LogTransfer"
    translationContext: "PX4LogTransfer.SettingsUI.json"

    SettingsSection { sectionIndex: 0; sectionName: "Log Control"; plain: true; PX4LogControl { Layout.fillWidth: true } }
    SettingsSection { sectionIndex: 1; sectionName: "Upload Settings"; plain: true; PX4LogUploadSettings { Layout.fillWidth: true } }
    SettingsSection { sectionIndex: 2; sectionName: "Log Files"; plain: true; PX4LogFileManager { Layout.fillWidth: true } }
}
