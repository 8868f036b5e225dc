import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The joystick's input settings.
ColumnLayout {
    id: panel

    property var joystick: null
    readonly property var _settings: joystick ? joystick.settings : null
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null

    spacing: ScreenTools.defaultFontPixelHeight / 2

    FactCheckBoxSlider {
        Layout.fillWidth: true
        text: qsTr("Center stick is zero throttle")
        fact: panel._settings ? panel._settings.throttleModeCenterZero : null
        visible: fact !== null && fact.userVisible !== false
    }
    FactCheckBoxSlider {
        Layout.fillWidth: true
        text: qsTr("Spring loaded throttle smoothing")
        fact: panel._settings ? panel._settings.throttleSmoothing : null
        visible: fact !== null && panel._settings.throttleModeCenterZero.value === true
    }
    FactTextFieldSlider {
        Layout.fillWidth: true
        label: panel._settings ? panel._settings.exponentialPct.shortDescription : ""
        fact: panel._settings ? panel._settings.exponentialPct : null
    }
    FactCheckBoxSlider {
        Layout.fillWidth: true
        text: qsTr("Negative Thrust")
        fact: panel._settings ? panel._settings.negativeThrust : null
        visible: fact !== null && panel._vehicle !== null && panel._vehicle.supports && panel._vehicle.supports.negativeThrust
    }
    MOXCheckBoxSlider {
        id: advanced
        objectName: "joystickSettings_advanced"
        Layout.fillWidth: true
        text: qsTr("Advanced Settings")
        Component.onCompleted: {
            if (!panel._settings) {
                return
            }
            const s = panel._settings
            checked = s.circleCorrection.value || s.useDeadband.value || s.enableManualControlPitchExtension.value
                    || s.enableManualControlRollExtension.value || s.enableAdditionalAxis1.value || s.enableAdditionalAxis2.value
                    || s.enableAdditionalAxis3.value || s.enableAdditionalAxis4.value || s.enableAdditionalAxis5.value
                    || s.enableAdditionalAxis6.value
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: advanced.checked && panel._settings !== null

        FactCheckBoxSlider { Layout.fillWidth: true; text: qsTr("Circle Correction"); fact: panel._settings ? panel._settings.circleCorrection : null }
        FactTextFieldSlider {
            Layout.fillWidth: true
            label: panel._settings ? panel._settings.axisFrequencyHz.shortDescription : ""
            fact: panel._settings ? panel._settings.axisFrequencyHz : null
        }
        FactTextFieldSlider {
            Layout.fillWidth: true
            label: panel._settings ? panel._settings.buttonFrequencyHz.shortDescription : ""
            fact: panel._settings ? panel._settings.buttonFrequencyHz : null
        }
        FactCheckBoxSlider { Layout.fillWidth: true; text: qsTr("Deadband"); fact: panel._settings ? panel._settings.useDeadband : null }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("Deadband can be set during the first step of calibration by gently wiggling each axis. ")
        }
        SectionHeader { Layout.fillWidth: true; text: qsTr("MANUAL_CONTROL Extensions") }
        FactCheckBoxSlider { Layout.fillWidth: true; text: qsTr("Pitch"); fact: panel._settings ? panel._settings.enableManualControlPitchExtension : null }
        FactCheckBoxSlider { Layout.fillWidth: true; text: qsTr("Roll"); fact: panel._settings ? panel._settings.enableManualControlRollExtension : null }
        SectionHeader { Layout.fillWidth: true; text: qsTr("Additional Axes") }
        MOXRadioButton {
            text: qsTr("Send using MANUAL_CONTROL")
            checked: panel._settings && panel._settings.additionalAxesFunction.value === 0
            onClicked: panel._settings.additionalAxesFunction.value = 0
        }
        MOXRadioButton {
            text: qsTr("Send using RC_CHANNELS_OVERRIDE")
            checked: panel._settings && panel._settings.additionalAxesFunction.value === 1
            onClicked: panel._settings.additionalAxesFunction.value = 1
        }
        MOXLayoutRepeater {
            model: 6
            FactCheckBoxSlider {
                required property int index
                Layout.fillWidth: true
                text: panel._settings && panel._settings.additionalAxesFunction.value === 1 ? qsTr("Channel %1").arg(index + 5) : qsTr("Aux%1").arg(index + 1)
                fact: panel._settings ? panel._settings["enableAdditionalAxis" + (index + 1)] : null
            }
        }
    }
}
