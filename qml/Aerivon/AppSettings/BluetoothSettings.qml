import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Bluetooth link form: the adapter, classic or BLE mode, the chosen device with its pairing or
// signal strength, known and discovered devices, and scanning. Every change goes to the
// configuration at once.
LinkSettingsForm {
    id: form

    visible: subEditConfig !== null && subEditConfig !== undefined

    readonly property bool _ble: subEditConfig ? subEditConfig.mode === 1 : false
    property var adapters: []
    property var knownDevices: []
    property var sortedDevices: []
    property bool devicePaired: false
    property bool _adapterChosen: false

    // 4 bars from -50 dBm, 3 from -60, 2 from -70, 1 from -80, else none.
    function signalLevel(rssi) {
        if (rssi >= -50) return 4
        if (rssi >= -60) return 3
        if (rssi >= -70) return 2
        if (rssi >= -80) return 1
        return 0
    }

    function adapterLabel(adapter) {
        let name = adapter.name ? String(adapter.name) : qsTr("Unknown")
        if (name.length > 10) {
            name = name.substring(0, 9) + "…"
        }
        return name + " (" + adapter.address + ")"
    }

    function deviceLabel(device) {
        return device.name ? device.name : (device.address ? device.address : qsTr("Unknown"))
    }

    // BLE by signal strength (strongest first), classic by name in the locale's order.
    function sortDevices(devices, ble) {
        const list = devices ? devices.slice() : []
        if (ble) {
            list.sort(function(a, b) {
                const ra = typeof a.rssi === "number" ? a.rssi : -999
                const rb = typeof b.rssi === "number" ? b.rssi : -999
                return rb - ra
            })
        } else {
            list.sort(function(a, b) { return String(a.name || "").localeCompare(String(b.name || "")) })
        }
        return list
    }

    // Connected devices first, then paired ones, each address once, devices without address skipped.
    function mergeKnown(connected, paired) {
        const seen = {}
        const result = []
        const add = function(devices, isConnected) {
            for (let i = 0; devices && i < devices.length; i++) {
                const device = devices[i]
                if (!device.address || seen[device.address]) {
                    continue
                }
                seen[device.address] = true
                result.push({ name: device.name, address: device.address, connected: isConnected })
            }
        }
        add(connected, true)
        add(paired, false)
        return result
    }

    function refreshLists() {
        const config = subEditConfig
        if (!config) {
            return
        }
        adapters = config.getAllAvailableAdapters()
        if (!_adapterChosen && (!config.adapterAddress || config.adapterAddress === "") && adapters.length > 0) {
            config.selectAdapter(adapters[0].address)
            _adapterChosen = config.adapterAddress === adapters[0].address
        }
        const connected = typeof config.getConnectedDevices === "function" ? config.getConnectedDevices() : []
        knownDevices = mergeKnown(connected, config.getAllPairedDevices())
        sortedDevices = sortDevices(config.devicesModel, _ble)
        refreshPaired()
    }

    function refreshPaired() {
        devicePaired = subEditConfig && subEditConfig.address ? subEditConfig.isPaired(subEditConfig.address) : false
    }

    onSubEditConfigChanged: {
        _adapterChosen = false
        refreshLists()
    }
    Component.onCompleted: refreshLists()

    Connections {
        target: form.subEditConfig
        ignoreUnknownSignals: true
        function onDevicesModelChanged() { form.refreshLists() }
        function onModeChanged() { form.refreshLists() }
        function onPairingStatusChanged() { form.refreshLists() }
        function onAdapterStateChanged() { form.refreshLists() }
        function onDeviceChanged() { form.refreshPaired() }
        function onErrorOccurred(error) {
            Aerivon.showMessageDialog(form, qsTr("Bluetooth Error"), error, Dialog.Ok)
        }
    }

    component SignalBars: Item {
        id: bars
        property int level: 0
        readonly property real _barWidth: ScreenTools.defaultFontPixelWidth / 2
        implicitWidth: 4 * (_barWidth + 1)
        implicitHeight: ScreenTools.defaultFontPixelHeight
        Repeater {
            model: 4
            Rectangle {
                x: index * (bars._barWidth + 1)
                y: bars.height - height
                width: bars._barWidth
                height: ScreenTools.defaultFontPixelHeight * (0.4 + 0.2 * index)
                color: Aerivon.globalPalette.textPrimary
                opacity: index < bars.level ? 1 : 0.3
            }
        }
    }

    // ---- Adapter ----
    MOXLabel { text: qsTr("Bluetooth Adapter"); font.bold: true }
    MOXLabel {
        objectName: "bluetooth_noAdapter"
        visible: form.adapters.length === 0
        text: qsTr("Bluetooth adapter unavailable")
        color: Aerivon.globalPalette.errorText
    }
    GridLayout {
        visible: form.adapters.length > 0
        columns: 2
        rowSpacing: form.rowSpacing
        columnSpacing: form.columnSpacing
        MOXLabel { text: qsTr("Adapter"); Layout.preferredWidth: form.firstColumnWidth }
        MOXComboBox {
            objectName: "bluetooth_adapterCombo"
            Layout.preferredWidth: form.secondColumnWidth
            model: form.adapters.map(form.adapterLabel)
            currentIndex: {
                const address = form.subEditConfig ? form.subEditConfig.adapterAddress : ""
                const index = form.adapters.findIndex(function(a) { return a.address === address })
                return index >= 0 ? index : 0
            }
            onActivated: (index) => form.subEditConfig.selectAdapter(form.adapters[index].address)
        }
        MOXLabel { text: qsTr("Status"); Layout.preferredWidth: form.firstColumnWidth }
        MOXLabel {
            text: form.subEditConfig ? form.subEditConfig.hostMode : ""
            color: form.subEditConfig && !form.subEditConfig.adapterPoweredOn ? Aerivon.globalPalette.warningText
                                                                               : Aerivon.globalPalette.textPrimary
        }
        MOXCheckBox {
            text: qsTr("Powered On")
            checked: form.subEditConfig ? form.subEditConfig.adapterPoweredOn : false
            onClicked: checked ? form.subEditConfig.powerOnAdapter() : form.subEditConfig.powerOffAdapter()
        }
        MOXCheckBox {
            text: qsTr("Discoverable")
            enabled: form.subEditConfig ? form.subEditConfig.adapterPoweredOn : false
            checked: form.subEditConfig ? form.subEditConfig.adapterDiscoverable : false
            onClicked: form.subEditConfig.setAdapterDiscoverable(checked)
        }
    }

    // ---- Connection ----
    MOXLabel { text: qsTr("Connection"); font.bold: true }
    GridLayout {
        columns: 2
        rowSpacing: form.rowSpacing
        columnSpacing: form.columnSpacing
        MOXLabel { text: qsTr("Mode"); Layout.preferredWidth: form.firstColumnWidth }
        RowLayout {
            MOXRadioButton {
                objectName: "bluetooth_classic"
                text: qsTr("Classic")
                checked: !form._ble
                onClicked: form.subEditConfig.mode = 0
            }
            MOXRadioButton {
                objectName: "bluetooth_ble"
                text: qsTr("BLE")
                checked: form._ble
                onClicked: form.subEditConfig.mode = 1
            }
        }
        MOXLabel { text: qsTr("Selected Device"); Layout.preferredWidth: form.firstColumnWidth }
        MOXLabel { text: form.subEditConfig && form.subEditConfig.deviceName ? form.subEditConfig.deviceName : qsTr("None") }
        MOXLabel { text: qsTr("Device Address"); Layout.preferredWidth: form.firstColumnWidth }
        MOXLabel { text: form.subEditConfig && form.subEditConfig.address ? form.subEditConfig.address : qsTr("N/A") }
        MOXLabel {
            text: qsTr("Pairing")
            visible: !form._ble && form.subEditConfig && form.subEditConfig.address !== ""
            Layout.preferredWidth: form.firstColumnWidth
        }
        RowLayout {
            visible: !form._ble && form.subEditConfig && form.subEditConfig.address !== ""
            MOXLabel { text: form.subEditConfig && form.subEditConfig.address ? form.subEditConfig.getPairingStatus(form.subEditConfig.address) : "" }
            MOXButton {
                text: form.devicePaired ? qsTr("Unpair") : qsTr("Pair")
                onClicked: form.devicePaired ? form.subEditConfig.removePairing(form.subEditConfig.address)
                                             : form.subEditConfig.requestPairing(form.subEditConfig.address)
            }
        }
        MOXLabel {
            readonly property int _rssi: form.subEditConfig ? (form.subEditConfig.connectedRssi !== 0 ? form.subEditConfig.connectedRssi : form.subEditConfig.selectedRssi) : 0
            visible: form._ble && _rssi !== 0
            text: qsTr("Signal Strength")
            Layout.preferredWidth: form.firstColumnWidth
        }
        RowLayout {
            readonly property bool _connected: form.subEditConfig ? form.subEditConfig.connectedRssi !== 0 : false
            readonly property int _rssi: form.subEditConfig ? (_connected ? form.subEditConfig.connectedRssi : form.subEditConfig.selectedRssi) : 0
            objectName: "bluetooth_signal"
            visible: form._ble && _rssi !== 0
            SignalBars { level: form.signalLevel(parent._rssi) }
            MOXLabel { text: parent._rssi + " dBm " + (parent._connected ? qsTr("(Connected)") : qsTr("(Last Scan)")) }
        }
    }

    MOXCheckBox {
        id: advancedBle
        visible: form._ble
        text: qsTr("Advanced BLE Configuration")
        checked: false
    }
    GridLayout {
        visible: form._ble && advancedBle.checked
        columns: 2
        rowSpacing: form.rowSpacing
        columnSpacing: form.columnSpacing
        MOXLabel { text: qsTr("Service UUID"); Layout.preferredWidth: form.firstColumnWidth }
        MOXTextField {
            Layout.preferredWidth: form.secondColumnWidth
            placeholderText: qsTr("Auto-detect")
            text: form.subEditConfig ? form.subEditConfig.serviceUuid : ""
            onEditingFinished: form.subEditConfig.serviceUuid = text
        }
        MOXLabel { text: qsTr("RX Characteristic"); Layout.preferredWidth: form.firstColumnWidth }
        MOXTextField {
            Layout.preferredWidth: form.secondColumnWidth
            placeholderText: qsTr("Auto-detect")
            text: form.subEditConfig ? form.subEditConfig.readUuid : ""
            onEditingFinished: form.subEditConfig.readUuid = text
        }
        MOXLabel { text: qsTr("TX Characteristic"); Layout.preferredWidth: form.firstColumnWidth }
        MOXTextField {
            Layout.preferredWidth: form.secondColumnWidth
            placeholderText: qsTr("Auto-detect")
            text: form.subEditConfig ? form.subEditConfig.writeUuid : ""
            onEditingFinished: form.subEditConfig.writeUuid = text
        }
        MOXLabel {
            Layout.columnSpan: 2
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("UUIDs are auto-detected for most devices. Only configure if connection fails.")
        }
    }

    // ---- Known devices (classic) ----
    MOXLabel { visible: !form._ble && form.knownDevices.length > 0; text: qsTr("Known Devices"); font.bold: true }
    Repeater {
        model: form._ble ? [] : form.knownDevices
        MOXButton {
            objectName: "bluetooth_known_" + modelData.address
            checkable: true
            checked: form.subEditConfig && modelData.address === form.subEditConfig.address
            text: form.deviceLabel(modelData) + (modelData.connected ? qsTr(" [Connected]") : "")
            onClicked: form.subEditConfig.setDeviceByAddress(modelData.address)
        }
    }

    // ---- Available devices ----
    MOXLabel { text: form._ble ? qsTr("Available BLE Devices") : qsTr("Available Devices"); font.bold: true }
    RowLayout {
        visible: form.subEditConfig ? form.subEditConfig.scanning : false
        BusyIndicator { running: parent.visible; implicitWidth: ScreenTools.defaultFontPixelHeight * 1.5; implicitHeight: implicitWidth }
        MOXLabel { text: qsTr("Scanning for devices...") }
    }
    ListView {
        objectName: "bluetooth_deviceList"
        // No highlight: the default one would be animated after the current row at every layout.
        highlightFollowsCurrentItem: false
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, ScreenTools.defaultFontPixelHeight * 16)
        visible: !(form.subEditConfig && form.subEditConfig.scanning && count === 0)
        clip: true
        model: form.sortedDevices
        delegate: MOXButton {
            width: ListView.view ? ListView.view.width : 0
            checkable: true
            autoExclusive: true
            horizontalAlignment: Text.AlignLeft
            checked: form.subEditConfig && (modelData.address ? modelData.address === form.subEditConfig.address
                                                               : modelData.name === form.subEditConfig.deviceName)
            text: (form._ble && typeof modelData.rssi === "number" && modelData.rssi !== 0 ? modelData.rssi + " dBm  " : "")
                  + form.deviceLabel(modelData)
                  + (!form._ble && modelData.address && form.subEditConfig.isPaired(modelData.address) ? "  " + qsTr("Paired") : "")
            onClicked: modelData.address ? form.subEditConfig.setDeviceByAddress(modelData.address) : form.subEditConfig.setDevice(modelData.name)
        }
    }
    ColumnLayout {
        objectName: "bluetooth_noDevices"
        visible: form.subEditConfig ? !form.subEditConfig.scanning && form.sortedDevices.length === 0 : false
        MOXLabel { text: qsTr("No devices found"); color: Aerivon.globalPalette.warningText }
        MOXLabel {
            font.pointSize: ScreenTools.smallFontPointSize
            text: form._ble ? qsTr("Make sure your BLE device is powered on and advertising")
                            : qsTr("Make sure your Bluetooth device is powered on and discoverable")
        }
    }
    MOXButton {
        objectName: "bluetooth_scan"
        Layout.alignment: Qt.AlignHCenter
        text: form.subEditConfig && form.subEditConfig.scanning ? qsTr("Stop Scan") : qsTr("Scan for Devices")
        onClicked: form.subEditConfig.scanning ? form.subEditConfig.stopScan() : form.subEditConfig.startScan()
    }
}
