import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the ArduPilot ESC settings: output type and, with DShot, its ESC type and rate.
ColumnLayout {
    FactPanelController { id: factController }
    APMESCFamily { id: family; controller: factController }

    VehicleSummaryRow {
        visible: family.pwmType !== null
        labelText: qsTr("Output type")
        valueText: family.pwmType ? family.pwmType.enumOrValueString : ""
    }
    VehicleSummaryRow {
        visible: family.dshot && family.dshotEscType !== null
        labelText: qsTr("DShot ESC type")
        valueText: family.dshotEscType ? family.dshotEscType.enumOrValueString : ""
    }
    VehicleSummaryRow {
        visible: family.dshot && family.dshotRate !== null
        labelText: qsTr("DShot output rate")
        valueText: family.dshotRate ? family.dshotRate.enumOrValueString : ""
    }
}
