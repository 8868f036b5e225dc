import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the airspeed sensors.
ColumnLayout {
    id: root

    FactPanelController { id: controller }

    readonly property var _type: controller.getParameterFact(-1, "ARSPD_TYPE", false)
    readonly property var _use: controller.getParameterFact(-1, "ARSPD_USE", false)
    readonly property var _type2: controller.getParameterFact(-1, "ARSPD2_TYPE", false)
    readonly property var _cruise: controller.getParameterFact(-1, "AIRSPEED_CRUISE", false)
    readonly property bool _primaryEnabled: _type !== null && _type.rawValue !== 0

    spacing: 0

    VehicleSummaryRow {
        Layout.fillWidth: true
        labelText: qsTr("Sensor type")
        valueText: root._type ? root._type.enumStringValue : qsTr("N/A")
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._primaryEnabled
        labelText: qsTr("Use airspeed")
        valueText: root._use ? root._use.enumStringValue : qsTr("N/A")
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._type2 !== null
        labelText: qsTr("Sensor 2 type")
        valueText: root._type2 ? root._type2.enumOrValueString : ""
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        visible: root._primaryEnabled && root._cruise !== null
        labelText: qsTr("Cruise airspeed")
        valueText: root._cruise ? root._cruise.valueString + " " + root._cruise.units : ""
    }
}
