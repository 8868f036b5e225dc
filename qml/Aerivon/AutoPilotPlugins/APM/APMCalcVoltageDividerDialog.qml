import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Sets a battery monitor's voltage multiplier from a voltage measured with an external meter.
APMPowerCalculatorDialog {
    title: qsTr("Calculate Voltage Multiplier")
    objectName: "apmCalcVoltageDividerDialog"
    helpText: qsTr("Measure battery voltage using an external voltmeter and enter the value below. Click Calculate to set the new adjusted voltage multiplier.")
    missingTelemetryText: qsTr("Vehicle voltage telemetry is not available. Connect to a vehicle with a powered battery to enable automatic calculation.")
    measuredLabel: qsTr("Measured voltage:")
    vehicleLabel: qsTr("Vehicle voltage:")
    scaleLabel: qsTr("Voltage multiplier:")
    telemetryFactName: "voltage"
    scaleFact: batteryParams.battVoltMult
    calculate: (measured, scale, reported) => APMPowerCalculator.voltageMultiplier(measured, scale, reported)
}
