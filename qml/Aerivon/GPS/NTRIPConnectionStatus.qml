pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The NTRIP client's state with one action (connect, retry or cancel) and the live figures of the
// stream while connected. Connecting and disconnecting write the enable setting, which the NTRIP
// manager follows; the buttons write explicit values, so repeated clicks while the manager is still
// taking up a change have the effect of one.
MOXGroupBox {
    id: panel

    // The NTRIP manager shown (its connection status, messages and statistics).
    property QtObject ntripManager: Aerivon.gpsManager ? Aerivon.gpsManager.ntrip : null
    // The setting that switches the client on and off.
    property QtObject enabledFact: _settings.ntripServerConnectEnabled
    // The source of the bytes-queued figure.
    property QtObject corrections: Aerivon.gpsManager ? Aerivon.gpsManager.corrections : null

    readonly property var _settings: Aerivon.settingsManager.ntripSettings
    readonly property QtObject _stats: ntripManager ? ntripManager.connectionStats : null
    readonly property int _status: ntripManager ? ntripManager.connectionStatus : NTRIPManager.Disconnected
    readonly property bool _active: !!enabledFact && enabledFact.rawValue === true
    readonly property bool _hasHost: String(_settings.ntripServerHostAddress.rawValue) !== ""
    readonly property bool _connected: _status === NTRIPManager.Connected
    readonly property string _ggaSource: ntripManager ? ntripManager.ggaSource : ""
    readonly property bool _dataStale: !!_stats && _stats.dataStale
    readonly property int _messagesReceived: _stats ? _stats.messagesReceived : 0
    readonly property real _bytesReceived: _stats ? _stats.bytesReceived : 0
    readonly property real _correctionAgeSec: _stats ? _stats.correctionAgeSec : -1
    readonly property var _messageCounts: _stats ? _stats.messageCountsById : []
    readonly property real _vehicleBytes: corrections ? corrections.vehicleBytesSubmitted : 0

    function _statusColor() {
        switch (_status) {
        case NTRIPManager.Connecting:
        case NTRIPManager.Reconnecting:
            return statusPalette.colorOrange
        case NTRIPManager.Connected:
            return statusPalette.colorGreen
        case NTRIPManager.Error:
            return statusPalette.colorRed
        default:
            return statusPalette.colorGrey
        }
    }

    function _buttonText() {
        switch (_status) {
        case NTRIPManager.Connecting:
            return qsTr("Connecting…")
        case NTRIPManager.Connected:
            return qsTr("Disconnect")
        case NTRIPManager.Reconnecting:
            return qsTr("Cancel reconnect")
        case NTRIPManager.Error:
            return qsTr("Retry")
        default:
            return qsTr("Connect")
        }
    }

    function _onButtonClicked() {
        switch (_status) {
        case NTRIPManager.Disconnected:
            enabledFact.rawValue = true
            break
        case NTRIPManager.Connected:
        case NTRIPManager.Reconnecting:
            enabledFact.rawValue = false
            break
        case NTRIPManager.Error:
            if (ntripManager) {
                ntripManager.retryNTRIP()
            }
            break
        default:
            break
        }
    }

    heading: qsTr("NTRIP Connection")
    showDividers: false
    visible: _settings.userVisible

    MOXPalette { id: statusPalette; colorGroupEnabled: panel.enabled }

    ConnectionStatusRow {
        objectName: "ntripStatusRow"
        Layout.fillWidth: true
        statusColor: panel._statusColor()
        statusText: panel.ntripManager ? (panel.ntripManager.statusMessage !== "" ? panel.ntripManager.statusMessage
                                                                                   : panel.ntripManager.connectionStatusText)
                                       : qsTr("Disconnected")
        buttonText: panel._buttonText()
        buttonEnabled: panel._status !== NTRIPManager.Connecting && (panel._active || panel._hasHost)
        buttonObjectName: "ntripConnectButton"
        onClicked: panel._onButtonClicked()
    }
    MOXButton {
        objectName: "ntripDisconnectButton"
        visible: panel._active && panel._status === NTRIPManager.Error
        text: qsTr("Disconnect")
        onClicked: panel.enabledFact.rawValue = false
    }
    GPSNoteLabel {
        objectName: "ntripDataStale"
        warning: true
        visible: panel._dataStale && panel._connected
        text: qsTr("Connected but no data received recently")
    }
    LabelledLabel {
        objectName: "ntripMountpoint"
        Layout.fillWidth: true
        visible: panel._connected && labelText !== ""
        label: qsTr("Mountpoint")
        labelTextFormat: Text.PlainText
        labelText: panel._settings.ntripMountpoint.valueString
    }
    LabelledLabel {
        objectName: "ntripCorrectionAge"
        Layout.fillWidth: true
        visible: panel._connected && panel._correctionAgeSec >= 0
        label: qsTr("Last correction")
        labelText: qsTr("%1 s ago").arg(Math.max(panel._correctionAgeSec, 0).toFixed(1))
    }
    LabelledLabel {
        objectName: "ntripMessages"
        Layout.fillWidth: true
        visible: panel._connected && panel._messagesReceived > 0
        label: qsTr("Messages")
        labelText: String(panel._messagesReceived)
    }
    ColumnLayout {
        objectName: "ntripMessageTypes"
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelHeight / 4
        visible: panel._connected && panel._messageCounts.length > 0

        MOXLabel {
            text: qsTr("Message Types")
            font.pointSize: ScreenTools.smallFontPointSize
            color: statusPalette.colorGrey
        }
        RTCMMessageChips {
            objectName: "ntripMessageChips"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
            messageCounts: panel._messageCounts
        }
    }
    LabelledLabel {
        objectName: "ntripDataReceived"
        Layout.fillWidth: true
        visible: panel._connected && panel._bytesReceived > 0
        label: qsTr("Data Received")
        labelText: qsTr("%1 (%2/s)").arg(Aerivon.bigSizeToString(panel._bytesReceived))
                                    .arg(Aerivon.bigSizeToString(panel._stats ? Math.round(panel._stats.dataRateBytesPerSec) : 0))
    }
    GPSNoteLabel {
        objectName: "ntripDataUsageWarning"
        warning: true
        visible: panel._connected && !!panel._stats && panel._stats.dataUsageHigh
        text: qsTr("Warning: Data usage: %1 — consider connection costs").arg(Aerivon.bigSizeToString(panel._bytesReceived))
    }
    LabelledLabel {
        objectName: "ntripVehicleBytes"
        Layout.fillWidth: true
        visible: panel._connected && panel._vehicleBytes > 0
        label: qsTr("Queued to vehicle links (any source)")
        labelText: Aerivon.bigSizeToString(panel._vehicleBytes)
    }
    LabelledLabel {
        objectName: "ntripGgaSource"
        Layout.fillWidth: true
        visible: panel._connected && panel._ggaSource !== ""
        label: qsTr("GGA Source")
        labelTextFormat: Text.PlainText
        labelText: panel._ggaSource
    }
    GPSNoteLabel {
        objectName: "ntripNoGgaPosition"
        warning: true
        visible: panel._connected && panel._ggaSource === "" && (panel._dataStale || panel._messagesReceived === 0)
        text: qsTr("No position is available to send to the caster. Network (VRS) mountpoints send corrections only after receiving a position; check the GGA position source.")
    }
    GPSNoteLabel {
        objectName: "ntripSecurityWarning"
        warning: true
        visible: panel._connected && text !== ""
        text: panel.ntripManager ? panel.ntripManager.securityWarning : ""
    }
}
