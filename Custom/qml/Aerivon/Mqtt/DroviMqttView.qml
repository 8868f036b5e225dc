import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// MAVLink over an MQTT server for 4G aircraft: the catalogue of connections, each with its
// bridge's page.
Item {
    id: view
    objectName: "drovi_mqttView"

    readonly property string title: qsTr("4G / MQTT telemetry")

    DroviMqttCatalogView {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight / 2
        manager: Aerivon.corePlugin ? Aerivon.corePlugin.mqttManager : null
        sessionPage: Component {
            DroviMqttSessionView {
                property var session: null
                controller: session ? session.controller : null
            }
        }
    }
}
