import QtQuick
import MOX

// The parameters of PX4 battery `batteryIndex` (1-based): "BAT#_" names with the battery number
// in place of "#", and whether the vehicle has each of them.
QtObject {
    required property var controller
    required property int batteryIndex

    function _name(pattern) { return pattern.replace("#", String(batteryIndex)) }
    function _optional(pattern) { return controller.getParameterFact(-1, _name(pattern), false) }

    readonly property var battSource: controller.getParameterFact(-1, _name("BAT#_SOURCE"))
    readonly property var battNumCells: _optional("BAT#_N_CELLS")
    readonly property var battHighVolt: _optional("BAT#_V_CHARGED")
    readonly property var battLowVolt: _optional("BAT#_V_EMPTY")
    readonly property var battCapacity: _optional("BAT#_CAPACITY")
    readonly property var battVoltageDivider: _optional("BAT#_V_DIV")
    readonly property var battAmpsPerVolt: _optional("BAT#_A_PER_V")

    readonly property bool battNumCellsAvailable: battNumCells !== null
    readonly property bool battHighVoltAvailable: battHighVolt !== null
    readonly property bool battLowVoltAvailable: battLowVolt !== null
    readonly property bool battCapacityAvailable: battCapacity !== null
    readonly property bool battVoltageDividerAvailable: battVoltageDivider !== null
    readonly property bool battAmpsPerVoltAvailable: battAmpsPerVolt !== null
}
