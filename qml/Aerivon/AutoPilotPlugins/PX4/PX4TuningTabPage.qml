import QtQuick
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

import "PX4TuningTables.js" as Tables

// One PX4 tuning tab: the controls above the chart that the tab names (shown when the vehicle has
// the parameter), then the shared tuning control with the tab's axes, gains and telemetry mode.
ColumnLayout {
    id: root

    required property string tabName
    property real availableWidth: width
    property real availableHeight: height

    readonly property var _tab: Tables.tab(tabName)
    readonly property var _vehicle: controller.vehicle

    FactPanelController { id: controller }

    function _telemetry(ref) {
        const group = ref[0] === "" ? _vehicle : (_vehicle ? _vehicle[ref[0]] : null)
        const fact = group ? group[ref[1]] : null
        return fact ? fact.rawValue : NaN
    }
    // The tab's axes that have a gain on the vehicle (all of them when none has: the chart still shows).
    function _axes() {
        if (!_tab) {
            return []
        }
        const present = _tab.axes.filter(function(axis) {
            return axis.params.some(function(p) { return controller.parameterExists(-1, p.param) })
        })
        return (present.length > 0 ? present : _tab.axes).map(function(axis) {
            const entry = {
                name: qsTr(axis.name),
                plot: [{ name: qsTr("Response"), get value() { return root._telemetry(axis.plot[0]) } },
                       { name: qsTr("Setpoint"), get value() { return root._telemetry(axis.plot[1]) } }],
                params: axis.params.map(function(p) {
                    return { title: p.title, description: qsTr(p.description), param: p.param, min: p.min, max: p.max, step: p.step }
                })
            }
            if (axis.plotTitle !== undefined) {
                entry.plotTitle = qsTr(axis.plotTitle)
            }
            if (axis.unit !== undefined) {
                entry.unit = axis.unit
            }
            return entry
        })
    }
    function _has(name) { return _tab !== null && _tab.extras.indexOf(name) >= 0 && controller.parameterExists(-1, name) }

    RowLayout {
        id: extras
        visible: root._has("MC_AIRMODE") || root._has("THR_MDL_FAC") || root._has("MPC_POS_MODE")
        spacing: ScreenTools.defaultFontPixelWidth
        MOXLabel { visible: root._has("MC_AIRMODE"); text: qsTr("Airmode (disable during tuning)") }
        FactComboBox {
            objectName: "pidTuning_airmode"
            visible: root._has("MC_AIRMODE")
            fact: root._has("MC_AIRMODE") ? controller.getParameterFact(-1, "MC_AIRMODE", false) : null
            indexModel: false
            sizeToContents: true
        }
        MOXLabel {
            visible: root._has("MC_AIRMODE")
            text: "<a href=\"https://docs.px4.io/main/en/config_mc/pid_tuning_guide_multicopter.html#airmode-mixer-saturation\">?</a>"
            linkColor: Aerivon.globalPalette.accent
            onLinkActivated: function(link) { Qt.openUrlExternally(link) }
        }
        MOXLabel { visible: root._has("THR_MDL_FAC"); text: qsTr("Thrust curve") }
        FactTextField {
            visible: root._has("THR_MDL_FAC")
            fact: root._has("THR_MDL_FAC") ? controller.getParameterFact(-1, "THR_MDL_FAC", false) : null
        }
        MOXLabel {
            visible: root._has("THR_MDL_FAC")
            text: "<a href=\"https://docs.px4.io/main/en/config_mc/pid_tuning_guide_multicopter.html#thrust-curve\">?</a>"
            linkColor: Aerivon.globalPalette.accent
            onLinkActivated: function(link) { Qt.openUrlExternally(link) }
        }
        MOXLabel { visible: root._has("MPC_POS_MODE"); text: qsTr("Position control mode (set this to 'simple' during tuning):") }
        FactComboBox {
            visible: root._has("MPC_POS_MODE")
            fact: root._has("MPC_POS_MODE") ? controller.getParameterFact(-1, "MPC_POS_MODE", false) : null
            indexModel: false
            sizeToContents: true
        }
    }

    PIDTuning {
        objectName: "pidTuning_" + root.tabName
        Layout.fillWidth: true
        availableWidth: root.availableWidth
        availableHeight: Math.max(0, root.availableHeight - (extras.visible ? extras.height + root.spacing : 0))
        axis: root._axes()
        unit: root._tab ? root._tab.unit : ""
        title: root._tab ? qsTr(root._tab.title) : ""
        tuningMode: root._tab ? root._tab.mode : Vehicle.ModeDisabled
        chartDisplaySec: root._tab ? root._tab.seconds : 8
        showAutoModeChange: root._tab ? root._tab.autoModeChange : false
        showAutoTuning: root._tab ? root._tab.autoTuning : false
    }
}
