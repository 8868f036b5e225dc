import QtQuick
import MOX
import Aerivon.Controls

// Fails while the station's audio is muted or turned down to nothing.
PreFlightCheckButton {
    readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    readonly property bool _muted: _appSettings ? _appSettings.audioMuted.rawValue === true : false
    readonly property real _volume: _appSettings ? Number(_appSettings.audioVolume.rawValue) : 1

    name: qsTr("Sound output")
    manualText: qsTr("MOX audio output enabled. System audio output enabled, too?")
    telemetryFailure: _muted || _volume <= 0
    telemetryTextFailure: qsTr("MOX audio output is disabled. Please enable it under application settings->general to hear audio warnings!")
}
