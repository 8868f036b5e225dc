import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The application's disk log and log viewer settings.
SettingsPage {
    id: page

    objectName: "settingsPage_AppLogging"
    translationContext: "Logging.SettingsUI.json"

    readonly property var _log: Aerivon.settingsManager.logManagerSettings
    readonly property var _app: Aerivon.settingsManager.appSettings

    SettingsSection {
        sectionIndex: 0
        sectionName: "Save To Disk"
        condition: page.anyVisible([_log.diskLoggingEnabled, _log.diskLoggingMaxFileSizeMB, _log.diskLoggingMaxBackupFiles, _log.saveFormat])
        SettingsCheckRow { fact: _log.diskLoggingEnabled }
        SettingsFieldRow { fact: _log.diskLoggingMaxFileSizeMB; enabled: _log.diskLoggingEnabled.rawValue === true }
        SettingsFieldRow { fact: _log.diskLoggingMaxBackupFiles; enabled: _log.diskLoggingEnabled.rawValue === true }
        SettingsComboRow { fact: _log.saveFormat }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Log Viewer"
        condition: page.anyVisible([_app.showAppLogTimestampAsElapsedTime, _app.gstDebugLevel])
        SettingsCheckRow { fact: _app.showAppLogTimestampAsElapsedTime }
        SettingsComboRow { fact: _app.gstDebugLevel }
    }
}
