import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// A traditional helicopter: its first eight servos, the swashplate, the rotor speed control and
// its governor, the stabilize collective curve and the tail.
SetupPage {
    id: heliPage

    objectName: "apmHeliPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        Flow {
            id: page

            width: heliPage.availableWidth
            spacing: ScreenTools.defaultFontPixelWidth

            readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 12
            // Groups are as wide as a row of a description and its field.
            readonly property real _groupWidth: ScreenTools.defaultFontPixelWidth * 50
            readonly property real _numberWidth: ScreenTools.defaultFontPixelWidth * 5
            readonly property real _functionWidth: ScreenTools.defaultFontPixelWidth * 20

            FactPanelController { id: controller }

            MOXGroupBox {
                width: ScreenTools.defaultFontPixelWidth * 90
                heading: qsTr("Servo Setup")

                ColumnLayout {

                    RowLayout {
                        spacing: ScreenTools.defaultFontPixelWidth
                        MOXLabel { Layout.preferredWidth: page._numberWidth; text: qsTr("Servo") }
                        MOXLabel { Layout.preferredWidth: page._functionWidth; text: qsTr("Function") }
                        MOXLabel { Layout.preferredWidth: page._fieldWidth; text: qsTr("Min") }
                        MOXLabel { Layout.preferredWidth: page._fieldWidth; text: qsTr("Max") }
                        MOXLabel { Layout.preferredWidth: page._fieldWidth; text: qsTr("Trim") }
                        MOXLabel { text: qsTr("Reversed") }
                    }

                    MOXLayoutRepeater {
                        model: 8
                        delegate: RowLayout {
                            id: servoRow
                            required property int index
                            readonly property int servo: index + 1
                            spacing: ScreenTools.defaultFontPixelWidth

                            MOXLabel { Layout.preferredWidth: page._numberWidth; text: servoRow.servo }
                            FactComboBox {
                                objectName: "apmHeli_SERVO" + servoRow.servo + "_FUNCTION"
                                Layout.preferredWidth: page._functionWidth
                                fact: controller.getParameterFact(-1, "SERVO" + servoRow.servo + "_FUNCTION")
                                indexModel: false
                            }
                            FactTextField { Layout.preferredWidth: page._fieldWidth; fact: controller.getParameterFact(-1, "SERVO" + servoRow.servo + "_MIN") }
                            FactTextField { Layout.preferredWidth: page._fieldWidth; fact: controller.getParameterFact(-1, "SERVO" + servoRow.servo + "_MAX") }
                            FactTextField { Layout.preferredWidth: page._fieldWidth; fact: controller.getParameterFact(-1, "SERVO" + servoRow.servo + "_TRIM") }
                            FactCheckBox { fact: controller.getParameterFact(-1, "SERVO" + servoRow.servo + "_REVERSED") }
                        }
                    }
                }
            }

            MOXGroupBox {
                width: page._groupWidth
                heading: qsTr("Swashplate Setup")
                APMHeliParameterRows {
                    combos: ["H_SV_MAN", "H_SW_TYPE", "H_SW_COL_DIR", "H_SW_LIN_SVO", "H_FLYBAR_MODE"]
                    fields: ["H_CYC_MAX", "H_COL_MAX", "H_COL_ANG_MAX", "H_COL_MIN", "H_COL_ANG_MIN", "H_COL_ZERO_THRST", "H_COL_LAND_MIN"]
                }
            }

            MOXGroupBox {
                width: page._groupWidth
                heading: qsTr("Throttle Settings")
                APMHeliParameterRows {
                    combos: ["H_RSC_MODE"]
                    fields: ["H_RSC_CRITICAL", "H_RSC_RAMP_TIME", "H_RSC_RUNUP_TIME", "H_RSC_CLDWN_TIME", "H_RSC_SETPOINT", "H_RSC_IDLE",
                             "H_RSC_THRCRV_0", "H_RSC_THRCRV_25", "H_RSC_THRCRV_50", "H_RSC_THRCRV_75", "H_RSC_THRCRV_100"]
                }
            }

            MOXGroupBox {
                width: page._groupWidth
                heading: qsTr("Governor Settings")
                APMHeliParameterRows {
                    fields: ["H_RSC_GOV_COMP", "H_RSC_GOV_DROOP", "H_RSC_GOV_FF", "H_RSC_GOV_RANGE", "H_RSC_GOV_RPM", "H_RSC_GOV_TORQUE"]
                }
            }

            MOXGroupBox {
                width: page._groupWidth
                heading: qsTr("Miscellaneous Settings")
                ColumnLayout {
                    MOXLabel { text: qsTr("* Stabilize Collective Curve *") }
                    APMHeliParameterRows { fields: ["IM_STB_COL_1", "IM_STB_COL_2", "IM_STB_COL_3", "IM_STB_COL_4"] }
                    MOXLabel { text: qsTr("* Tail & Gyros *") }
                    APMHeliParameterRows {
                        combos: ["H_TAIL_TYPE"]
                        fields: ["H_TAIL_SPEED", "H_GYR_GAIN", "H_GYR_GAIN_ACRO", "H_COLYAW"]
                    }
                }
            }
        }
    }
}
