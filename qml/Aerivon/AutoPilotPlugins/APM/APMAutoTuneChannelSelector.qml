import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The RC channel whose switch starts AutoTune: at most one of RC7 to RC12 carries the option.
RowLayout {
    id: selector

    required property var controller

    // The channels' option settings the vehicle has (a missing one is left out, not reported).
    readonly property var _options: [7, 8, 9, 10, 11, 12].map(channel => "RC" + channel + "_OPTION")
                                                         .filter(name => controller.parameterExists(-1, name))
                                                         .map(name => controller.getParameterFact(-1, name, false))

    function _refresh() { combo.currentIndex = APMAutoTuneChannels.currentIndex(controller) }

    Component.onCompleted: _refresh()

    MOXLayoutRepeater {
        model: selector._options
        delegate: Item {
            required property var modelData
            Connections {
                target: modelData
                function onRawValueChanged() { selector._refresh() }
            }
        }
    }

    MOXLabel { Layout.fillWidth: true; text: qsTr("Channel for AutoTune switch:") }
    MOXComboBox {
        id: combo
        objectName: "apmAutoTune_channel"
        model: [qsTr("None"), qsTr("Channel 7"), qsTr("Channel 8"), qsTr("Channel 9"), qsTr("Channel 10"), qsTr("Channel 11"), qsTr("Channel 12")]
        onActivated: (index) => APMAutoTuneChannels.choose(selector.controller, index)
    }
}
