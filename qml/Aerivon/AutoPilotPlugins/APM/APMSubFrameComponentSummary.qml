import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of a submarine's frame and firmware.
ColumnLayout {
    id: summary

    FactPanelController { id: controller }

    readonly property var _frameConfig: controller.getParameterFact(-1, "FRAME_CONFIG", false)
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _frameNames: ["BlueROV1", "Vectored/BlueROV2", "Vectored 6DOF", "Vectored 6DOF 90Degree", "SimpleROV-3", "SimpleROV-4", "SimpleROV-5", qsTr("Custom")]

    VehicleSummaryRow {
        Layout.fillWidth: true
        labelText: qsTr("Frame Type")
        valueText: {
            const frame = summary._frameConfig ? Number(summary._frameConfig.rawValue) : -1
            return frame >= 0 && frame < summary._frameNames.length ? summary._frameNames[frame] : qsTr("Unknown")
        }
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        labelText: qsTr("Firmware Version")
        valueText: !summary._vehicle || summary._vehicle.firmwareMajorVersion === -1
                   ? qsTr("Unknown")
                   : summary._vehicle.firmwareMajorVersion + "." + summary._vehicle.firmwareMinorVersion + "." + summary._vehicle.firmwarePatchVersion
                     + " " + summary._vehicle.firmwareVersionTypeString
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        labelText: qsTr("Git Revision")
        valueText: !summary._vehicle || summary._vehicle.gitHash === "" || summary._vehicle.gitHash === "-1" ? qsTr("Unknown") : summary._vehicle.gitHash
    }
}
