import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The reruzaraz connection page: automatic discovery of aircraft over UDP and the station's
// listening port, the saved aircraft connections, the reruzaraz radio network and the interface
// language. The radio panels (STA radio, UDP status, TCP and batch UDP connections) belong to
// the reruzaraz overlay and show here when it is part of the build; the network rows show once
// the reruzaraz settings group is registered.
SettingsPage {
    id: page

    objectName: "settingsPage_reruzaraz"
    translationContext: "Drovi.SettingsUI.json"

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _auto: Aerivon.settingsManager.autoConnectSettings
    /// The reruzaraz settings group, registered by the reruzaraz plugin; null without it.
    property var droviSettings: Aerivon.settingsManager.droviSettings !== undefined ? Aerivon.settingsManager.droviSettings : null
    readonly property var _drovi: droviSettings
    readonly property bool _advanced: Aerivon.corePlugin ? Aerivon.corePlugin.showAdvancedUI : false
    readonly property bool _mesh: _drovi !== null && Number(_drovi.networkMode.rawValue) === 1
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 30
    readonly property string _overlayBase: "qrc:/Custom/qml/Aerivon/AppSettings/"
    readonly property string _overlayMissing: qsTr("This panel comes with the reruzaraz radio tools, which this build does not have.")

    function _droviFacts(names) {
        return _drovi ? names.map(function(name) { return page._drovi[name] }) : []
    }

    SettingsSection {
        sectionIndex: 0
        sectionName: "Automatic Aircraft Discovery"
        condition: page.anyVisible([_auto.autoConnectUDP, _auto.udpListenPort])
        SettingsCheckRow { fact: _auto.autoConnectUDP; text: qsTr("Automatically discover aircraft over UDP") }
        SettingsFieldRow { fact: _auto.udpListenPort; text: qsTr("Ground station UDP listening port") }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Connect a STA radio"
        // A loaded panel brings its own heading and frame.
        plain: staPanel.available
        condition: _auto.autoConnectUDP.rawValue === false
        OptionalPanel {
            id: staPanel
            objectName: "droviSettings_staConnection"
            source: page._overlayBase + "DroviStaConnection.qml"
            missingText: page._overlayMissing
        }
    }

    SettingsSection {
        sectionIndex: 2
        sectionName: "UDP connection status"
        // A loaded panel brings its own heading and frame.
        plain: udpStatusPanel.available
        OptionalPanel {
            id: udpStatusPanel
            objectName: "droviSettings_udpStatus"
            source: page._overlayBase + "DroviUdpStatusPanel.qml"
            missingText: page._overlayMissing
        }
    }

    SettingsSection {
        sectionIndex: 3
        sectionName: "Aircraft Connections"
        plain: true
        LinkConfigurationManager { Layout.fillWidth: true }
    }

    SettingsSection {
        sectionIndex: 4
        sectionName: "reruzaraz Network"
        headingDescription: qsTr("Configure the radio mode on the reruzaraz devices. AP/STA supports up to 16 aircraft; Mesh supports up to 16 radio nodes including the ground node.")
        condition: page.anyVisible(page._droviFacts(["networkMode", "showFleetPanel", "meshEndpoint", "meshShowTopology", "meshMapLinks"]))
        SettingsComboRow { fact: page._drovi ? page._drovi.networkMode : null }
        SettingsCheckRow { fact: page._drovi ? page._drovi.showFleetPanel : null }
        SettingsFieldRow { fact: page._drovi ? page._drovi.meshEndpoint : null; shown: page._mesh; fieldWidth: page._fieldWidth }
        SettingsCheckRow { fact: page._drovi ? page._drovi.meshShowTopology : null; shown: page._mesh }
        SettingsCheckRow { fact: page._drovi ? page._drovi.meshMapLinks : null; shown: page._mesh }
    }

    SettingsSection {
        sectionIndex: 5
        sectionName: "Interface"
        condition: page.anyVisible([_app.qLocaleLanguage].concat(page._droviFacts(["advancedSettings"])))
        SettingsComboRow { fact: _app.qLocaleLanguage; text: "Language / 语言" }
        SettingsCheckRow { fact: page._drovi ? page._drovi.advancedSettings : null }
    }

    SettingsSection {
        sectionIndex: 6
        sectionName: "TCP Aircraft Connections"
        // A loaded panel brings its own heading and frame.
        plain: tcpPanel.available
        condition: page._advanced
        OptionalPanel {
            id: tcpPanel
            objectName: "droviSettings_tcpConnections"
            source: page._overlayBase + "DroviTcpConnections.qml"
            missingText: page._overlayMissing
        }
    }

    SettingsSection {
        sectionIndex: 7
        sectionName: "Batch UDP listeners"
        // A loaded panel brings its own heading and frame.
        plain: udpBatchPanel.available
        condition: page._advanced
        OptionalPanel {
            id: udpBatchPanel
            objectName: "droviSettings_udpConnections"
            source: page._overlayBase + "DroviUdpConnections.qml"
            missingText: page._overlayMissing
        }
    }

    SettingsSection {
        sectionIndex: 8
        sectionName: "Fleet operation journal"
        headingDescription: qsTr("The fleet's operation journals and mission snapshots in the telemetry folder. When a journal starts and with each batch, the oldest are removed until none is older and all together are no larger than this.")
        condition: page.anyVisible(page._droviFacts(["fleetJournalMaximumAge", "fleetJournalMaximumSize"]))
        SettingsFieldRow { fact: page._drovi ? page._drovi.fleetJournalMaximumAge : null }
        SettingsFieldRow { fact: page._drovi ? page._drovi.fleetJournalMaximumSize : null }
    }
}
