import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the ArduPilot sensors: each compass's state and priority, the accelerometers and the
// barometers with their decoded device ids.
ColumnLayout {
    id: root

    APMSensorsComponentController { id: controller }
    APMSensorParams { id: sensorParams; factPanelController: controller }

    function _compassState(i) {
        if (!sensorParams.rgCompassAvailable[i]) {
            return qsTr("Not installed")
        }
        if (!sensorParams.rgCompassCalibrated[i]) {
            return qsTr("Setup required")
        }
        const words = [qsTr("Primary"), qsTr("Secondary"), qsTr("Tertiary")]
        let state = qsTr("Unused")
        for (let slot = 0; slot < 3; slot++) {
            if (sensorParams.rgCompassPrio[slot].rawValue == sensorParams.rgCompassId[i].rawValue) {
                state = words[slot]
                break
            }
        }
        if (sensorParams.rgCompassExternalParamAvailable[i]) {
            state += sensorParams.rgCompassExternal[i] ? qsTr(", External") : qsTr(", Internal")
        }
        return state
    }

    MOXLabel { text: qsTr("Compasses:") }
    MOXLayoutRepeater {
        model: 3
        delegate: RowLayout {
            required property int index
            Layout.fillWidth: true
            MOXLabel { objectName: "apmSensorsSummary_compass" + index; text: root._compassState(index) }
            Item { Layout.fillWidth: true }
            APMSensorIdDecoder { fact: sensorParams.rgCompassPrio[index] }
        }
    }
    // An absent sensor (id 0) decodes to nothing and leaves no empty line.
    MOXLabel { text: qsTr("Accelerometer(s):") }
    MOXLabel { objectName: "apmSensorsSummary_accel"; text: controller.accelSetupNeeded ? qsTr("Setup required") : qsTr("Ready") }
    MOXLayoutRepeater {
        model: 3
        delegate: APMSensorIdDecoder { required property int index; fact: sensorParams.rgInsId[index]; visible: text !== "" }
    }
    MOXLabel { text: qsTr("Barometer(s):") }
    MOXLabel { text: sensorParams.baroIdAvailable ? "" : qsTr("Not Supported(Over APM 4.1)"); visible: text !== "" }
    MOXLayoutRepeater {
        model: 3
        delegate: APMSensorIdDecoder { required property int index; fact: sensorParams.rgBaroId[index]; visible: text !== "" }
    }
}
