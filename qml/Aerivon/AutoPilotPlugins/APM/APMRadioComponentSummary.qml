import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the radio: which channel drives roll, pitch, yaw and throttle.
ColumnLayout {
    id: root

    FactPanelController { id: controller }

    spacing: 0

    MOXLayoutRepeater {
        model: [{ label: qsTr("Roll"), param: "RCMAP_ROLL" }, { label: qsTr("Pitch"), param: "RCMAP_PITCH" },
                { label: qsTr("Yaw"), param: "RCMAP_YAW" }, { label: qsTr("Throttle"), param: "RCMAP_THROTTLE" }]
        delegate: VehicleSummaryRow {
            required property var modelData
            readonly property var _fact: controller.getParameterFact(-1, modelData.param, false)
            Layout.fillWidth: true
            labelText: modelData.label
            valueText: !_fact ? "" : (_fact.rawValue === 0 ? qsTr("Setup required") : qsTr("Channel %1").arg(_fact.valueString))
        }
    }
}
