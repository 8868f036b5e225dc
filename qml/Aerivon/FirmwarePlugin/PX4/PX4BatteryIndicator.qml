import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The expanded battery page of PX4 vehicles: the battery failsafe action and the warning,
// critical and emergency levels.
ColumnLayout {
    id: page

    objectName: "px4BatteryIndicatorPage"
    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _params: vehicle ? vehicle.parameterManager : null

    function _fact(name) {
        return (_params && _params.parameterExists(-1, name)) ? _params.getParameter(-1, name) : null
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXGroupBox {
        Layout.fillWidth: true
        heading: qsTr("Low Battery Failsafe")

        // Its choices are long sentences: the label goes above them rather than under them.
        LabelledFactComboBox {
            Layout.fillWidth: true
            label: qsTr("Vehicle Action")
            fact: page._fact("COM_LOW_BAT_ACT")
            indexModel: false
            vertical: true
            visible: fact !== null
        }
        Repeater {
            model: [
                { label: qsTr("Warning Level"), param: "BAT_LOW_THR" },
                { label: qsTr("Critical Level"), param: "BAT_CRIT_THR" },
                { label: qsTr("Emergency Level"), param: "BAT_EMERGEN_THR" }
            ]
            FactTextFieldSlider {
                Layout.fillWidth: true
                label: modelData.label
                fact: page._fact(modelData.param)
                visible: fact !== null
            }
        }
    }
}
