import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Summary of the WiFi bridge; the access-point password is masked.
ColumnLayout {
    ESP8266ComponentController { id: controller }

    readonly property var _mode: controller.getParameterFact(controller.componentID, "WIFI_MODE", false)
    readonly property bool _stationMode: _mode !== null && _mode.rawValue == 1
    readonly property var _channel: controller.getParameterFact(controller.componentID, "WIFI_CHANNEL", false)
    readonly property var _baud: controller.getParameterFact(controller.componentID, "UART_BAUDRATE", false)

    VehicleSummaryRow { labelText: qsTr("Firmware Version"); valueText: controller.version }
    VehicleSummaryRow { labelText: qsTr("WiFi Mode"); valueText: parent._stationMode ? qsTr("Station Mode") : qsTr("AP Mode") }
    VehicleSummaryRow { visible: !parent._stationMode; labelText: qsTr("WiFi Channel"); valueText: parent._channel ? parent._channel.valueString : "" }
    VehicleSummaryRow { labelText: qsTr("WiFi AP SSID"); valueText: controller.wifiSSID }
    VehicleSummaryRow { objectName: "esp8266Summary_password"; labelText: qsTr("WiFi AP Password"); valueText: controller.wifiPassword !== "" ? "********" : "" }
    VehicleSummaryRow { labelText: qsTr("UART Baud Rate"); valueText: parent._baud ? parent._baud.valueString : "" }
}
