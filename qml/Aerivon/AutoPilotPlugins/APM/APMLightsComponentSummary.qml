import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the light outputs (outputs 5 to 14; a light further up shows as disabled here).
ColumnLayout {
    id: summary

    FactPanelController { id: controller }

    property int _lights1: 0
    property int _lights2: 0

    function _scan() {
        _lights1 = APMLightsChannels.lightChannel(controller, APMLightsChannels.lights1Function, APMLightsChannels.summaryLastChannel)
        _lights2 = APMLightsChannels.lightChannel(controller, APMLightsChannels.lights2Function, APMLightsChannels.summaryLastChannel)
    }
    function _text(channel) {
        return channel === 0 ? qsTr("Disabled") : qsTr("Channel ") + channel
    }

    Component.onCompleted: _scan()

    MOXLayoutRepeater {
        model: 10
        delegate: Item {
            visible: false
            required property int index
            Connections {
                target: controller.getParameterFact(-1, "SERVO" + (index + 5) + "_FUNCTION", false)
                ignoreUnknownSignals: true
                function onRawValueChanged() { summary._scan() }
            }
        }
    }

    VehicleSummaryRow {
        Layout.fillWidth: true
        labelText: qsTr("Lights Output 1")
        valueText: summary._text(summary._lights1)
    }
    VehicleSummaryRow {
        Layout.fillWidth: true
        labelText: qsTr("Lights Output 2")
        valueText: summary._text(summary._lights2)
    }
}
