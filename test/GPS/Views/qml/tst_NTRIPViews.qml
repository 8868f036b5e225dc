import QtQuick
import QtTest
import Aerivon
import Aerivon.Controls
import Aerivon.GPS

// The NTRIP views: the one status action per connection status and what it writes, the live
// figures while connected, the password toggle, and the mountpoint browser writing the mountpoint
// setting.
Item {
    id: harness
    width: 700
    height: 900

    // Stands in for the NTRIP manager where a test needs a status the real one reaches only with a
    // caster; the statistics and the source table are the real ones of the fixture.
    Component {
        id: fakeManagerComponent
        QtObject {
            property int connectionStatus: NTRIPManager.Disconnected
            property string statusMessage: ""
            property string connectionStatusText: "Disconnected"
            property string securityWarning: ""
            property string ggaSource: ""
            property QtObject sourceTableController: gnss.sourceTable
            property QtObject connectionStats: gnss.stats
            property int retries: 0
            property var fetches: []
            function retryNTRIP() { retries++ }
            function fetchMountpoints(coordinate) { fetches.push(arguments.length > 0 ? coordinate : null); fetchesChanged() }
        }
    }
    Component { id: statusComponent; NTRIPConnectionStatus { width: harness.width } }
    Component { id: browserComponent; NTRIPMountpointBrowser { width: harness.width } }
    Component { id: passwordComponent; NTRIPPasswordField { width: harness.width } }

    readonly property var _ntrip: Aerivon.settingsManager.ntripSettings
    readonly property string _sourceTable: "STR;NEAR;Near;RTCM 3.2;1005(10),1077(1);2;GPS+GLO;NET;DEU;48.10;11.50;1;0;gen;none;B;N;9600;\n"
                                           + "STR;FAR;Far;RTCM 3.3;1005(10);2;GPS;NET;FRA;45.00;2.00;0;0;gen;none;B;N;4800;\n"
                                           + "STR;THIRD;Third;RTCM 3.3;1005(10);2;GPS;NET;ITA;43.00;12.00;0;0;gen;none;B;N;4800;\n"

    TestCase {
        name: "NTRIPViews"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
            gnss.reset()
            harness._ntrip.ntripServerConnectEnabled.rawValue = false
            harness._ntrip.ntripServerHostAddress.rawValue = ""
            harness._ntrip.ntripMountpoint.rawValue = ""
            harness._ntrip.ntripPassword.rawValue = ""
        }

        function find(item, name) {
            if (!item) {
                return null
            }
            if (item.objectName === name) {
                return item
            }
            const kids = item.children
            for (let i = 0; kids && i < kids.length; i++) {
                const found = find(kids[i], name)
                if (found) {
                    return found
                }
            }
            return null
        }

        function makeStatus(manager) {
            const view = createTemporaryObject(statusComponent, harness, { ntripManager: manager, corrections: gnss.corrections })
            verify(view)
            return view
        }

        function test_connectButtonPerStatus_data() {
            return [
                { tag: "off, no host", status: NTRIPManager.Disconnected, active: false, host: "", text: "Connect", enabled: false, disconnect: false },
                { tag: "off, host set", status: NTRIPManager.Disconnected, active: false, host: "caster.local", text: "Connect", enabled: true, disconnect: false },
                { tag: "connecting", status: NTRIPManager.Connecting, active: true, host: "caster.local", text: "Connecting…", enabled: false, disconnect: false },
                { tag: "connected", status: NTRIPManager.Connected, active: true, host: "caster.local", text: "Disconnect", enabled: true, disconnect: false },
                { tag: "connected, host cleared", status: NTRIPManager.Connected, active: true, host: "", text: "Disconnect", enabled: true, disconnect: false },
                { tag: "reconnecting", status: NTRIPManager.Reconnecting, active: true, host: "caster.local", text: "Cancel reconnect", enabled: true, disconnect: false },
                { tag: "error, switched on", status: NTRIPManager.Error, active: true, host: "caster.local", text: "Retry", enabled: true, disconnect: true },
                { tag: "error, switched off", status: NTRIPManager.Error, active: false, host: "caster.local", text: "Retry", enabled: true, disconnect: false },
                { tag: "error, off, no host", status: NTRIPManager.Error, active: false, host: "", text: "Retry", enabled: false, disconnect: false },
            ]
        }

        function test_connectButtonPerStatus(data) {
            const manager = createTemporaryObject(fakeManagerComponent, harness, { connectionStatus: data.status })
            harness._ntrip.ntripServerHostAddress.rawValue = data.host
            harness._ntrip.ntripServerConnectEnabled.rawValue = data.active
            const view = makeStatus(manager)
            const button = find(view, "ntripConnectButton")
            verify(button)
            compare(button.text, data.text)
            compare(button.enabled, data.enabled)
            compare(find(view, "ntripDisconnectButton").visible, data.disconnect)
        }

        // Clicks write explicit values: a second click before the manager moves on changes nothing.
        function test_connectButtonActions_data() {
            return [
                { tag: "connect", status: NTRIPManager.Disconnected, active: false, after: true, retries: 0 },
                { tag: "disconnect", status: NTRIPManager.Connected, active: true, after: false, retries: 0 },
                { tag: "cancel reconnect", status: NTRIPManager.Reconnecting, active: true, after: false, retries: 0 },
                { tag: "retry", status: NTRIPManager.Error, active: true, after: true, retries: 2 },
            ]
        }

        function test_connectButtonActions(data) {
            const manager = createTemporaryObject(fakeManagerComponent, harness, { connectionStatus: data.status })
            harness._ntrip.ntripServerHostAddress.rawValue = "caster.local"
            harness._ntrip.ntripServerConnectEnabled.rawValue = data.active
            const view = makeStatus(manager)
            const button = find(view, "ntripConnectButton")
            mouseClick(button)
            mouseClick(button)
            compare(harness._ntrip.ntripServerConnectEnabled.rawValue, data.after)
            compare(manager.retries, data.retries)
        }

        function test_errorOffersDisconnect() {
            const manager = createTemporaryObject(fakeManagerComponent, harness,
                                                  { connectionStatus: NTRIPManager.Error, statusMessage: "Caster refused the login" })
            harness._ntrip.ntripServerHostAddress.rawValue = "caster.local"
            harness._ntrip.ntripServerConnectEnabled.rawValue = true
            const view = makeStatus(manager)
            compare(find(view, "ntripStatusRow").statusText, "Caster refused the login")
            const disconnect = find(view, "ntripDisconnectButton")
            verify(disconnect.visible)
            mouseClick(disconnect)
            compare(harness._ntrip.ntripServerConnectEnabled.rawValue, false)
            compare(manager.retries, 0)
            verify(!disconnect.visible)
        }

        // The figures of a fed stream: age, message count, message types, data and its usage warning.
        function test_connectedFigures() {
            const manager = createTemporaryObject(fakeManagerComponent, harness, { connectionStatus: NTRIPManager.Connected, ggaSource: "Vehicle GNSS" })
            harness._ntrip.ntripServerConnectEnabled.rawValue = true
            harness._ntrip.ntripMountpoint.rawValue = "NEAR"
            const view = makeStatus(manager)
            verify(!find(view, "ntripCorrectionAge").visible, "no correction yet")
            verify(!find(view, "ntripMessageTypes").visible)
            compare(find(view, "ntripMountpoint").labelText, "NEAR")

            // The statistics publish once a second: the stream starts 660 ms after the start, so
            // the publication 12.34 s after its last frame shows that age.
            gnss.startStats()
            gnss.advanceMs(660)
            gnss.recordMessages(1005, 2, 1048576)
            gnss.recordMessages(1077, 48, 1048576)
            gnss.advanceMs(12340)
            compare(find(view, "ntripCorrectionAge").visible, true)
            compare(find(view, "ntripCorrectionAge").labelText, "12.3 s ago")
            compare(find(view, "ntripMessages").labelText, "50")
            verify(find(view, "ntripMessageTypes").visible)
            const chips = find(view, "ntripMessageChips")
            compare(chips.messageCounts.length, 2)
            // Exactly 50 MiB: no warning yet; one byte more and it shows.
            verify(find(view, "ntripDataReceived").labelText.startsWith(Aerivon.bigSizeToString(52428800) + " ("))
            verify(!find(view, "ntripDataUsageWarning").visible)
            gnss.recordMessages(1005, 1, 1)
            gnss.advanceMs(1000)
            verify(find(view, "ntripDataUsageWarning").visible)
            compare(find(view, "ntripDataUsageWarning").text, "Warning: Data usage: " + Aerivon.bigSizeToString(52428801) + " — consider connection costs")
            compare(find(view, "ntripGgaSource").labelText, "Vehicle GNSS")
            verify(!find(view, "ntripNoGgaPosition").visible)

            manager.connectionStatus = NTRIPManager.Reconnecting
            for (const name of ["ntripMountpoint", "ntripCorrectionAge", "ntripMessages", "ntripMessageTypes", "ntripDataReceived",
                                "ntripDataUsageWarning", "ntripGgaSource"]) {
                verify(!find(view, name).visible, name)
            }
        }

        function test_noGgaWarningBeforeTheStreamGoesStale() {
            const manager = createTemporaryObject(fakeManagerComponent, harness, { connectionStatus: NTRIPManager.Connected })
            harness._ntrip.ntripServerConnectEnabled.rawValue = true
            const view = makeStatus(manager)
            verify(find(view, "ntripNoGgaPosition").visible, "no message yet")
            gnss.startStats()
            gnss.recordMessages(1005, 1, 50)
            gnss.advanceMs(1000)
            verify(!find(view, "ntripNoGgaPosition").visible, "messages arrive")
            verify(!find(view, "ntripDataStale").visible)
            gnss.advanceMs(5000)
            verify(find(view, "ntripDataStale").visible)
            verify(find(view, "ntripNoGgaPosition").visible, "stale again")
            manager.ggaSource = "Ground station"
            verify(!find(view, "ntripNoGgaPosition").visible)
        }

        function test_securityWarningOnlyWhileConnected() {
            const manager = createTemporaryObject(fakeManagerComponent, harness,
                                                  { connectionStatus: NTRIPManager.Connecting, securityWarning: "Credentials are sent unencrypted." })
            const view = makeStatus(manager)
            verify(!find(view, "ntripSecurityWarning").visible)
            manager.connectionStatus = NTRIPManager.Connected
            verify(find(view, "ntripSecurityWarning").visible)
            compare(find(view, "ntripSecurityWarning").text, "Credentials are sent unencrypted.")
        }

        // The real manager, never started: its own status text, and "Connect" once a host is set.
        function test_realManagerWhileOff() {
            const view = makeStatus(gnss.ntrip)
            const row = find(view, "ntripStatusRow")
            compare(row.statusText, gnss.ntrip.connectionStatusText)
            verify(row.statusText !== "")
            const button = find(view, "ntripConnectButton")
            compare(button.text, "Connect")
            verify(!button.enabled)
            harness._ntrip.ntripServerHostAddress.rawValue = "caster.local"
            verify(button.enabled)
        }

        function test_passwordShowAndHide() {
            harness._ntrip.ntripPassword.rawValue = "s3cret"
            const view = createTemporaryObject(passwordComponent, harness)
            const field = find(view, "ntripPasswordField").textField
            const toggle = find(view, "ntripPasswordShowButton")
            compare(field.echoMode, TextInput.Password)
            compare(field.text, "s3cret")
            compare(toggle.text, "Show")
            mouseClick(toggle)
            compare(field.echoMode, TextInput.Normal)
            compare(toggle.text, "Hide")
            mouseClick(toggle)
            compare(field.echoMode, TextInput.Password)
            compare(toggle.text, "Show")
            // Every new view starts masked.
            mouseClick(toggle)
            const again = createTemporaryObject(passwordComponent, harness)
            compare(find(again, "ntripPasswordField").textField.echoMode, TextInput.Password)
        }

        function test_mountpointListWritesTheSetting() {
            const manager = createTemporaryObject(fakeManagerComponent, harness)
            harness._ntrip.ntripMountpoint.rawValue = "FAR"
            const view = createTemporaryObject(browserComponent, harness, { ntripManager: manager })
            const list = find(view, "ntripMountpointList")
            verify(!list.visible, "empty source table")
            gnss.listSourceTable(harness._sourceTable)
            verify(list.visible)
            tryCompare(list, "count", 3)
            waitForRendering(list)
            const far = find(list.contentItem, "ntripMountpointRow_FAR")
            const near = find(list.contentItem, "ntripMountpointRow_NEAR")
            verify(far && near)
            verify(far.selected)
            compare(find(far, "ntripMountpointSelectButton").text, "Selected")
            verify(!find(far, "ntripMountpointSelectButton").enabled)
            compare(find(near, "ntripMountpointSelectButton").text, "Select")

            mouseClick(find(near, "ntripMountpointSelectButton"))
            compare(harness._ntrip.ntripMountpoint.rawValue, "NEAR")
            verify(near.selected)
            verify(!far.selected)
            compare(find(view, "ntripMountpointField").textField.text, "NEAR")

            // Switched on: the table stays, greyed out, and neither the field nor the list can be used.
            harness._ntrip.ntripServerConnectEnabled.rawValue = true
            verify(list.visible)
            verify(!list.enabled)
            verify(!find(view, "ntripMountpointField").enabled)
        }

        function test_browseButton() {
            const manager = createTemporaryObject(fakeManagerComponent, harness)
            const view = createTemporaryObject(browserComponent, harness, { ntripManager: manager })
            const browse = find(view, "ntripBrowseButton")
            verify(!browse.enabled, "no host")
            harness._ntrip.ntripServerHostAddress.rawValue = "caster.local"
            verify(browse.enabled)
            mouseClick(browse)
            compare(manager.fetches.length, 1)
            compare(manager.fetches[0], null, "no active vehicle: the plain fetch")
            harness._ntrip.ntripServerConnectEnabled.rawValue = true
            verify(!browse.enabled, "client on")
        }

        // A fetch that fails: the fetching note while it runs, then the controller's error; the
        // warning about credentials without TLS shows as soon as the fetch is asked for.
        function test_fetchNotes() {
            const manager = createTemporaryObject(fakeManagerComponent, harness)
            harness._ntrip.ntripServerHostAddress.rawValue = "127.0.0.1"
            const view = createTemporaryObject(browserComponent, harness, { ntripManager: manager })
            verify(!find(view, "ntripFetching").visible)
            verify(!find(view, "ntripSourceTableSecurityWarning").visible)
            ignoreWarning(/Sending source-table credentials without TLS/)
            ignoreWarning(/ConnectionRefusedError/)
            gnss.fetchSourceTable("127.0.0.1", gnss.closedTcpPort(), "user", "secret")
            verify(find(view, "ntripFetching").visible)
            verify(!find(view, "ntripBrowseButton").enabled, "disabled while fetching")
            verify(find(view, "ntripSourceTableSecurityWarning").visible)
            tryVerify(function() { return find(view, "ntripFetchError").visible }, 20000)
            verify(find(view, "ntripFetchError").text !== "")
            verify(!find(view, "ntripFetching").visible)
            verify(find(view, "ntripBrowseButton").enabled)
        }
    }
}
