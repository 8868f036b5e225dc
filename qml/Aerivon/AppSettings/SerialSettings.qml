import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Serial link form: port, baud rate (listed or custom) and the advanced line settings.
LinkSettingsForm {
    id: form

    readonly property var _linkManager: Aerivon.linkManager
    property var _portEntries: []
    readonly property var _baudRates: (_linkManager && _linkManager.serialBaudRates ? _linkManager.serialBaudRates : []).concat([qsTr("Custom")])
    readonly property int _customIndex: _baudRates.length - 1

    function rebuildPorts() {
        const ports = _linkManager && _linkManager.serialPorts ? _linkManager.serialPorts : []
        const labels = _linkManager && _linkManager.serialPortStrings ? _linkManager.serialPortStrings : []
        if (subEditConfig && subEditConfig.portName === "" && ports.length > 0) {
            subEditConfig.portName = ports[0]
        }
        const entries = []
        for (let i = 0; i < ports.length; i++) {
            entries.push({ text: labels[i] ? labels[i] : ports[i], path: ports[i] })
        }
        const current = subEditConfig ? subEditConfig.portName : ""
        if (current !== "" && ports.indexOf(current) < 0) {
            entries.push({ text: current, path: current })
        }
        if (entries.length === 0) {
            entries.push({ text: qsTr("None Available"), path: "" })
        }
        _portEntries = entries
        let selected = 0
        for (let j = 0; j < entries.length; j++) {
            if (entries[j].path === current) {
                selected = j
            }
        }
        portCombo.currentIndex = selected
    }

    function _writeCustomBaud() {
        const value = parseInt(customBaudField.text)
        if (subEditConfig && value > 0) {
            subEditConfig.baud = value
        }
    }

    function saveSettings() {
        if (baudCombo.currentIndex === _customIndex) {
            _writeCustomBaud()
        }
    }

    onSubEditConfigChanged: rebuildPorts()
    Component.onCompleted: {
        rebuildPorts()
        const baudText = subEditConfig ? String(subEditConfig.baud) : "57600"
        const index = _baudRates.indexOf(baudText)
        if (index >= 0 && index !== _customIndex) {
            baudCombo.currentIndex = index
        } else {
            baudCombo.currentIndex = _customIndex
            customBaudField.text = baudText
        }
    }

    Connections {
        target: form._linkManager
        ignoreUnknownSignals: true
        function onCommPortsChanged() { form.rebuildPorts() }
        function onCommPortStringsChanged() { form.rebuildPorts() }
    }
    Connections {
        target: form.subEditConfig
        ignoreUnknownSignals: true
        function onPortNameChanged() { form.rebuildPorts() }
    }

    GridLayout {
        columns: 2
        rowSpacing: form.rowSpacing
        columnSpacing: form.columnSpacing

        MOXLabel { text: qsTr("Serial Port"); Layout.preferredWidth: form.firstColumnWidth }
        MOXComboBox {
            id: portCombo
            objectName: "serialPortCombo"
            Layout.preferredWidth: form.secondColumnWidth
            model: form._portEntries.map(function(entry) { return entry.text })
            enabled: form._linkManager && form._linkManager.serialPorts && form._linkManager.serialPorts.length > 0
            onActivated: (index) => {
                const path = form._portEntries[index].path
                if (path !== "" && form.subEditConfig) {
                    form.subEditConfig.portName = path
                }
            }
        }

        MOXLabel { text: qsTr("Baud Rate"); Layout.preferredWidth: form.firstColumnWidth }
        MOXComboBox {
            id: baudCombo
            objectName: "serialBaudCombo"
            Layout.preferredWidth: form.secondColumnWidth
            model: form._baudRates
            onActivated: (index) => {
                if (index !== form._customIndex && form.subEditConfig) {
                    form.subEditConfig.baud = parseInt(form._baudRates[index])
                }
            }
        }

        MOXLabel {
            text: qsTr("Custom Baud Rate")
            visible: baudCombo.currentIndex === form._customIndex
            Layout.preferredWidth: form.firstColumnWidth
        }
        MOXTextField {
            id: customBaudField
            objectName: "serialCustomBaud"
            visible: baudCombo.currentIndex === form._customIndex
            Layout.preferredWidth: form.secondColumnWidth
            numericValuesOnly: true
            validator: IntValidator { bottom: 1 }
            onEditingFinished: form._writeCustomBaud()
        }
    }

    MOXCheckBox {
        id: advancedBox
        text: qsTr("Advanced Settings")
        checked: false
    }

    GridLayout {
        columns: 2
        visible: advancedBox.checked
        rowSpacing: form.rowSpacing
        columnSpacing: form.columnSpacing

        MOXCheckBox {
            Layout.columnSpan: 2
            text: qsTr("Enable Flow Control")
            checked: form.subEditConfig ? form.subEditConfig.flowControl !== 0 : false
            onClicked: form.subEditConfig.flowControl = checked ? 1 : 0
        }
        MOXCheckBox {
            Layout.columnSpan: 2
            text: qsTr("Force DTR Low")
            checked: form.subEditConfig ? form.subEditConfig.dtrForceLow === true : false
            onClicked: form.subEditConfig.dtrForceLow = checked
        }
        MOXLabel { text: qsTr("Parity"); Layout.preferredWidth: form.firstColumnWidth }
        MOXComboBox {
            Layout.preferredWidth: form.secondColumnWidth
            model: [qsTr("None"), qsTr("Even"), qsTr("Odd")]
            readonly property var _values: [0, 2, 3]
            Component.onCompleted: {
                const index = form.subEditConfig ? _values.indexOf(form.subEditConfig.parity) : 0
                if (index < 0) {
                    console.warn("Unknown parity")
                }
                currentIndex = index
            }
            onActivated: (index) => form.subEditConfig.parity = _values[index]
        }
        MOXLabel { text: qsTr("Data Bits"); Layout.preferredWidth: form.firstColumnWidth }
        MOXComboBox {
            Layout.preferredWidth: form.secondColumnWidth
            model: ["5", "6", "7", "8"]
            currentIndex: form.subEditConfig ? Math.max(0, Math.min(3, form.subEditConfig.dataBits - 5)) : 3
            onActivated: (index) => form.subEditConfig.dataBits = index + 5
        }
        MOXLabel { text: qsTr("Stop Bits"); Layout.preferredWidth: form.firstColumnWidth }
        MOXComboBox {
            Layout.preferredWidth: form.secondColumnWidth
            model: ["1", "2"]
            currentIndex: form.subEditConfig ? Math.max(0, Math.min(1, form.subEditConfig.stopBits - 1)) : 0
            onActivated: (index) => form.subEditConfig.stopBits = index + 1
        }
    }
}
