import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the flight modes: the mode of each of the six switch slots.
ColumnLayout {
    id: root

    FactPanelController { id: controller }

    readonly property string _prefix: controller.parameterExists(-1, "MODE1") ? "MODE" : "FLTMODE"

    spacing: 0

    MOXLayoutRepeater {
        model: 6
        delegate: VehicleSummaryRow {
            required property int index
            readonly property var _fact: controller.getParameterFact(-1, root._prefix + (index + 1), false)
            Layout.fillWidth: true
            labelText: qsTr("Flight Mode %1").arg(index + 1)
            valueText: _fact ? _fact.enumOrValueString : ""
        }
    }
}
