import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import MOX.APMSetup
import Aerivon.Controls
import Aerivon.FactControls

// ArduPilot flight modes: the six slots of the mode switch (the one the transmitter selects now
// in yellow), the mode channel, simple modes, and the options of the auxiliary switch channels.
SetupPage {
    id: setupPage
    objectName: "apmFlightModesPage"
    pageComponent: pageComponent

    Component {
        id: pageComponent

        ColumnLayout {
            id: page
            width: Math.max(setupPage.availableWidth, implicitWidth)
            spacing: ScreenTools.defaultFontPixelHeight

            APMFlightModesComponentController { id: controller }

            readonly property bool _modeChannelExists: controller.parameterExists(-1, controller.modeChannelParam)
            readonly property var _modeChannel: _modeChannelExists ? controller.getParameterFact(-1, controller.modeChannelParam) : null
            readonly property bool _customSimple: controller.simpleModesSupported && controller.simpleMode === APMFlightModesComponentController.SimpleModeCustom
            readonly property var _pwmRanges: ["PWM 0 - 1230", "PWM 1231 - 1360", "PWM 1361 - 1490", "PWM 1491 - 1620", "PWM 1621 - 1749", "PWM 1750 +"]
            readonly property bool _ch7Options: controller.parameterExists(-1, "CH7_OPT")
            readonly property int _firstOptionChannel: _ch7Options ? 7 : 6
            readonly property int _lastOptionChannel: _ch7Options ? 12 : 16

            MOXGroupBox {
                heading: qsTr("Flight Mode Settings") + (page._modeChannelExists ? "" : qsTr(" (Channel 5)"))

                ColumnLayout {
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    RowLayout {
                        visible: page._modeChannelExists
                        spacing: ScreenTools.defaultFontPixelWidth
                        MOXLabel { text: qsTr("Flight mode channel:") }
                        MOXComboBox {
                            objectName: "flightModes_channel"
                            model: [qsTr("Not assigned"), qsTr("Channel 1"), qsTr("Channel 2"), qsTr("Channel 3"), qsTr("Channel 4"),
                                    qsTr("Channel 5"), qsTr("Channel 6"), qsTr("Channel 7"), qsTr("Channel 8")]
                            currentIndex: page._modeChannel ? page._modeChannel.rawValue : 0
                            onActivated: (index) => page._modeChannel.rawValue = index
                        }
                    }

                    GridLayout {
                        columns: page._customSimple ? 5 : 3
                        columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                        rowSpacing: ScreenTools.defaultFontPixelHeight / 4

                        // Header row of the simple-mode check boxes.
                        Item { visible: page._customSimple; width: 1; height: 1 }
                        Item { visible: page._customSimple; width: 1; height: 1 }
                        MOXLabel { visible: page._customSimple; text: qsTr("Simple"); font.pointSize: ScreenTools.smallFontPointSize }
                        MOXLabel { visible: page._customSimple; text: qsTr("Super-Simple"); font.pointSize: ScreenTools.smallFontPointSize }
                        Item { visible: page._customSimple; width: 1; height: 1 }

                        MOXLayoutRepeater {
                            model: 6
                            delegate: MOXLabel {
                                required property int index
                                Layout.row: index + 1
                                Layout.column: 0
                                objectName: "flightModes_slotLabel" + index
                                text: qsTr("Flight Mode ") + (index + 1)
                                color: controller.activeFlightMode === index + 1 ? Aerivon.globalPalette.colorYellow : Aerivon.globalPalette.textPrimary
                            }
                        }
                        MOXLayoutRepeater {
                            model: 6
                            delegate: FactComboBox {
                                required property int index
                                Layout.row: index + 1
                                Layout.column: 1
                                objectName: "flightModes_slot" + index
                                sizeToContents: true
                                fact: controller.getParameterFact(-1, controller.modeParamPrefix + (index + 1))
                                indexModel: false
                            }
                        }
                        MOXLayoutRepeater {
                            model: page._customSimple ? 6 : 0
                            delegate: MOXCheckBox {
                                required property int index
                                Layout.row: index + 1
                                Layout.column: 2
                                objectName: "flightModes_simple" + index
                                checked: controller.simpleModeEnabled[index] === true
                                onClicked: controller.setSimpleMode(index, checked)
                            }
                        }
                        MOXLayoutRepeater {
                            model: page._customSimple ? 6 : 0
                            delegate: MOXCheckBox {
                                required property int index
                                Layout.row: index + 1
                                Layout.column: 3
                                objectName: "flightModes_superSimple" + index
                                checked: controller.superSimpleModeEnabled[index] === true
                                onClicked: controller.setSuperSimpleMode(index, checked)
                            }
                        }
                        MOXLayoutRepeater {
                            model: 6
                            delegate: MOXLabel {
                                required property int index
                                Layout.row: index + 1
                                Layout.column: page._customSimple ? 4 : 2
                                text: page._pwmRanges[index]
                            }
                        }
                    }

                    RowLayout {
                        visible: controller.simpleModesSupported
                        spacing: ScreenTools.defaultFontPixelWidth
                        MOXLabel { text: qsTr("Simple Mode") }
                        MOXComboBox {
                            objectName: "flightModes_simpleMode"
                            model: controller.simpleModeNames
                            currentIndex: controller.simpleMode
                            onActivated: (index) => controller.simpleMode = index
                        }
                    }
                }
            }

            MOXGroupBox {
                heading: qsTr("Switch Options")

                GridLayout {
                    columns: 2
                    columnSpacing: ScreenTools.defaultFontPixelWidth * 2
                    rowSpacing: ScreenTools.defaultFontPixelHeight / 4

                    MOXLayoutRepeater {
                        model: page._lastOptionChannel - page._firstOptionChannel + 1
                        delegate: RowLayout {
                            id: optionRow
                            required property int index
                            readonly property int channel: page._firstOptionChannel + index
                            readonly property string _paramName: "RC" + channel + "_OPTION"
                            Layout.columnSpan: 2
                            visible: controller.parameterExists(-1, _paramName)
                            spacing: ScreenTools.defaultFontPixelWidth * 2
                            MOXLabel {
                                objectName: "flightModes_optionLabel" + optionRow.channel
                                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                                text: qsTr("Channel option %1 :").arg(optionRow.channel)
                                color: controller.channelOptionEnabled[optionRow.channel - 6] === true ? Aerivon.globalPalette.colorYellow
                                                                                                       : Aerivon.globalPalette.textPrimary
                            }
                            readonly property var _optionFact: optionRow.visible ? controller.getParameterFact(-1, optionRow._paramName) : null
                            FactComboBox {
                                objectName: "flightModes_optionCombo" + optionRow.channel
                                visible: optionRow._optionFact !== null && optionRow._optionFact.enumStrings.length > 0
                                sizeToContents: true
                                fact: visible ? optionRow._optionFact : null
                                indexModel: false
                            }
                            // Without the firmware's list of options the number itself is edited.
                            FactTextField {
                                objectName: "flightModes_optionField" + optionRow.channel
                                visible: optionRow._optionFact !== null && optionRow._optionFact.enumStrings.length === 0
                                fact: visible ? optionRow._optionFact : null
                            }
                        }
                    }
                }
            }
        }
    }
}
