import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// MAVLink over an MQTT server for 4G aircraft: the default connection's bridge.
Item {
    id: view
    objectName: "drovi_mqttView"

    readonly property string title: qsTr("4G / MQTT telemetry")

    DroviMqttSessionView {
        anchors.fill: parent
        controller: Aerivon.corePlugin ? Aerivon.corePlugin.mqttController : null
    }
}
