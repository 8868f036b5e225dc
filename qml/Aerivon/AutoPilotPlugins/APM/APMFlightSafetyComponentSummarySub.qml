import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of a submarine's flight safety: the arming checks alone.
ColumnLayout {
    id: root

    FactPanelController { id: controller }

    readonly property var _armingCheck: controller.getParameterFact(-1, "ARMING_CHECK", false)
    readonly property var _armingSkipCheck: controller.getParameterFact(-1, "ARMING_SKIPCHK", false)

    spacing: 0

    VehicleSummaryRow {
        Layout.fillWidth: true
        showDivider: false
        labelText: qsTr("Arming Checks:")
        valueText: root._armingCheck ? ((root._armingCheck.rawValue & 1) ? qsTr("Enabled") : qsTr("Some disabled"))
                                     : (root._armingSkipCheck ? (root._armingSkipCheck.rawValue === 0 ? qsTr("Enabled") : qsTr("Some disabled")) : "")
    }
}
