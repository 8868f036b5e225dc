import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

import "PX4BatteryRows.js" as BatteryRows

// The frame of the two PX4 battery calculators: the value measured with an external meter, the
// vehicle's own reading of battery `batteryIndex` (1-based; its telemetry comes under id
// batteryIndex - 1) and the current multiplier. "Calculate" shows the old and the new multiplier;
// only "Set" writes it, and only a finite positive result from a vehicle reading of at least
// `minimumReading` is offered.
MOXPopupDialog {
    id: dialog

    property int batteryIndex: 1
    property string helpText
    property string measuredLabel
    property string vehicleLabel
    property string multiplierLabel
    property string telemetryFactName
    property string tooLowText
    property real minimumReading: 0.5
    property string multiplierPattern

    buttons: Dialog.Close

    FactPanelController { id: calcController }
    BatteryParams {
        id: batteryParams
        controller: calcController
        batteryIndex: dialog.batteryIndex
    }
    readonly property var multiplierFact: multiplierPattern === "BAT#_V_DIV" ? batteryParams.battVoltageDivider : batteryParams.battAmpsPerVolt

    readonly property var _vehicle: calcController.vehicle
    readonly property var _battery: {
        if (!_vehicle || !_vehicle.batteries) {
            return null
        }
        for (let i = 0; i < _vehicle.batteries.count; i++) {
            const battery = _vehicle.batteries.get(i)
            if (battery && battery.id && Number(battery.id.rawValue) === batteryIndex - 1) {
                return battery
            }
        }
        return null
    }
    readonly property var _reading: _battery ? _battery[telemetryFactName] : null
    readonly property real _reported: _reading ? Number(_reading.rawValue) : NaN
    property real _proposed: NaN
    property real _proposedFrom: NaN
    property string _refusal: ""

    ColumnLayout {
        width: ScreenTools.defaultFontPixelWidth * 50

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: dialog.helpText
        }
        GridLayout {
            columns: 2
            MOXLabel { text: dialog.measuredLabel }
            MOXTextField {
                id: measuredField
                objectName: "batteryCalc_measured"
                onTextChanged: { dialog._proposed = NaN; dialog._refusal = "" }
            }
            MOXLabel { text: dialog.vehicleLabel }
            MOXLabel { objectName: "batteryCalc_reported"; text: dialog._reading ? dialog._reading.valueString + " " + dialog._reading.units : qsTr("No reading") }
            MOXLabel { text: dialog.multiplierLabel }
            FactTextField { objectName: "batteryCalc_multiplier"; fact: dialog.multiplierFact }
        }
        MOXButton {
            objectName: "batteryCalc_calculate"
            text: qsTr("Calculate")
            enabled: dialog.multiplierFact !== null
            onClicked: {
                const current = Number(dialog.multiplierFact.rawValue)
                const result = BatteryRows.calculatedMultiplier(measuredField.text, current, dialog._reported, dialog.minimumReading)
                dialog._proposedFrom = current
                dialog._proposed = result
                dialog._refusal = isNaN(result) ? (isFinite(dialog._reported) && dialog._reported < dialog.minimumReading ? dialog.tooLowText
                                                                                                                  : qsTr("Enter the measured value; it and the vehicle's reading must be numbers above zero."))
                                                : ""
            }
        }
        MOXLabel {
            objectName: "batteryCalc_refusal"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text !== ""
            color: Aerivon.globalPalette.warningText
            text: dialog._refusal
        }
        RowLayout {
            visible: !isNaN(dialog._proposed)
            MOXLabel {
                objectName: "batteryCalc_proposal"
                text: qsTr("%1: %2 → %3").arg(dialog.multiplierLabel.replace(":", "")).arg(dialog._proposedFrom.toFixed(4)).arg(dialog._proposed.toFixed(4))
            }
            MOXButton {
                objectName: "batteryCalc_set"
                text: qsTr("Set")
                onClicked: {
                    dialog.multiplierFact.rawValue = dialog._proposed
                    dialog._proposed = NaN
                }
            }
        }
    }
}
