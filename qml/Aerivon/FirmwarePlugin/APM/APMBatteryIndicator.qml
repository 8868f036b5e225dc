import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The expanded battery page of ArduPilot vehicles: what the vehicle does at low and at critical
// battery, with the voltage and capacity that trigger each. Shown while a battery monitor is
// configured (BATT_MONITOR not 0).
ColumnLayout {
    id: page

    objectName: "apmBatteryIndicatorPage"
    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _params: vehicle ? vehicle.parameterManager : null

    function _fact(name) {
        return (_params && _params.parameterExists(-1, name)) ? _params.getParameter(-1, name) : null
    }

    readonly property var _monitor: _fact("BATT_MONITOR")
    readonly property bool _monitored: _monitor !== null && Number(_monitor.rawValue) !== 0

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXLayoutRepeater {
        model: [
            { heading: qsTr("Low Voltage Failsafe"), action: "BATT_FS_LOW_ACT", volt: "BATT_LOW_VOLT", mah: "BATT_LOW_MAH", name: "low" },
            { heading: qsTr("Critical Voltage Failsafe"), action: "BATT_FS_CRT_ACT", volt: "BATT_CRT_VOLT", mah: "BATT_CRT_MAH", name: "critical" }
        ]

        MOXGroupBox {
            objectName: "apmBatteryGroup_" + modelData.name
            Layout.fillWidth: true
            visible: page._monitored
            heading: modelData.heading

            readonly property var _voltFact: page._fact(modelData.volt)
            readonly property var _mahFact: page._fact(modelData.mah)

            LabelledFactComboBox {
                Layout.fillWidth: true
                label: qsTr("Vehicle Action")
                fact: page._fact(modelData.action)
                indexModel: false
                visible: fact !== null
            }
            FactTextFieldSlider {
                Layout.fillWidth: true
                label: qsTr("Voltage Trigger") + (_voltFact && Number(_voltFact.rawValue) === 0 ? qsTr("- disabled") : "")
                fact: _voltFact
                sliderMin: 0
                sliderMax: 100
                visible: fact !== null
            }
            FactTextFieldSlider {
                Layout.fillWidth: true
                label: qsTr("mAh Trigger") + (_mahFact && Number(_mahFact.rawValue) === 0 ? qsTr("- disabled") : "")
                fact: _mahFact
                sliderMin: 0
                sliderMax: 30000
                visible: fact !== null
            }
        }
    }
}
