import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// RTK corrections: NTRIP caster and mountpoint, GGA reporting, message filter, UDP input and
// forwarding of RTCM, and the choice of correction source. The caster settings are locked while
// the NTRIP connection is switched on.
SettingsPage {
    id: page

    objectName: "settingsPage_RTKCorrections"
    translationContext: "RTKCorrections.SettingsUI.json"

    readonly property var _ntrip: Aerivon.settingsManager.ntripSettings
    readonly property var _corrections: Aerivon.settingsManager.gpsCorrectionSettings
    readonly property bool _ntripActive: _ntrip.ntripServerConnectEnabled.rawValue === true
    readonly property string _gpsModule: "qrc:/qml/Aerivon/GPS/"
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 30

    SettingsSection {
        sectionIndex: 0
        sectionName: "Corrections Status"
        plain: true
        OptionalPanel { source: page._gpsModule + "CorrectionsStatus.qml"; missingText: qsTr("Correction status: no RTK support in this build.") }
    }
    SettingsSection {
        sectionIndex: 1
        sectionName: "NTRIP Connection"
        plain: true
        OptionalPanel { source: page._gpsModule + "NTRIPConnectionStatus.qml"; missingText: qsTr("NTRIP connection: no NTRIP support in this build.") }
    }
    SettingsSection {
        sectionIndex: 2
        sectionName: "NTRIP Server"
        condition: _ntrip.userVisible && page.anyVisible([_ntrip.ntripServerHostAddress, _ntrip.ntripServerPort, _ntrip.ntripUsername,
                                                          _ntrip.ntripUseTls, _ntrip.ntripAllowSelfSignedCerts])
        SettingsDescription {
            objectName: "ntripServerLocked"
            text: page._ntripActive ? qsTr("The NTRIP connection is switched on: disconnect it to change the caster settings.") : ""
        }
        SettingsFieldRow { fact: _ntrip.ntripServerHostAddress; fieldWidth: page._fieldWidth; enabled: !page._ntripActive }
        SettingsFieldRow { fact: _ntrip.ntripServerPort; fieldWidth: page._fieldWidth; enabled: !page._ntripActive }
        SettingsFieldRow { fact: _ntrip.ntripUsername; fieldWidth: page._fieldWidth; enabled: !page._ntripActive }
        OptionalPanel {
            enabled: !page._ntripActive
            source: page._gpsModule + "NTRIPPasswordField.qml"
            missingText: ""
            visible: available
        }
        SettingsFieldRow {
            fact: _ntrip.ntripPassword
            fieldWidth: page._fieldWidth
            enabled: !page._ntripActive
            shown: !MOXFileDialogController.fileExists(":/qml/Aerivon/GPS/NTRIPPasswordField.qml")
            textField.echoMode: TextInput.Password
        }
        SettingsDescription {
            objectName: "ntripPasswordSessionOnly"
            text: _ntrip.passwordSessionOnly ? qsTr("No keyring service is running and the password file cannot be written, so the password is kept for this session only.")
                                             : (_ntrip.passwordFile !== "" ? qsTr("No keyring service is running, so the password is kept in a file only you can read: %1").arg(_ntrip.passwordFile) : "")
        }
        SettingsCheckRow { fact: _ntrip.ntripUseTls; enabled: !page._ntripActive }
        SettingsCheckRow { fact: _ntrip.ntripAllowSelfSignedCerts; enabled: !page._ntripActive && _ntrip.ntripUseTls.rawValue === true }
    }
    SettingsSection {
        sectionIndex: 3
        sectionName: "NTRIP Mountpoint"
        plain: true
        OptionalPanel { source: page._gpsModule + "NTRIPMountpointBrowser.qml"; missingText: qsTr("Mountpoint browser: no NTRIP support in this build.") }
    }
    SettingsSection {
        sectionIndex: 4
        sectionName: "GGA Position Reporting"
        condition: _ntrip.userVisible && page.anyVisible([_ntrip.ntripGgaPositionSource, _ntrip.ntripGgaIntervalSec])
        SettingsComboRow { fact: _ntrip.ntripGgaPositionSource }
        SettingsFieldRow { fact: _ntrip.ntripGgaIntervalSec }
    }
    SettingsSection {
        sectionIndex: 5
        sectionName: "NTRIP Message Filter"
        condition: _ntrip.userVisible && page.anyVisible([_ntrip.ntripWhitelist])
        SettingsFieldRow {
            fact: _ntrip.ntripWhitelist
            fieldWidth: page._fieldWidth
            textField.placeholderText: qsTr("e.g. 1005,1077,1087")
        }
    }
    SettingsSection {
        sectionIndex: 6
        sectionName: "UDP RTCM Input"
        condition: _corrections.userVisible && page.anyVisible([_corrections.rtcmUdpInputEnabled, _corrections.rtcmUdpInputPort,
                                                                _corrections.rtcmUdpInputSender, _corrections.rtcmUdpInputInterface])
        SettingsCheckRow { fact: _corrections.rtcmUdpInputEnabled }
        SettingsFieldRow { fact: _corrections.rtcmUdpInputPort; enabled: _corrections.rtcmUdpInputEnabled.rawValue === true }
        SettingsFieldRow {
            fact: _corrections.rtcmUdpInputSender
            fieldWidth: page._fieldWidth
            enabled: _corrections.rtcmUdpInputEnabled.rawValue === true
            textField.placeholderText: qsTr("this computer only")
        }
        SettingsFieldRow {
            fact: _corrections.rtcmUdpInputInterface
            fieldWidth: page._fieldWidth
            enabled: _corrections.rtcmUdpInputEnabled.rawValue === true
            textField.placeholderText: qsTr("loopback")
        }
    }
    SettingsSection {
        sectionIndex: 7
        sectionName: "UDP Forwarding"
        condition: _corrections.userVisible && page.anyVisible([_corrections.rtcmUdpOutputEnabled, _corrections.rtcmUdpOutputAddress,
                                                                _corrections.rtcmUdpOutputPort])
        SettingsCheckRow { fact: _corrections.rtcmUdpOutputEnabled }
        SettingsFieldRow {
            fact: _corrections.rtcmUdpOutputAddress
            fieldWidth: page._fieldWidth
            enabled: _corrections.rtcmUdpOutputEnabled.rawValue === true
        }
        SettingsFieldRow { fact: _corrections.rtcmUdpOutputPort; enabled: _corrections.rtcmUdpOutputEnabled.rawValue === true }
    }
    SettingsSection {
        sectionIndex: 8
        sectionName: "Correction Routing"
        condition: _corrections.userVisible && page.anyVisible([_corrections.correctionSource])
        SettingsComboRow { fact: _corrections.correctionSource }
    }
}
