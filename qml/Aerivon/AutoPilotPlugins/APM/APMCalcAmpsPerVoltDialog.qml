import QtQuick
import MOX

// Sets a battery monitor's amps per volt from a current measured with an external meter.
APMPowerCalculatorDialog {
    title: qsTr("Calculate Amps per Volt")
    objectName: "apmCalcAmpsPerVoltDialog"
    helpText: qsTr("Measure current draw using an external current meter and enter the value below. Click Calculate to set the new amps per volt value.")
    missingTelemetryText: qsTr("Vehicle current telemetry is not available. Connect to a vehicle with a powered battery to enable automatic calculation.")
    measuredLabel: qsTr("Measured current:")
    vehicleLabel: qsTr("Vehicle current:")
    scaleLabel: qsTr("Amps per volt:")
    telemetryFactName: "current"
    scaleFact: batteryParams.battAmpPerVolt
    calculate: (measured, scale, reported) => APMPowerCalculator.ampsPerVolt(measured, scale, reported)
}
