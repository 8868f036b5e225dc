import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls
import Aerivon.AppSettings

// The reruzaraz connection page: its sections and rows with and without the reruzaraz settings
// group, the listening port stored (and out-of-range ports refused), the STA radio section only
// while automatic discovery is off, the mesh rows only in Mesh mode, and the reruzaraz radio
// panels loaded from the overlay into their sections.
Item {
    id: harness
    width: 1200
    height: 1600

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
        property bool commingFromRIDIndicator: false
    }

    readonly property var _auto: Aerivon.settingsManager.autoConnectSettings

    TestCase {
        name: "DroviSettingsPage"
        when: windowShown

        function loadPage(properties) {
            const component = Qt.createComponent("qrc:/qml/Aerivon/AppSettings/DroviSettings.qml")
            compare(component.status, Component.Ready, component.errorString())
            const given = { width: harness.width, height: harness.height }
            for (const key in properties) {
                given[key] = properties[key]
            }
            const page = createTemporaryObject(component, harness, given)
            verify(page)
            return page
        }

        function shown(page, name) {
            const item = findChild(page, name)
            return item !== null && item.visible
        }

        function init() {
            failOnWarning(/.*/)
            verify(Aerivon.settingsManager.droviSettings)
            Aerivon.corePlugin.showAdvancedUI = false
            _auto.autoConnectUDP.rawValue = true
            Aerivon.settingsManager.droviSettings.networkMode.rawValue = 0
        }

        // Without the reruzaraz plugin's group the page keeps its other rows.
        function test_withoutThePluginGroup() {
            const page = loadPage({ droviSettings: null })
            verify(shown(page, "settingsGroup_AutomaticAircraftDiscovery"))
            verify(shown(page, "settingsGroup_AircraftConnections"))
            verify(!shown(page, "settingsGroup_reruzarazNetwork"))
            verify(shown(page, "settingsGroup_Interface"))
            verify(shown(page, "settingsRow_qLocaleLanguage"))
            verify(!shown(page, "settingsRow_advancedSettings"))
            compare(findChild(page, "settingsRow_qLocaleLanguage").text, "Language / 语言")
        }

        // The bounds of the fleet journal's folder are stated on the page, and a size below the
        // setting's least is refused.
        function test_journalBoundsAreShownAndStored() {
            const page = loadPage()
            verify(shown(page, "settingsGroup_Fleetoperationjournal"))
            compare(findChild(page, "settingsRow_fleetJournalMaximumAge").text, "Keep fleet operation journals for")
            compare(findChild(page, "settingsRow_fleetJournalMaximumSize").text, "Fleet operation journals at most")
            const size = findChild(page, "settingsTextField_fleetJournalMaximumSize")
            size.text = "200"
            size._onEditingFinished()
            verify(!size.validationError)
            compare(Number(settingsStore.storedForFact(Aerivon.settingsManager.droviSettings.fleetJournalMaximumSize)), 200)
            size.text = "1"
            size._onEditingFinished()
            verify(size.validationError)
            compare(Number(settingsStore.storedForFact(Aerivon.settingsManager.droviSettings.fleetJournalMaximumSize)), 200)
            size.text = "500"
            size._onEditingFinished()
        }

        function test_discoveryRowsStoreTheListeningPort() {
            const page = loadPage()
            compare(findChild(page, "settingsCheckBox_autoConnectUDP").text, "Automatically discover aircraft over UDP")
            const field = findChild(page, "settingsTextField_udpListenPort")
            compare(findChild(page, "settingsRow_udpListenPort").text, "Ground station UDP listening port")
            field.text = "14560"
            field._onEditingFinished()
            verify(!field.validationError)
            compare(Number(settingsStore.storedForFact(_auto.udpListenPort)), 14560)
            // A port the setting does not allow is refused and not stored.
            field.text = "70000"
            field._onEditingFinished()
            verify(field.validationError)
            compare(Number(settingsStore.storedForFact(_auto.udpListenPort)), 14560)
            field.text = "14550"
            field._onEditingFinished()
            verify(!field.validationError)
        }

        function test_sectionsFollowDiscoveryAndAdvancedMode() {
            const page = loadPage()
            verify(!shown(page, "settingsGroup_ConnectaSTAradio"))
            verify(shown(page, "settingsGroup_UDPconnectionstatus"))
            verify(!shown(page, "settingsGroup_TCPAircraftConnections"))
            verify(!shown(page, "settingsGroup_BatchUDPlisteners"))
            _auto.autoConnectUDP.rawValue = false
            verify(shown(page, "settingsGroup_ConnectaSTAradio"))
            Aerivon.corePlugin.showAdvancedUI = true
            verify(shown(page, "settingsGroup_TCPAircraftConnections"))
            verify(shown(page, "settingsGroup_BatchUDPlisteners"))
            // The radio panels come from the reruzaraz overlay, each in its section.
            const panels = {
                "droviSettings_staConnection": "drovi_staConnection",
                "droviSettings_udpStatus": "drovi_udpStatus",
                "droviSettings_tcpConnections": "drovi_tcpSetup",
                "droviSettings_udpConnections": "drovi_udpSetup"
            }
            for (const name in panels) {
                const panel = findChild(page, name)
                verify(panel, name)
                verify(panel.available, name)
                verify(panel.visible, name)
                tryVerify(function() { return panel.item !== null && panel.item.objectName === panels[name] }, 5000, name)
            }
            // Each loaded panel carries the one heading of its section.
            for (const section of ["settingsGroup_ConnectaSTAradio", "settingsGroup_UDPconnectionstatus", "settingsGroup_TCPAircraftConnections", "settingsGroup_BatchUDPlisteners"]) {
                compare(findChild(page, section).heading, "", section)
            }
            _auto.autoConnectUDP.rawValue = true
        }

        // The batch UDP panel starts from the controller's last options, previews through it,
        // and any edit of a field drops the preview.
        function test_udpBatchPanelPreviewsAndEditsDropIt() {
            Aerivon.corePlugin.showAdvancedUI = true
            const page = loadPage()
            const panel = findChild(page, "drovi_udpSetup")
            tryVerify(function() { return panel !== null && findChild(panel, "drovi_udpFirstPort") !== null })
            const firstPort = findChild(panel, "drovi_udpFirstPort")
            const count = findChild(panel, "drovi_udpCount")
            compare(firstPort.text, String(panel.controller.lastOptions.firstPort))
            compare(count.text, String(panel.controller.lastOptions.count))
            verify(!findChild(panel, "drovi_udpApply").enabled)

            firstPort.text = "61100"
            count.text = "3"
            findChild(panel, "drovi_udpPreview").clicked()
            verify(panel.controller.canApply)
            compare(panel.controller.preview.length, 3)
            verify(findChild(panel, "drovi_udpApply").enabled)
            const message = findChild(panel, "drovi_udpMessage")
            verify(message.visible)
            compare(message.text, panel.controller.message)

            count.text = "4"
            verify(!panel.controller.canApply)
            verify(!findChild(panel, "drovi_udpApply").enabled)

            // A range past 65535 is refused with the controller's text.
            firstPort.text = "65530"
            count.text = "7"
            findChild(panel, "drovi_udpPreview").clicked()
            verify(!panel.controller.canApply)
            compare(message.text, "Enter 1–16 listeners and a first UDP port from 1 to 65535. The entire range must fit within 65535.")
        }

        // Creating the listeners adds rows to the connection list above the panel: the page
        // keeps the panel where the operator was looking instead of jumping away from it.
        function test_udpBatchPanelStaysInViewAfterCreating() {
            Aerivon.corePlugin.showAdvancedUI = true
            const page = loadPage({ height: 600 })
            const panel = findChild(page, "drovi_udpSetup")
            tryVerify(function() { return panel !== null && findChild(panel, "drovi_udpApply") !== null })
            const flickable = findChild(page, "settingsPageFlickable")
            const apply = findChild(panel, "drovi_udpApply")
            tryVerify(function() { return flickable.contentHeight > flickable.height + 200 })
            wait(50)
            // Scroll so that the create button sits in the middle of the view.
            const buttonInContent = apply.mapToItem(flickable.contentItem, 0, 0).y
            flickable.contentY = Math.max(0, Math.min(flickable.contentHeight - flickable.height, buttonInContent - flickable.height / 2))
            const before = apply.mapToItem(flickable, 0, 0).y
            verify(before > 0 && before < flickable.height, String(before))

            findChild(panel, "drovi_udpFirstPort").text = "61120"
            findChild(panel, "drovi_udpCount").text = "4"
            findChild(panel, "drovi_udpConnectNow").checked = false
            findChild(panel, "drovi_udpAutoConnect").checked = false
            findChild(panel, "drovi_udpPreview").clicked()
            verify(panel.controller.canApply)
            const previewed = apply.mapToItem(flickable, 0, 0).y
            mouseClick(apply)
            tryVerify(function() { return panel.controller.results.length === 4 }, 5000)
            // The view is moved back once the new rows are laid out; on a loaded machine that
            // may be a few frames later.
            wait(300)
            for (let i = 0; i < 30 && Math.abs(apply.mapToItem(flickable, 0, 0).y - previewed) >= ScreenTools.defaultFontPixelHeight * 2; ++i) {
                wait(100)
            }
            const after = apply.mapToItem(flickable, 0, 0).y
            const created = Aerivon.linkManager.linkConfigurations
            for (let i = created.count - 1; i >= 0; --i) {
                const config = created.get(i)
                if (config.name.indexOf("6112") >= 0) {
                    Aerivon.linkManager.removeConfiguration(config)
                }
            }
            verify(Math.abs(after - previewed) < ScreenTools.defaultFontPixelHeight * 2,
                   "the button moved from " + previewed + " to " + after + " in the view")
        }

        // The TCP panel offers the kept batch again; a damaged one is ignored.
        function test_tcpPanelRestoresTheKeptBatch_data() {
            return [
                { tag: "kept", kept: '{"version":1,"firstHost":"127.0.0.21","aircraftCount":4,"serverPort":60101,"connectNow":false}', restored: true },
                { tag: "damaged", kept: '{"version":1,"firstHost":"127.0.0.21","aircraftCount":', restored: false },
                { tag: "leading zero", kept: '{"version":1,"firstHost":"127.0.0.021","aircraftCount":4,"serverPort":60101,"connectNow":false}', restored: false }
            ]
        }

        function test_tcpPanelRestoresTheKeptBatch(data) {
            Aerivon.saveGlobalSetting("DroviTcpConnections/lastBatch", data.kept)
            Aerivon.corePlugin.showAdvancedUI = true
            const page = loadPage()
            const panel = findChild(page, "drovi_tcpSetup")
            tryVerify(function() { return panel !== null && findChild(panel, "drovi_tcpFirstHost") !== null })
            compare(findChild(panel, "drovi_tcpMemoryNotice").visible, data.restored)
            compare(findChild(panel, "drovi_tcpFirstHost").text === "127.0.0.21", data.restored)
            compare(findChild(panel, "drovi_tcpAircraftCount").text, data.restored ? "4" : "1")
            compare(findChild(panel, "drovi_tcpServerPort").text, data.restored ? "60101" : "60001")
            compare(findChild(panel, "drovi_tcpConnectNow").checked, !data.restored)
            Aerivon.saveGlobalSetting("DroviTcpConnections/lastBatch", "")
        }

        function test_meshRowsOnlyInMeshMode_data() {
            return [
                { tag: "AP / STA", mode: 0, mesh: false },
                { tag: "Mesh", mode: 1, mesh: true }
            ]
        }

        function test_meshRowsOnlyInMeshMode(data) {
            const drovi = Aerivon.settingsManager.droviSettings
            const page = loadPage()
            verify(shown(page, "settingsGroup_reruzarazNetwork"))
            verify(shown(page, "settingsRow_advancedSettings"))
            // The mode is chosen in the page's combo box and stored under "Drovi".
            drovi.networkMode.rawValue = 1 - data.mode
            const combo = findChild(page, "settingsComboBox_networkMode").comboBox
            combo.currentIndex = data.mode
            combo.activated(data.mode)
            compare(Number(drovi.networkMode.rawValue), data.mode)
            compare(Number(settingsStore.stored("Drovi/networkMode")), data.mode)
            verify(shown(page, "settingsRow_networkMode"))
            verify(shown(page, "settingsRow_showFleetPanel"))
            compare(shown(page, "settingsRow_meshEndpoint"), data.mesh)
            compare(shown(page, "settingsRow_meshShowTopology"), data.mesh)
            compare(shown(page, "settingsRow_meshMapLinks"), data.mesh)
            verify(shown(page, "settingsRow_advancedSettings"))
        }
    }
}
