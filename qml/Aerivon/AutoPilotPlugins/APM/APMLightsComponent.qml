import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The two light outputs of a submarine and the joystick's brightness steps.
SetupPage {
    id: lightsPage

    objectName: "apmLightsPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            id: page

            width: lightsPage.availableWidth

            readonly property var _channelEntries: APMLightsChannels.channelEntries(controller)

            function _indexOf(channel) {
                for (let i = 0; i < _channelEntries.length; ++i) {
                    if (_channelEntries[i].value === channel) {
                        return i
                    }
                }
                return 0
            }

            function _scan() {
                lights1.currentIndex = _indexOf(APMLightsChannels.lightChannel(controller, APMLightsChannels.lights1Function))
                lights2.currentIndex = _indexOf(APMLightsChannels.lightChannel(controller, APMLightsChannels.lights2Function))
            }

            Component.onCompleted: {
                // Reported when missing, and rescanned when another page moves a light.
                for (let channel = 5; channel <= 16; ++channel) {
                    controller.getParameterFact(-1, "SERVO" + channel + "_FUNCTION")
                }
                _scan()
                brightness.currentIndex = APMLightsChannels.brightnessIndex(controller)
            }

            FactPanelController { id: controller }

            MOXLayoutRepeater {
                model: 10
                delegate: Item {
                    visible: false
                    required property int index
                    Connections {
                        target: controller.getParameterFact(-1, "SERVO" + (index + 5) + "_FUNCTION", false)
                        ignoreUnknownSignals: true
                        function onRawValueChanged() { page._scan() }
                    }
                }
            }

            MOXGroupBox {
                heading: qsTr("Light Output Channels")

                GridLayout {
                    columns: 2
                    columnSpacing: ScreenTools.defaultFontPixelWidth
                    rowSpacing: ScreenTools.defaultFontPixelHeight / 4

                    MOXLabel { text: qsTr("Lights 1") }
                    MOXComboBox {
                        id: lights1
                        objectName: "apmLights_lights1"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 16
                        textRole: "text"
                        model: page._channelEntries
                        onActivated: (index) => {
                            APMLightsChannels.chooseChannel(controller, APMLightsChannels.lights1Function, page._channelEntries[index].value)
                            page._scan()
                        }
                    }
                    MOXLabel { text: qsTr("Lights 2") }
                    MOXComboBox {
                        id: lights2
                        objectName: "apmLights_lights2"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 16
                        textRole: "text"
                        model: page._channelEntries
                        onActivated: (index) => {
                            APMLightsChannels.chooseChannel(controller, APMLightsChannels.lights2Function, page._channelEntries[index].value)
                            page._scan()
                        }
                    }
                    MOXLabel { text: qsTr("Brightness Steps") }
                    MOXComboBox {
                        id: brightness
                        objectName: "apmLights_steps"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 16
                        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"]
                        onActivated: (index) => APMLightsChannels.chooseBrightness(controller, index)
                    }
                }
            }
        }
    }
}
