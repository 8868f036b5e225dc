import QtQuick
import "../Common"

// MAVLink over an MQTT server for 4G aircraft. Opens in its empty state until the tool is added.
DroviEmptyPage {
    objectName: "drovi_mqttView"
    title: qsTr("4G / MQTT telemetry")
}
