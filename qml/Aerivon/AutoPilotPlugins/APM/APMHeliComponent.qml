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

            readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 10

            FactPanelController { id: controller }

            // One row of a settings group: a combo for a parameter with values to choose from,
            // else a field; labelled with the parameter's own description.
            // (Inline components do not see the ids of this file: the controller is handed in.)
            component ParameterRows: ColumnLayout {
                id: rows
                property var factController: null
                property var combos: []
                property var fields: []
                Repeater {
                    model: rows.combos
                    delegate: LabelledFactComboBox {
                        required property string modelData
                        Layout.fillWidth: true
                        objectName: "apmHeli_" + modelData
                        fact: rows.factController ? rows.factController.getParameterFact(-1, modelData) : null
                        label: fact ? fact.shortDescription : modelData
                        indexModel: false
                    }
                }
                Repeater {
                    model: rows.fields
                    delegate: LabelledFactTextField {
                        required property string modelData
                        Layout.fillWidth: true
                        objectName: "apmHeli_" + modelData
                        fact: rows.factController ? rows.factController.getParameterFact(-1, modelData) : null
                        textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 10
                    }
                }
            }

            MOXGroupBox {
                heading: qsTr("Servo Setup")

                GridLayout {
                    columns: 6
                    columnSpacing: ScreenTools.defaultFontPixelWidth
                    rowSpacing: ScreenTools.defaultFontPixelHeight / 4

                    MOXLabel { text: qsTr("Servo") }
                    MOXLabel { text: qsTr("Function") }
                    MOXLabel { text: qsTr("Min") }
                    MOXLabel { text: qsTr("Max") }
                    MOXLabel { text: qsTr("Trim") }
                    MOXLabel { text: qsTr("Reversed") }

                    Repeater {
                        model: 8 * 6
                        delegate: Loader {
                            required property int index
                            readonly property int servo: Math.floor(index / 6) + 1
                            readonly property int column: index % 6
                            sourceComponent: [servoNumber, servoFunction, servoMin, servoMax, servoTrim, servoReversed][column]
                        }
                    }
                    Component { id: servoNumber; MOXLabel { text: parent ? parent.servo : "" } }
                    Component {
                        id: servoFunction
                        FactComboBox {
                            objectName: "apmHeli_SERVO" + parent.servo + "_FUNCTION"
                            fact: controller.getParameterFact(-1, "SERVO" + parent.servo + "_FUNCTION")
                            indexModel: false
                            sizeToContents: true
                        }
                    }
                    Component { id: servoMin; FactTextField { width: page._fieldWidth; fact: controller.getParameterFact(-1, "SERVO" + parent.servo + "_MIN") } }
                    Component { id: servoMax; FactTextField { width: page._fieldWidth; fact: controller.getParameterFact(-1, "SERVO" + parent.servo + "_MAX") } }
                    Component { id: servoTrim; FactTextField { width: page._fieldWidth; fact: controller.getParameterFact(-1, "SERVO" + parent.servo + "_TRIM") } }
                    Component { id: servoReversed; FactCheckBox { fact: controller.getParameterFact(-1, "SERVO" + parent.servo + "_REVERSED") } }
                }
            }

            MOXGroupBox {
                heading: qsTr("Swashplate Setup")
                ParameterRows {
                    factController: controller
                    combos: ["H_SV_MAN", "H_SW_TYPE", "H_SW_COL_DIR", "H_SW_LIN_SVO", "H_FLYBAR_MODE"]
                    fields: ["H_CYC_MAX", "H_COL_MAX", "H_COL_ANG_MAX", "H_COL_MIN", "H_COL_ANG_MIN", "H_COL_ZERO_THRST", "H_COL_LAND_MIN"]
                }
            }

            MOXGroupBox {
                heading: qsTr("Throttle Settings")
                ParameterRows {
                    factController: controller
                    combos: ["H_RSC_MODE"]
                    fields: ["H_RSC_CRITICAL", "H_RSC_RAMP_TIME", "H_RSC_RUNUP_TIME", "H_RSC_CLDWN_TIME", "H_RSC_SETPOINT", "H_RSC_IDLE",
                             "H_RSC_THRCRV_0", "H_RSC_THRCRV_25", "H_RSC_THRCRV_50", "H_RSC_THRCRV_75", "H_RSC_THRCRV_100"]
                }
            }

            MOXGroupBox {
                heading: qsTr("Governor Settings")
                ParameterRows {
                    factController: controller
                    fields: ["H_RSC_GOV_COMP", "H_RSC_GOV_DROOP", "H_RSC_GOV_FF", "H_RSC_GOV_RANGE", "H_RSC_GOV_RPM", "H_RSC_GOV_TORQUE"]
                }
            }

            MOXGroupBox {
                heading: qsTr("Miscellaneous Settings")
                ColumnLayout {
                    MOXLabel { text: qsTr("* Stabilize Collective Curve *") }
                    ParameterRows { factController: controller; fields: ["IM_STB_COL_1", "IM_STB_COL_2", "IM_STB_COL_3", "IM_STB_COL_4"] }
                    MOXLabel { text: qsTr("* Tail & Gyros *") }
                    ParameterRows {
                    factController: controller
                        combos: ["H_TAIL_TYPE"]
                        fields: ["H_TAIL_SPEED", "H_GYR_GAIN", "H_GYR_GAIN_ACRO", "H_COLYAW"]
                    }
                }
            }
        }
    }
}
