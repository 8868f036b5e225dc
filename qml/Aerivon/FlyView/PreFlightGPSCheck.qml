import QtQuick
import MOX
import Aerivon.Controls

// Fails without a 3D lock, or while the satellite count is at most `failureSatCount` (-1 turns
// the count check off); the satellite failure alone may be overridden.
PreFlightCheckButton {
    property int failureSatCount: 9
    property bool allowOverrideSatCount: true
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property int _lock: _vehicle && _vehicle.gps ? Number(_vehicle.gps.lock.rawValue) : 0
    readonly property int _satCount: _vehicle && _vehicle.gps ? Number(_vehicle.gps.count.rawValue) : 0
    readonly property bool _lockFailure: !(_lock >= 3)
    readonly property bool _satCountFailure: failureSatCount !== -1 && !(_satCount > failureSatCount)

    name: qsTr("GPS")
    telemetryFailure: _lockFailure || _satCountFailure
    allowTelemetryFailureOverride: !_lockFailure && allowOverrideSatCount
    telemetryTextFailure: _lockFailure ? qsTr("Waiting for 3D lock.")
        : (allowOverrideSatCount ? qsTr("Warning - Sat count below %1.").arg(failureSatCount + 1)
                                 : qsTr("Waiting for sat count above %1.").arg(failureSatCount))
}
