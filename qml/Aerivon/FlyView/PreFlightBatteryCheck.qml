import QtQuick
import MOX
import Aerivon.Controls

// Fails while the first battery's charge (0 when unknown) is below `failurePercent`.
PreFlightCheckButton {
    property int failurePercent: 40
    property bool allowFailurePercentOverride: false
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _battery: _vehicle && _vehicle.batteries && _vehicle.batteries.count > 0 ? _vehicle.batteries.get(0) : null
    readonly property real _percent: {
        const value = _battery ? Number(_battery.percentRemaining.rawValue) : 0
        return isFinite(value) ? value : 0
    }

    name: qsTr("Battery")
    manualText: qsTr("Battery connector firmly plugged?")
    telemetryFailure: _percent < failurePercent
    allowTelemetryFailureOverride: allowFailurePercentOverride
    telemetryTextFailure: allowFailurePercentOverride ? qsTr("Warning - Battery charge below %1%.").arg(failurePercent)
                                                      : qsTr("Battery charge below %1%. Please recharge.").arg(failurePercent)
}
