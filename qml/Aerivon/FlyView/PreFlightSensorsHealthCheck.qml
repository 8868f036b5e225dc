import QtQuick
import MOX
import Aerivon.Controls

// Fails while the vehicle flags one of its core sensors unhealthy (every sensor counts as
// unhealthy without a vehicle) and names the first of them.
PreFlightCheckButton {
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property int _unhealthy: _vehicle ? _vehicle.sensorsUnhealthyBits : -1
    // MAV_SYS_STATUS_SENSOR bits in the order the failure text names them.
    readonly property var _sensors: [
        [0x04, qsTr("Failure. Magnetometer issues. Check console.")],
        [0x02, qsTr("Failure. Accelerometer issues. Check console.")],
        [0x01, qsTr("Failure. Gyroscope issues. Check console.")],
        [0x08, qsTr("Failure. Barometer issues. Check console.")],
        [0x10, qsTr("Failure. Airspeed sensor issues. Check console.")],
        [0x200000, qsTr("Failure. AHRS issues. Check console.")],
        [0x20, qsTr("Failure. GPS issues. Check console.")]
    ]
    readonly property string _failureText: {
        for (const sensor of _sensors) {
            if (_unhealthy & sensor[0]) {
                return sensor[1]
            }
        }
        return ""
    }

    name: qsTr("Sensors")
    telemetryFailure: _failureText !== ""
    telemetryTextFailure: _failureText
}
