import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The settings of one camera mount (X is roll, Y pitch, Z yaw): type and default mode, neutral
// and retracted positions, axis limits, the RC channels that aim it and, for a servo mount, its
// servo outputs.
ColumnLayout {
    id: view

    property int instance: 1
    property var controller: null

    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 12
    readonly property int _rcChannelCount: APMGimbalChannels.channelCount(controller, "RC", "_OPTION")
    readonly property int _servoCount: APMGimbalChannels.channelCount(controller, "SERVO", "_FUNCTION")

    function _channelNames(count) {
        const names = [qsTr("Disabled")]
        for (let channel = 1; channel <= count; ++channel) {
            names.push(qsTr("Channel ") + channel)
        }
        return names
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    APMGimbalParams {
        id: mount
        instance: view.instance
        controller: view.controller
    }

    RowLayout {
        visible: mount.instanceCount > 0
        spacing: ScreenTools.defaultFontPixelWidth * 2

        LabelledFactComboBox {
            objectName: "apmGimbal_type" + view.instance
            label: qsTr("Gimbal Type")
            fact: mount.typeFact
            indexModel: false
        }
        LabelledFactComboBox {
            objectName: "apmGimbal_defaultMode" + view.instance
            visible: mount.defaultModeFact !== null
            label: qsTr("Default Mode")
            fact: mount.defaultModeFact
            indexModel: false
        }
    }

    MOXLabel {
        objectName: "apmGimbal_reboot" + view.instance
        visible: !mount.paramsAvailable && mount.typeFact !== null && Number(mount.typeFact.rawValue) !== 0
        text: qsTr("Gimbal settings will be available after rebooting the vehicle.")
    }

    // (Inline components do not see the ids of this file: sizes are their own.)
    component AxisFields: RowLayout {
        readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 12
        property string caption
        property var first: null
        property var second: null
        property string firstLabel
        property string secondLabel
        spacing: ScreenTools.defaultFontPixelWidth
        MOXLabel { visible: caption !== ""; text: caption; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8 }
        MOXLabel { text: firstLabel }
        FactTextField { fact: first; Layout.preferredWidth: _fieldWidth; visible: first !== null }
        MOXLabel { text: secondLabel; visible: secondLabel !== "" }
        FactTextField { fact: second; Layout.preferredWidth: _fieldWidth; visible: second !== null && secondLabel !== "" }
    }

    component PositionGroup: MOXGroupBox {
        readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 12
        property var pitch: null
        property var yaw: null
        property var roll: null
        Layout.fillWidth: true
        GridLayout {
            columns: 6
            columnSpacing: ScreenTools.defaultFontPixelWidth
            MOXLabel { text: qsTr("Pitch") }
            FactTextField { fact: pitch; Layout.preferredWidth: _fieldWidth }
            MOXLabel { text: qsTr("Yaw") }
            FactTextField { fact: yaw; Layout.preferredWidth: _fieldWidth }
            MOXLabel { text: qsTr("Roll") }
            FactTextField { fact: roll; Layout.preferredWidth: _fieldWidth }
        }
    }

    ColumnLayout {
        visible: mount.paramsAvailable
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelHeight / 2

        PositionGroup {
            heading: qsTr("Neutral Position")
            pitch: mount.neutralYFact
            yaw: mount.neutralZFact
            roll: mount.neutralXFact
        }
        PositionGroup {
            heading: qsTr("Retracted Position")
            pitch: mount.retractYFact
            yaw: mount.retractZFact
            roll: mount.retractXFact
        }

        MOXGroupBox {
            Layout.fillWidth: true
            heading: qsTr("Axis Constraints")
            ColumnLayout {
                AxisFields { caption: qsTr("Pitch"); firstLabel: qsTr("Min Angle"); secondLabel: qsTr("Max Angle"); first: mount.pitchMinFact; second: mount.pitchMaxFact }
                AxisFields { caption: qsTr("Yaw"); firstLabel: qsTr("Min Angle"); secondLabel: qsTr("Max Angle"); first: mount.yawMinFact; second: mount.yawMaxFact }
                AxisFields { caption: qsTr("Roll"); firstLabel: qsTr("Min Angle"); secondLabel: qsTr("Max Angle"); first: mount.rollMinFact; second: mount.rollMaxFact }
            }
        }

        MOXGroupBox {
            Layout.fillWidth: true
            heading: qsTr("RC Targetting")
            ColumnLayout {
                GridLayout {
                    columns: 6
                    columnSpacing: ScreenTools.defaultFontPixelWidth
                    MOXLayoutRepeater {
                        model: [
                            { label: qsTr("Pitch"), option: 213 },
                            { label: qsTr("Yaw"), option: 214 },
                            { label: qsTr("Roll"), option: 212 }
                        ]
                        delegate: RowLayout {
                            id: rcAxis
                            required property var modelData
                            MOXLabel { text: rcAxis.modelData.label }
                            MOXComboBox {
                                id: rcCombo
                                objectName: "apmGimbal_rc" + view.instance + "_" + rcAxis.modelData.option
                                model: view._channelNames(view._rcChannelCount)
                                function _refresh() {
                                    currentIndex = APMGimbalChannels.currentChannel(view.controller, "RC", "_OPTION", rcAxis.modelData.option)
                                }
                                Component.onCompleted: _refresh()
                                onActivated: (index) => {
                                    APMGimbalChannels.choose(view.controller, "RC", "_OPTION", rcAxis.modelData.option, index)
                                    _refresh()
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    spacing: ScreenTools.defaultFontPixelWidth
                    MOXRadioButton {
                        objectName: "apmGimbal_angleControl" + view.instance
                        text: qsTr("Angle Control")
                        checked: mount.rcRateFact !== null && !(Number(mount.rcRateFact.rawValue) > 0)
                        onClicked: if (mount.rcRateFact) mount.rcRateFact.rawValue = 0
                    }
                    MOXRadioButton {
                        objectName: "apmGimbal_rateControl" + view.instance
                        text: qsTr("Rate Control")
                        checked: mount.rcRateFact !== null && Number(mount.rcRateFact.rawValue) > 0
                        onClicked: if (mount.rcRateFact) mount.rcRateFact.rawValue = 90
                    }
                    MOXLabel { text: qsTr("Rate") }
                    FactTextField { fact: mount.rcRateFact; Layout.preferredWidth: view._fieldWidth }
                }
            }
        }

        MOXGroupBox {
            objectName: "apmGimbal_servoGroup" + view.instance
            Layout.fillWidth: true
            visible: mount.typeFact !== null && Number(mount.typeFact.rawValue) === 1
            heading: qsTr("Servo Controlled Gimbal")

            ColumnLayout {
                MOXLayoutRepeater {
                    model: [
                        { label: qsTr("Pitch"), servoFunction: 7, lead: "pitch" },
                        { label: qsTr("Yaw"), servoFunction: 6, lead: "" },
                        { label: qsTr("Roll"), servoFunction: 8, lead: "roll" }
                    ]
                    delegate: RowLayout {
                        id: servoAxis
                        required property var modelData
                        property int output: 0
                        readonly property int _shownOutput: output > 0 ? output : 1
                        function _fact(suffix) {
                            return view.controller.getParameterFact(-1, "SERVO" + _shownOutput + suffix, false)
                        }
                        function _refresh() {
                            output = APMGimbalChannels.currentChannel(view.controller, "SERVO", "_FUNCTION", modelData.servoFunction)
                        }
                        Component.onCompleted: _refresh()
                        spacing: ScreenTools.defaultFontPixelWidth

                        MOXLabel { text: servoAxis.modelData.label; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 6 }
                        FactCheckBox {
                            text: qsTr("Servo Reversed")
                            enabled: servoAxis.output > 0
                            fact: servoAxis._fact("_REVERSED")
                        }
                        MOXLabel { text: qsTr("Output Channel") }
                        MOXComboBox {
                            objectName: "apmGimbal_servo" + view.instance + "_" + servoAxis.modelData.servoFunction
                            model: view._channelNames(view._servoCount)
                            currentIndex: servoAxis.output
                            onActivated: (index) => {
                                APMGimbalChannels.choose(view.controller, "SERVO", "_FUNCTION", servoAxis.modelData.servoFunction, index)
                                servoAxis._refresh()
                                currentIndex = Qt.binding(function() { return servoAxis.output })
                            }
                        }
                        MOXLabel { visible: servoAxis.modelData.lead !== ""; text: qsTr("Stabilization Lead") }
                        FactTextField {
                            visible: servoAxis.modelData.lead !== ""
                            enabled: servoAxis.output > 0
                            Layout.preferredWidth: view._fieldWidth
                            fact: servoAxis.modelData.lead === "pitch" ? mount.pitchLeadFact : (servoAxis.modelData.lead === "roll" ? mount.rollLeadFact : null)
                        }
                        MOXLabel { text: qsTr("Min PWM") }
                        FactTextField { enabled: servoAxis.output > 0; Layout.preferredWidth: view._fieldWidth; fact: servoAxis._fact("_MIN") }
                        MOXLabel { text: qsTr("Max PWM") }
                        FactTextField { enabled: servoAxis.output > 0; Layout.preferredWidth: view._fieldWidth; fact: servoAxis._fact("_MAX") }
                    }
                }
            }
        }
    }
}
