pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Chooses the receiver's serial device and baud rate. A saved device that is no longer present
// stays selected, labelled as unavailable, and cannot be chosen anew; a rate that is not offered
// is edited in the custom field.
ColumnLayout {
    id: chooser

    // The device setting and the baud-rate setting.
    required property var deviceFact
    required property var baudFact
    // The ports offered (gpsSerialPortEntry: value, label) and the explicit rates offered.
    property var serialPorts: []
    property var serialBaudRates: []
    // When set, the empty device is offered under this label (the receiver is looked for on any port).
    property string anyDeviceLabel: ""
    // Offers rate 0 as "Auto".
    property bool allowAutoBaud: false
    property bool editable: true
    // The custom-rate field is shown.
    readonly property bool customBaud: _customChosen || _baudIndex < 0

    property bool _customChosen: false

    readonly property string _device: deviceFact ? String(deviceFact.rawValue) : ""
    readonly property var _portValues: {
        const values = []
        const ports = serialPorts || []
        for (let i = 0; i < ports.length; i++) {
            values.push(String(ports[i].value))
        }
        return values
    }
    readonly property var _deviceEntries: {
        const entries = []
        if (anyDeviceLabel !== "") {
            entries.push({ value: "", label: anyDeviceLabel })
        }
        const ports = serialPorts || []
        for (let i = 0; i < ports.length; i++) {
            entries.push({ value: String(ports[i].value), label: String(ports[i].label) })
        }
        if (_device !== "" && _portValues.indexOf(_device) < 0) {
            entries.push({ value: _device, label: qsTr("%1 (unavailable)").arg(_device) })
        }
        if (entries.length === 0) {
            entries.push({ value: "", label: qsTr("<none available>") })
        }
        return entries
    }
    readonly property int _deviceIndex: {
        for (let i = 0; i < _deviceEntries.length; i++) {
            if (_deviceEntries[i].value === _device) {
                return i
            }
        }
        return -1
    }
    readonly property var _offeredRates: {
        const rates = allowAutoBaud ? [0] : []
        const given = serialBaudRates || []
        for (let i = 0; i < given.length; i++) {
            rates.push(Number(given[i]))
        }
        return rates
    }
    readonly property int _baudIndex: baudFact ? _offeredRates.indexOf(Number(baudFact.rawValue)) : -1

    function _deviceChosen(index) {
        if (index < 0 || index >= _deviceEntries.length) {
            return
        }
        const value = _deviceEntries[index].value
        const choosable = (value === "") ? anyDeviceLabel !== "" : _portValues.indexOf(value) >= 0
        if (choosable && deviceFact) {
            deviceFact.rawValue = value
        }
        deviceBox.currentIndex = Qt.binding(function() { return chooser._deviceIndex })
    }

    function _baudChosen(index) {
        if (index >= _offeredRates.length) {
            _customChosen = true
        } else if (index >= 0) {
            _customChosen = false
            if (baudFact) {
                baudFact.rawValue = _offeredRates[index]
            }
        }
        baudBox.currentIndex = Qt.binding(function() { return chooser.customBaud ? chooser._offeredRates.length : chooser._baudIndex })
    }

    spacing: ScreenTools.defaultFontPixelHeight / 4
    Layout.fillWidth: true
    Layout.minimumWidth: 0

    Connections {
        target: chooser.baudFact
        function onRawValueChanged() { chooser._customChosen = false }
    }

    GPSField {
        label: qsTr("Serial device")
        MOXComboBox {
            id: deviceBox
            objectName: "rtkSerialDevice"
            Layout.fillWidth: true
            enabled: chooser.editable && ((chooser.serialPorts || []).length > 0 || chooser.anyDeviceLabel !== "")
            model: chooser._deviceEntries.map(entry => entry.label)
            currentIndex: chooser._deviceIndex
            onActivated: (index) => chooser._deviceChosen(index)
        }
    }
    GPSField {
        label: qsTr("Baud rate")
        MOXComboBox {
            id: baudBox
            objectName: "rtkSerialBaudRate"
            Layout.fillWidth: true
            enabled: chooser.editable
            model: chooser._offeredRates.map(rate => rate === 0 ? qsTr("Auto") : String(rate)).concat([qsTr("Custom")])
            currentIndex: chooser.customBaud ? chooser._offeredRates.length : chooser._baudIndex
            onActivated: (index) => chooser._baudChosen(index)
        }
    }
    GPSField {
        objectName: "rtkCustomBaudRateField"
        visible: chooser.customBaud
        label: qsTr("Custom baud rate")
        FactTextField {
            objectName: "rtkCustomBaudRate"
            Layout.fillWidth: true
            enabled: chooser.editable
            fact: chooser.baudFact
        }
    }
}
