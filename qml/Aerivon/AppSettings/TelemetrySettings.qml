import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The ground station's MAVLink settings, forwarding, telemetry logs, ArduPilot stream rates,
// MAVLink 2 signing keys and the active vehicle's link status.
SettingsPage {
    id: page

    objectName: "settingsPage_Telemetry"
    translationContext: "Telemetry.SettingsUI.json"

    readonly property var _mavlink: Aerivon.settingsManager.mavlinkSettings
    readonly property var _rates: Aerivon.settingsManager.apmMavlinkStreamRateSettings
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 30

    SettingsSection {
        sectionIndex: 0
        sectionName: "Ground Station"
        condition: page.anyVisible([_mavlink.gcsMavlinkSystemID, _mavlink.sendGCSHeartbeat, _mavlink.noInitialDownloadWhenArmed])
        SettingsFieldRow { fact: _mavlink.gcsMavlinkSystemID }
        SettingsCheckRow { fact: _mavlink.sendGCSHeartbeat }
        SettingsCheckRow { fact: _mavlink.noInitialDownloadWhenArmed }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "MAVLink Forwarding"
        condition: page.anyVisible([_mavlink.forwardMavlink, _mavlink.forwardMavlinkHostName])
        SettingsCheckRow { fact: _mavlink.forwardMavlink }
        SettingsFieldRow {
            fact: _mavlink.forwardMavlinkHostName
            fieldWidth: page._fieldWidth
            enabled: _mavlink.forwardMavlink.rawValue === true
        }
    }

    SettingsSection {
        sectionIndex: 2
        sectionName: "Logging"
        condition: page.anyVisible([_mavlink.telemetrySave, _mavlink.telemetrySaveNotArmed, _mavlink.saveCsvTelemetry])
        SettingsCheckRow { fact: _mavlink.telemetrySave }
        SettingsCheckRow { fact: _mavlink.telemetrySaveNotArmed }
        SettingsCheckRow { fact: _mavlink.saveCsvTelemetry }
    }

    SettingsSection {
        sectionIndex: 3
        sectionName: "Stream Rates (ArduPilot Only)"
        condition: Aerivon.apmFirmwareSupported
                   && page.anyVisible([_mavlink.apmStartMavlinkStreams, _rates.streamRateRawSensors, _rates.streamRateExtendedStatus,
                                       _rates.streamRateRCChannels, _rates.streamRatePosition, _rates.streamRateExtra1,
                                       _rates.streamRateExtra2, _rates.streamRateExtra3])
        SettingsCheckRow { fact: _mavlink.apmStartMavlinkStreams }
        SettingsComboRow { fact: _rates.streamRateRawSensors }
        SettingsComboRow { fact: _rates.streamRateExtendedStatus }
        SettingsComboRow { fact: _rates.streamRateRCChannels }
        SettingsComboRow { fact: _rates.streamRatePosition }
        SettingsComboRow { fact: _rates.streamRateExtra1 }
        SettingsComboRow { fact: _rates.streamRateExtra2 }
        SettingsComboRow { fact: _rates.streamRateExtra3 }
    }

    SettingsSection {
        sectionIndex: 4
        sectionName: "Signing Key"
        plain: true
        SigningKeyManager { Layout.fillWidth: true }
    }

    SettingsSection {
        sectionIndex: 5
        sectionName: "Link Status"
        plain: true
        MavlinkLinkStatus { Layout.fillWidth: true }
    }
}
