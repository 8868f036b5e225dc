import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Saved link configurations and the automatic connection of USB devices and UDP.
SettingsPage {
    id: page

    objectName: "settingsPage_CommLinks"
    translationContext: "CommLinks.SettingsUI.json"

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _auto: Aerivon.settingsManager.autoConnectSettings

    SettingsSection {
        sectionIndex: 0
        sectionName: "Link Management"
        plain: true
        LinkConfigurationManager { Layout.fillWidth: true }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Android Serial"
        condition: page.anyVisible([_app.androidUsePosixSerial])
        SettingsCheckRow { fact: _app.androidUsePosixSerial }
    }

    SettingsSection {
        sectionIndex: 2
        sectionName: "AutoConnect"
        condition: _auto.userVisible && page.anyVisible([_auto.autoConnectPixhawk, _auto.autoConnectSiKRadio,
                                                         _auto.autoConnectLibrePilot, _auto.autoConnectUDP])
        SettingsCheckRow { fact: _auto.autoConnectPixhawk }
        SettingsCheckRow { fact: _auto.autoConnectSiKRadio }
        SettingsCheckRow { fact: _auto.autoConnectLibrePilot }
        SettingsCheckRow { fact: _auto.autoConnectUDP }
    }
}
