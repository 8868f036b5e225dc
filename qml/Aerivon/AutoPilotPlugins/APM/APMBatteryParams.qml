import QtQuick
import MOX

// The parameters of one ArduPilot battery monitor: index 0 is "BATT_", 1 to 8 "BATT2_" to
// "BATT9_", 9 to 15 "BATTA_" to "BATTG_"; labels 1 to 9, then A to G.
QtObject {
    required property var controller
    required property int batteryIndex

    function prefixForIndex(index) {
        if (index === 0) {
            return "BATT_"
        }
        return index <= 8 ? "BATT" + (index + 1) + "_" : "BATT" + String.fromCharCode(65 + index - 9) + "_"
    }
    function labelForIndex(index) {
        return index <= 8 ? String(index + 1) : String.fromCharCode(65 + index - 9)
    }
    function getBatteryCount() {
        for (let i = 0; i < 16; i++) {
            if (!controller.parameterExists(-1, prefixForIndex(i) + "MONITOR")) {
                return i
            }
        }
        return 16
    }
    function getEnabledBatteryCount() {
        let count = 0
        const total = getBatteryCount()
        for (let i = 0; i < total; i++) {
            if (controller.getParameterFact(-1, prefixForIndex(i) + "MONITOR").rawValue != 0) {
                count++
            }
        }
        return count
    }
    function _optional(suffix) {
        return controller.getParameterFact(-1, prefixForIndex(batteryIndex) + suffix, false)
    }

    readonly property var battMonitor: controller.getParameterFact(-1, prefixForIndex(batteryIndex) + "MONITOR", batteryIndex < getBatteryCount())
    readonly property var battCapacity: _optional("CAPACITY")
    readonly property var battArmVolt: _optional("ARM_VOLT")
    readonly property var battAmpPerVolt: _optional("AMP_PERVLT")
    readonly property var battAmpOffset: _optional("AMP_OFFSET")
    readonly property var battVoltMult: _optional("VOLT_MULT")
    readonly property var fsLowAct: _optional("FS_LOW_ACT")
    readonly property var fsCritAct: _optional("FS_CRT_ACT")
    readonly property var lowMah: _optional("LOW_MAH")
    readonly property var critMah: _optional("CRT_MAH")
    readonly property var lowVolt: _optional("LOW_VOLT")
    readonly property var critVolt: _optional("CRT_VOLT")

    readonly property int _monitorType: battMonitor ? battMonitor.rawValue : 0
    readonly property bool monitorEnabled: _monitorType != 0
    readonly property bool paramsAvailable: battCapacity !== null
    readonly property bool showReboot: monitorEnabled && !paramsAvailable
    readonly property bool hasVoltageSensor: monitorEnabled && (_monitorType == 3 || _monitorType == 4 || _monitorType == 25)
    readonly property bool hasCurrentSensor: monitorEnabled && (_monitorType == 4 || _monitorType == 31)
}
