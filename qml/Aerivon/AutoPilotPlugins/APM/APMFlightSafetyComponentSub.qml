import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// Flight safety of a submarine: its failsafe actions with leak detection, and the arming checks.
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        ColumnLayout {
            id: page
            width: Math.max(setupPage.availableWidth, implicitWidth)
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: controller }

            readonly property bool _olderFirmware: controller.vehicle ? controller.vehicle.versionCompare(3, 5, 0) < 0 : false
            readonly property var _fsGcsEnable: controller.getParameterFact(-1, "FS_GCS_ENABLE")
            readonly property var _fsLeakEnable: controller.getParameterFact(-1, "FS_LEAK_ENABLE")
            readonly property var _leakPin: controller.getParameterFact(-1, "LEAK1_PIN")
            readonly property var _leakLogic: controller.getParameterFact(-1, "LEAK1_LOGIC")
            readonly property var _battFsLowAct: controller.getParameterFact(-1, "BATT_FS_LOW_ACT", false)
            readonly property var _battLowVolt: controller.getParameterFact(-1, "BATT_LOW_VOLT", false)
            readonly property var _battLowMah: controller.getParameterFact(-1, "BATT_LOW_MAH", false)
            readonly property var _fsEkfAction: _olderFirmware ? null : controller.getParameterFact(-1, "FS_EKF_ACTION")
            readonly property var _fsEkfThresh: _olderFirmware ? null : controller.getParameterFact(-1, "FS_EKF_THRESH")
            readonly property var _fsPilotInput: _olderFirmware ? null : controller.getParameterFact(-1, "FS_PILOT_INPUT")
            readonly property var _fsPilotTimeout: _olderFirmware ? null : controller.getParameterFact(-1, "FS_PILOT_TIMEOUT")
            readonly property var _fsTempEnable: controller.getParameterFact(-1, "FS_TEMP_ENABLE")
            readonly property var _fsTempMax: controller.getParameterFact(-1, "FS_TEMP_MAX")
            readonly property var _fsPressEnable: controller.getParameterFact(-1, "FS_PRESS_ENABLE")
            readonly property var _fsPressMax: controller.getParameterFact(-1, "FS_PRESS_MAX")
            readonly property var _armingCheck: controller.getParameterFact(-1, "ARMING_CHECK", false)
            readonly property var _armingSkipCheck: controller.getParameterFact(-1, "ARMING_SKIPCHK", false)

            MOXGroupBox {
                heading: qsTr("Failsafe Actions")
                Layout.fillWidth: true

                GridLayout {
                    columns: 2
                    columnSpacing: ScreenTools.defaultFontPixelWidth
                    Layout.fillWidth: true

                    MOXLabel { text: qsTr("GCS Heartbeat") }
                    FactComboBox { id: gcsCombo; fact: page._fsGcsEnable; indexModel: false; Layout.fillWidth: true }
                    MOXLabel { text: qsTr("Leak") }
                    FactComboBox { id: leakCombo; fact: page._fsLeakEnable; indexModel: false; Layout.fillWidth: true }
                    MOXLabel { text: qsTr("Detector Pin"); visible: leakCombo.currentIndex > 0 }
                    FactComboBox { fact: page._leakPin; indexModel: false; Layout.fillWidth: true; visible: leakCombo.currentIndex > 0 }
                    MOXLabel { text: qsTr("Logic when Dry"); visible: leakCombo.currentIndex > 0 }
                    FactComboBox { fact: page._leakLogic; indexModel: false; Layout.fillWidth: true; visible: leakCombo.currentIndex > 0 }
                    MOXLabel { text: qsTr("Battery"); visible: !page._olderFirmware }
                    FactComboBox {
                        id: batteryCombo
                        fact: page._battFsLowAct
                        indexModel: false
                        enabled: page._battLowMah !== null
                        visible: !page._olderFirmware
                        Layout.fillWidth: true
                    }
                    MOXLabel {
                        Layout.columnSpan: 2
                        visible: !page._olderFirmware && page._battLowMah === null
                        color: Aerivon.globalPalette.warningText
                        text: qsTr("Power module not set up")
                    }
                    MOXLabel { text: qsTr("Voltage"); visible: !page._olderFirmware && batteryCombo.currentIndex > 0 }
                    FactTextField { fact: page._battLowVolt; visible: !page._olderFirmware && batteryCombo.currentIndex > 0 }
                    MOXLabel { text: qsTr("Remaining Capacity"); visible: !page._olderFirmware && batteryCombo.currentIndex > 0 }
                    FactTextField { fact: page._battLowMah; visible: !page._olderFirmware && batteryCombo.currentIndex > 0 }
                    MOXLabel { text: qsTr("EKF"); visible: !page._olderFirmware }
                    FactComboBox { id: ekfCombo; fact: page._fsEkfAction; indexModel: false; visible: !page._olderFirmware; Layout.fillWidth: true }
                    MOXLabel { text: qsTr("Threshold"); visible: !page._olderFirmware && ekfCombo.currentIndex > 0 }
                    FactTextField { fact: page._fsEkfThresh; visible: !page._olderFirmware && ekfCombo.currentIndex > 0 }
                    MOXLabel { text: qsTr("Pilot Input"); visible: !page._olderFirmware }
                    FactComboBox { id: pilotCombo; fact: page._fsPilotInput; indexModel: false; visible: !page._olderFirmware; Layout.fillWidth: true }
                    MOXLabel { text: qsTr("Timeout"); visible: !page._olderFirmware && pilotCombo.currentIndex > 0 }
                    FactTextField { fact: page._fsPilotTimeout; visible: !page._olderFirmware && pilotCombo.currentIndex > 0 }
                    MOXLabel { text: qsTr("Internal Temperature") }
                    FactComboBox { id: tempCombo; fact: page._fsTempEnable; indexModel: false; Layout.fillWidth: true }
                    MOXLabel { text: qsTr("Threshold"); visible: tempCombo.currentIndex > 0 }
                    FactTextField { fact: page._fsTempMax; visible: tempCombo.currentIndex > 0 }
                    MOXLabel { text: qsTr("Internal Pressure") }
                    FactComboBox { id: pressCombo; fact: page._fsPressEnable; indexModel: false; Layout.fillWidth: true }
                    MOXLabel { text: qsTr("Threshold"); visible: pressCombo.currentIndex > 0 }
                    FactTextField { fact: page._fsPressMax; visible: pressCombo.currentIndex > 0 }
                }
            }

            MOXGroupBox {
                heading: page._armingCheck ? qsTr("Arming Checks") : qsTr("Skip Arming Checks")
                Layout.fillWidth: true

                ColumnLayout {
                    Layout.fillWidth: true

                    FactBitmask {
                        Layout.preferredWidth: setupPage.availableWidth * 0.75
                        fact: page._armingCheck ? page._armingCheck : page._armingSkipCheck
                        firstEntryIsAll: page._armingCheck !== null
                    }
                    MOXLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        color: Aerivon.globalPalette.warningText
                        text: qsTr("Warning: Turning off arming checks can lead to loss of Vehicle control.")
                        visible: page._armingCheck ? page._armingCheck.rawValue !== 1
                                                   : (page._armingSkipCheck ? page._armingSkipCheck.rawValue !== 0 : false)
                    }
                }
            }
        }
    }
}
