import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The WiFi bridge (ESP8266, component 240): network settings, serial speed and UDP port, the
// traffic counters of the bridge's status page (asked every second), restore and restart.
// Passwords are never shown in clear.
SetupPage {
    id: bridgePage

    objectName: "esp8266Page"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            id: content

            width: bridgePage.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            ESP8266ComponentController {
                id: controller
                onStatusReceived: (status) => {
                    content._status = status
                    content._errorCount = 0
                    statusTimer.restart()
                }
                onStatusFailed: (error) => {
                    console.log("Error fetching WiFi Bridge Status: " + error)
                    content._errorCount++
                    if (content._errorCount < 2) {
                        statusTimer.restart()
                    }
                }
            }

            readonly property int _id: controller.componentID
            readonly property var _mode: controller.getParameterFact(_id, "WIFI_MODE", false)
            readonly property bool _stationMode: _mode !== null && _mode.rawValue == 1
            readonly property var _channel: controller.getParameterFact(_id, "WIFI_CHANNEL", false)
            readonly property var _udpPort: controller.getParameterFact(_id, "WIFI_UDP_HPORT", false)
            property var _status: ({})
            property int _errorCount: 0
            property bool _resetCounters: false

            function _thousands(value) {
                return value === undefined || value === null ? "" : String(value).replace(/\B(?=(\d{3})+(?!\d))/g, ",")
            }
            function _fetch() {
                statusTimer.stop()
                controller.fetchStatus(_resetCounters)
                _resetCounters = false
            }

            Timer {
                id: statusTimer
                interval: 1000
                repeat: false
                onTriggered: content._fetch()
            }
            Component.onCompleted: _fetch()

            MOXLabel { text: qsTr("ESP WiFi Bridge Settings"); font.bold: true }
            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth * 2
                Image {
                    source: content._stationMode ? "/qmlimages/StationMode.svg" : "/qmlimages/APMode.svg"
                    sourceSize.width: ScreenTools.defaultFontPixelWidth * 18
                    fillMode: Image.PreserveAspectFit
                }
                GridLayout {
                    columns: 2
                    MOXLabel { text: qsTr("WiFi Mode"); visible: content._mode !== null }
                    MOXComboBox {
                        visible: content._mode !== null
                        model: [qsTr("Access Point Mode"), qsTr("Station Mode")]
                        currentIndex: content._mode ? content._mode.rawValue : 0
                        onActivated: (index) => content._mode.rawValue = index
                    }
                    MOXLabel { text: qsTr("WiFi Channel") }
                    MOXComboBox {
                        enabled: !content._stationMode
                        model: controller.wifiChannels
                        currentIndex: content._channel ? content._channel.rawValue - 1 : -1
                        onActivated: (index) => { if (content._channel) content._channel.rawValue = index + 1 }
                    }
                    MOXLabel { text: qsTr("WiFi AP SSID") }
                    MOXTextField {
                        objectName: "esp8266_apSsid"
                        maximumLength: 16
                        text: controller.wifiSSID
                        onEditingFinished: controller.wifiSSID = text
                    }
                    MOXLabel { text: qsTr("WiFi AP Password") }
                    MOXTextField {
                        objectName: "esp8266_apPassword"
                        maximumLength: 16
                        echoMode: TextInput.Password
                        text: controller.wifiPassword
                        onEditingFinished: controller.wifiPassword = text
                    }
                    MOXLabel { text: qsTr("WiFi STA SSID") }
                    MOXTextField {
                        enabled: content._stationMode
                        maximumLength: 16
                        text: controller.wifiSSIDSta
                        onEditingFinished: controller.wifiSSIDSta = text
                    }
                    MOXLabel { text: qsTr("WiFi STA Password") }
                    MOXTextField {
                        enabled: content._stationMode
                        maximumLength: 16
                        echoMode: TextInput.Password
                        text: controller.wifiPasswordSta
                        onEditingFinished: controller.wifiPasswordSta = text
                    }
                    MOXLabel { text: qsTr("UART Baud Rate") }
                    MOXComboBox {
                        model: controller.baudRates
                        currentIndex: controller.baudIndex
                        onActivated: (index) => controller.baudIndex = index
                    }
                    MOXLabel { text: qsTr("MOX UDP Port") }
                    MOXTextField {
                        text: content._udpPort ? content._udpPort.valueString : ""
                        validator: IntValidator { bottom: 1024; top: 65535 }
                        inputMethodHints: Qt.ImhDigitsOnly
                        onEditingFinished: if (content._udpPort) content._udpPort.rawValue = text
                    }
                }
            }

            MOXLabel { text: qsTr("ESP WiFi Bridge Status"); font.bold: true }
            GridLayout {
                objectName: "esp8266_status"
                columns: 4
                readonly property var _vehicle: controller.vehicle
                MOXLabel { text: "" }
                MOXLabel { text: qsTr("Bridge/Vehicle Link") }
                MOXLabel { text: qsTr("Bridge/MOX Link") }
                MOXLabel { text: qsTr("MOX/Bridge Link") }
                MOXLabel { text: qsTr("Messages Received") }
                MOXLabel { text: content._thousands(content._status.vpackets) }
                MOXLabel { text: content._thousands(content._status.gpackets) }
                MOXLabel { text: content._thousands(parent._vehicle ? parent._vehicle.mavlinkReceivedCount : 0) }
                MOXLabel { text: qsTr("Messages Lost") }
                MOXLabel { text: content._thousands(content._status.vlost) }
                MOXLabel { text: content._thousands(content._status.glost) }
                MOXLabel { text: content._thousands(parent._vehicle ? parent._vehicle.mavlinkLossCount : 0) }
                MOXLabel { text: qsTr("Messages Sent") }
                MOXLabel { text: content._thousands(content._status.vsent) }
                MOXLabel { text: content._thousands(content._status.gsent) }
                MOXLabel { text: content._thousands(parent._vehicle ? parent._vehicle.mavlinkSentCount : 0) }
            }

            RowLayout {
                MOXButton { text: qsTr("Restore Defaults"); onClicked: controller.restoreDefaults() }
                MOXButton {
                    text: qsTr("Restart WiFi Bridge")
                    enabled: !controller.busy
                    onClicked: Aerivon.showMessageDialog(bridgePage, qsTr("Reboot WiFi Bridge"),
                        qsTr("This will restart the WiFi Bridge so the settings you've changed can take effect. Note that you may have to change your computer WiFi settings and Aerivon link settings to match these changes. Are you sure you want to restart it?"),
                        Dialog.Yes | Dialog.No, () => controller.reboot())
                }
                MOXButton {
                    text: qsTr("Reset Counters")
                    onClicked: {
                        content._resetCounters = true
                        content._fetch()
                        if (controller.vehicle) controller.vehicle.resetCounters()
                    }
                }
            }
        }
    }
}
