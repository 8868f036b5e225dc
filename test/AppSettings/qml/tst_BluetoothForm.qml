import QtQuick
import QtTest
import Aerivon
import Aerivon.AppSettings

// The Bluetooth link form against a configuration the test plays: adapter choice, device lists
// and their order, and the signal bars.
Item {
    id: harness
    width: 900
    height: 900

    QtObject {
        id: globals
        property int validationErrorCount: 0
        property string navigationBlockedReason: ""
    }

    QtObject {
        id: fakeConfig
        signal deviceChanged()
        signal adapterStateChanged()
        signal pairingStatusChanged()
        signal errorOccurred(string error)

        property int mode: 0
        property string address: ""
        property string deviceName: ""
        property bool adapterPoweredOn: true
        property bool adapterDiscoverable: false
        property string adapterAddress: ""
        property string hostMode: "Connectable"
        property bool scanning: false
        property var devicesModel: []
        property int connectedRssi: 0
        property int selectedRssi: 0
        property string serviceUuid: ""
        property string readUuid: ""
        property string writeUuid: ""
        property var adapterList: [{ name: "A very long adapter name", address: "AA:00" }, { name: "", address: "BB:00" }]
        property var paired: [{ name: "Radio", address: "11:11" }, { name: "NoAddress", address: "" }]
        property var connected: [{ name: "Radio", address: "11:11" }, { name: "Other", address: "22:22" }]

        function getAllAvailableAdapters() { return adapterList }
        function getConnectedDevices() { return connected }
        function getAllPairedDevices() { return paired }
        function selectAdapter(a) { adapterAddress = a }
        function powerOnAdapter() { adapterPoweredOn = true }
        function powerOffAdapter() { adapterPoweredOn = false }
        function setAdapterDiscoverable(on) { adapterDiscoverable = on }
        function isPaired(a) { return a === "11:11" }
        function getPairingStatus(a) { return isPaired(a) ? "Paired" : "Unpaired" }
        function requestPairing(a) {}
        function removePairing(a) {}
        function setDeviceByAddress(a) { address = a; deviceChanged() }
        function setDevice(n) { deviceName = n; deviceChanged() }
        function startScan() { scanning = true }
        function stopScan() { scanning = false }
    }

    Component { id: formComponent; BluetoothSettings {} }

    TestCase {
        name: "BluetoothForm"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
            fakeConfig.adapterAddress = ""
            fakeConfig.mode = 0
        }

        function test_firstAdapterChosenAndLabelsCut() {
            const form = createTemporaryObject(formComponent, harness, { subEditConfig: fakeConfig })
            compare(fakeConfig.adapterAddress, "AA:00")
            compare(form.adapterLabel(fakeConfig.adapterList[0]), "A very lo… (AA:00)")
            compare(form.adapterLabel(fakeConfig.adapterList[1]), "Unknown (BB:00)")
        }

        function test_knownDevicesConnectedFirstEachOnce() {
            const form = createTemporaryObject(formComponent, harness, { subEditConfig: fakeConfig })
            compare(form.knownDevices.map(function(d) { return d.address }), ["11:11", "22:22"])
            verify(form.knownDevices[0].connected)
        }

        function test_deviceOrderAndSignalLevels() {
            const form = createTemporaryObject(formComponent, harness, { subEditConfig: fakeConfig })
            const devices = [{ name: "b", rssi: -70 }, { name: "a" }, { name: "c", rssi: -40 }]
            compare(form.sortDevices(devices, true).map(function(d) { return d.name }), ["c", "b", "a"])
            compare(form.sortDevices(devices, false).map(function(d) { return d.name }), ["a", "b", "c"])
            compare([-50, -51, -60, -70, -80, -81].map(form.signalLevel), [4, 3, 3, 2, 1, 0])
            fakeConfig.mode = 1
            fakeConfig.selectedRssi = -65
            verify(findChild(form, "bluetooth_signal").visible)
            fakeConfig.selectedRssi = 0
            verify(!findChild(form, "bluetooth_signal").visible)
        }

        function test_scanButtonTogglesScanning() {
            const form = createTemporaryObject(formComponent, harness, { subEditConfig: fakeConfig })
            const scan = findChild(form, "bluetooth_scan")
            compare(scan.text, "Scan for Devices")
            scan.clicked()
            verify(fakeConfig.scanning)
            compare(scan.text, "Stop Scan")
            scan.clicked()
            verify(!fakeConfig.scanning)
        }
    }
}
