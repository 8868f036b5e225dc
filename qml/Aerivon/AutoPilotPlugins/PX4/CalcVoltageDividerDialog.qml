import QtQuick
import MOX

import "PX4BatteryRows.js" as BatteryRows

// Sets a PX4 battery's voltage divider from a voltage measured with an external meter.
BatteryCalculatorDialog {
    title: qsTr("Calculate Voltage Divider")
    objectName: "px4CalcVoltageDividerDialog"
    helpText: qsTr("Measure battery voltage using an external voltmeter and enter the value below. Click Calculate to set the new voltage multiplier.")
    measuredLabel: qsTr("Measured voltage:")
    vehicleLabel: qsTr("Vehicle voltage:")
    multiplierLabel: qsTr("Voltage divider:")
    telemetryFactName: "voltage"
    multiplierPattern: "BAT#_V_DIV"
    minimumReading: BatteryRows.minimumVoltageReading
    tooLowText: qsTr("The vehicle reads less than %1 V: connect a powered battery before calculating.").arg(BatteryRows.minimumVoltageReading)
}
