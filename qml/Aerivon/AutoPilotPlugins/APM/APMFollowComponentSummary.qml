import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the follow parameters; all but "Follow Enabled" only when the vehicle has them.
ColumnLayout {
    id: summary

    FactPanelController { id: controller }

    readonly property bool _followAvailable: controller.parameterExists(-1, "FOLL_SYSID")

    function _text(fact) {
        if (!fact) {
            return ""
        }
        return fact.enumStrings.length > 0 ? fact.enumStringValue : fact.valueString + " " + fact.units
    }

    MOXLayoutRepeater {
        model: [
            { label: qsTr("Follow Enabled"), name: "FOLL_ENABLE", always: true },
            { label: qsTr("Follow System ID"), name: "FOLL_SYSID", always: false },
            { label: qsTr("Max Distance"), name: "FOLL_DIST_MAX", always: false },
            { label: qsTr("Offset X"), name: "FOLL_OFS_X", always: false },
            { label: qsTr("Offset Y"), name: "FOLL_OFS_Y", always: false },
            { label: qsTr("Offset Z"), name: "FOLL_OFS_Z", always: false },
            { label: qsTr("Offset Type"), name: "FOLL_OFS_TYPE", always: false },
            { label: qsTr("Altitude Type"), name: "FOLL_ALT_TYPE", always: false },
            { label: qsTr("Yaw Behavior"), name: "FOLL_YAW_BEHAVE", always: false }
        ]
        delegate: VehicleSummaryRow {
            required property var modelData
            readonly property var _fact: controller.getParameterFact(-1, modelData.name, false)
            Layout.fillWidth: true
            visible: modelData.always || summary._followAvailable
            labelText: modelData.label
            valueText: summary._text(_fact)
        }
    }
}
