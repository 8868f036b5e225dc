import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the ArduPilot battery monitors: type and capacity of each monitor that is on.
ColumnLayout {
    id: root

    FactPanelController { id: factController }
    APMBatteryParams { id: counter; controller: factController; batteryIndex: 0 }

    MOXLayoutRepeater {
        model: counter.getBatteryCount()
        delegate: ColumnLayout {
            required property int index
            APMBatteryParams { id: battery; controller: factController; batteryIndex: index }
            visible: battery.monitorEnabled
            VehicleSummaryRow {
                labelText: qsTr("Batt%1 monitor").arg(battery.labelForIndex(index))
                valueText: battery.battMonitor ? battery.battMonitor.enumOrValueString : ""
            }
            VehicleSummaryRow {
                visible: battery.battCapacity !== null
                labelText: qsTr("Batt%1 capacity").arg(battery.labelForIndex(index))
                valueText: battery.battCapacity ? battery.battCapacity.valueString + " " + battery.battCapacity.units : ""
            }
        }
    }
}
