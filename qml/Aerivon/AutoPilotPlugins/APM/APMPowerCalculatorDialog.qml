import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The frame of the two battery-sensor calculators: the measurement typed in, the vehicle's own
// reading of battery `batteryIndex`, the current scale, and "Calculate And Set", which writes the
// new scale only when the calculation gives a valid one.
MOXPopupDialog {
    id: dialog

    property int batteryIndex: 0
    property string helpText
    property string missingTelemetryText
    property string measuredLabel
    property string vehicleLabel
    property string scaleLabel
    property string telemetryFactName
    property var scaleFact: null
    property var calculate

    buttons: Dialog.Close

    FactPanelController { id: calcController }
    readonly property var batteryParams: _batteryParams
    APMBatteryParams {
        id: _batteryParams
        controller: calcController
        batteryIndex: dialog.batteryIndex
    }

    readonly property var _vehicle: calcController.vehicle
    readonly property var _battery: {
        if (!_vehicle || !_vehicle.batteries) {
            return null
        }
        for (let i = 0; i < _vehicle.batteries.count; i++) {
            const battery = _vehicle.batteries.get(i)
            if (battery && battery.id && battery.id.rawValue == batteryIndex) {
                return battery
            }
        }
        return null
    }
    readonly property var _reading: _battery ? _battery[telemetryFactName] : null
    readonly property real _reported: _reading ? Number(_reading.rawValue) : 0
    readonly property bool _telemetry: _reported !== 0 && !isNaN(_reported)

    ColumnLayout {
        width: ScreenTools.defaultFontPixelWidth * 50

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: dialog.helpText
        }
        MOXLabel {
            objectName: "powerCalc_noTelemetry"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: !dialog._telemetry
            color: Aerivon.globalPalette.errorText
            text: dialog.missingTelemetryText
        }
        GridLayout {
            columns: 2
            MOXLabel { text: dialog.measuredLabel; visible: dialog._telemetry }
            MOXTextField {
                id: measuredField
                objectName: "powerCalc_measured"
                visible: dialog._telemetry
                validator: DoubleValidator { }
            }
            MOXLabel { text: dialog.vehicleLabel; visible: dialog._telemetry }
            MOXLabel { objectName: "powerCalc_reported"; text: dialog._reading ? dialog._reading.valueString : ""; visible: dialog._telemetry }
            MOXLabel { text: dialog.scaleLabel }
            FactTextField { objectName: "powerCalc_scale"; fact: dialog.scaleFact }
        }
        MOXButton {
            objectName: "powerCalc_calculate"
            text: qsTr("Calculate And Set")
            enabled: dialog._telemetry && dialog.scaleFact !== null
            onClicked: {
                const result = dialog.calculate(measuredField.text, Number(dialog.scaleFact.cookedValue), dialog._reported)
                if (!isNaN(result)) {
                    dialog.scaleFact.cookedValue = result
                }
            }
        }
    }
}
