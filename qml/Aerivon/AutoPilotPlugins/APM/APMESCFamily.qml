import QtQuick
import MOX

// Which motor parameter family the ESC page and summary work on: "Q_M_" with "Q_ESC_CAL" on a
// QuadPlane (no MOT_PWM_TYPE), else "MOT_" with "ESC_CALIBRATION". Lookups never report missing
// parameters.
QtObject {
    required property var controller

    readonly property bool _quadPlane: !controller.parameterExists(-1, "MOT_PWM_TYPE") && controller.parameterExists(-1, "Q_M_PWM_TYPE")
    readonly property string prefix: _quadPlane ? "Q_M_" : "MOT_"
    readonly property string calibrationParam: _quadPlane ? "Q_ESC_CAL" : "ESC_CALIBRATION"

    function fact(name) { return controller.getParameterFact(-1, name, false) }

    readonly property var pwmType: fact(prefix + "PWM_TYPE")
    readonly property var calibration: fact(calibrationParam)
    readonly property var dshotEscType: fact("SERVO_DSHOT_ESC")
    readonly property var dshotRate: fact("SERVO_DSHOT_RATE")
    readonly property bool dshot: pwmType !== null && pwmType.rawValue >= 4
}
