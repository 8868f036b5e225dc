import QtQuick
import MOX

import "PX4BatteryRows.js" as BatteryRows

// Sets a PX4 battery's amps per volt from a current measured with an external meter.
BatteryCalculatorDialog {
    title: qsTr("Calculate Amps per Volt")
    objectName: "px4CalcAmpsPerVoltDialog"
    helpText: qsTr("Measure current draw using an external current meter and enter the value below. Click Calculate to set the new amps per volt value.")
    measuredLabel: qsTr("Measured current:")
    vehicleLabel: qsTr("Vehicle current:")
    multiplierLabel: qsTr("Amps per volt:")
    telemetryFactName: "current"
    multiplierPattern: "BAT#_A_PER_V"
    minimumReading: BatteryRows.minimumCurrentReading
    tooLowText: qsTr("The vehicle reads less than %1 A: put a load on the battery (for example spin the motors without propellers) before calculating.").arg(BatteryRows.minimumCurrentReading)
}
