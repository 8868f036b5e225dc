import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// ArduPilot airspeed sensors: type, use and ratio of the primary and second sensor, the airspeed
// limits, and (Advanced) the per-sensor wiring, health monitoring and options. Every control is
// shown only when the vehicle has its parameter.
SetupPage {
    id: setupPage
    objectName: "apmAirspeedPage"
    pageComponent: pageComponent

    Component {
        id: pageComponent

        ColumnLayout {
            id: page
            width: Math.max(setupPage.availableWidth, implicitWidth)
            spacing: ScreenTools.defaultFontPixelHeight / 2

            FactPanelController { id: controller }

            readonly property var _notI2c: [0, 2, 8, 13, 14, 16]
            readonly property var _notPitot: [0, 13, 14, 16]
            readonly property var _withPsiRange: [7, 9, 10, 11, 12, 17, 18, 19]

            function fact(name) {
                return controller.parameterExists(-1, name) ? controller.getParameterFact(-1, name) : null
            }
            function sensorType(prefix) {
                const type = fact(prefix + "TYPE")
                return type ? type.rawValue : 0
            }
            function sensorEnabled(prefix) {
                return fact(prefix + "TYPE") !== null && sensorType(prefix) !== 0
            }

            readonly property bool _primaryEnabled: sensorEnabled("ARSPD_")
            readonly property bool _secondEnabled: sensorEnabled("ARSPD2_")

            // A field of a parameter; hidden when the vehicle lacks it or `shown` is false.
            component ParamField: LabelledFactTextField {
                required property string param
                property bool shown: true
                Layout.fillWidth: true
                fact: page.fact(param)
                visible: shown && fact !== null
            }
            component ParamCombo: LabelledFactComboBox {
                required property string param
                property bool shown: true
                Layout.fillWidth: true
                fact: page.fact(param)
                indexModel: false
                visible: shown && fact !== null
            }

            component SensorBasic: MOXGroupBox {
                id: sensorBox
                required property string prefix
                readonly property int _type: page.sensorType(prefix)
                readonly property bool _pitot: page._notPitot.indexOf(_type) < 0
                Layout.fillWidth: true
                visible: page.fact(prefix + "TYPE") !== null

                ColumnLayout {
                    ParamCombo { param: sensorBox.prefix + "TYPE"; label: qsTr("Sensor type") }
                    ParamCombo { param: sensorBox.prefix + "USE"; label: qsTr("Use airspeed"); shown: sensorBox._type !== 0 }
                    ParamField { param: sensorBox.prefix + "RATIO"; label: qsTr("Airspeed ratio"); shown: sensorBox._type !== 0 && sensorBox._pitot }
                    FactCheckBox {
                        objectName: "airspeed_autocal_" + sensorBox.prefix
                        text: qsTr("Auto calibrate ratio in flight")
                        fact: page.fact(sensorBox.prefix + "AUTOCAL")
                        visible: fact !== null && sensorBox._type !== 0 && sensorBox._pitot
                    }
                }
            }

            component SensorAdvanced: ColumnLayout {
                id: advanced
                required property string prefix
                required property string title
                readonly property int _type: page.sensorType(prefix)
                readonly property bool _pitot: page._notPitot.indexOf(_type) < 0
                visible: page.sensorEnabled(prefix)

                MOXLabel { text: advanced.title; font.bold: true }
                ParamField { param: advanced.prefix + "OFFSET"; label: qsTr("Airspeed offset"); shown: advanced._pitot }
                ParamCombo { param: advanced.prefix + "SKIP_CAL"; label: qsTr("Skip calibration"); shown: advanced._pitot }
                ParamCombo { param: advanced.prefix + "TUBE_ORDR"; label: qsTr("Pitot tube order"); shown: advanced._pitot }
                ParamCombo { param: advanced.prefix + "PIN"; label: qsTr("Analog pin"); shown: advanced._type === 2 }
                ParamField { param: advanced.prefix + "BUS"; label: qsTr("I2C bus"); shown: page._notI2c.indexOf(advanced._type) < 0 }
                ParamField { param: advanced.prefix + "PSI_RANGE"; label: qsTr("PSI range"); shown: page._withPsiRange.indexOf(advanced._type) >= 0 }
            }

            MOXGroupBox {
                Layout.fillWidth: true

                MOXGroupBoxTab {
                    title: qsTr("Basic")
                    buttonObjectName: "airspeed_basicTab"

                    SensorBasic { prefix: "ARSPD_"; heading: qsTr("Primary Airspeed Sensor") }
                    SensorBasic { prefix: "ARSPD2_"; heading: qsTr("Second Airspeed Sensor") }
                    MOXGroupBox {
                        Layout.fillWidth: true
                        heading: qsTr("Multi-Sensor Options")
                        visible: page._primaryEnabled && page._secondEnabled
                        ParamCombo { param: "ARSPD_PRIMARY"; label: qsTr("Primary sensor") }
                    }
                    MOXGroupBox {
                        Layout.fillWidth: true
                        heading: qsTr("Airspeed Limits")
                        visible: page._primaryEnabled && page.fact("AIRSPEED_CRUISE") !== null
                        ColumnLayout {
                            ParamField { param: "AIRSPEED_CRUISE"; label: qsTr("Cruise airspeed") }
                            ParamField { param: "AIRSPEED_MIN"; label: qsTr("Minimum airspeed") }
                            ParamField { param: "AIRSPEED_MAX"; label: qsTr("Maximum airspeed") }
                            ParamField { param: "AIRSPEED_STALL"; label: qsTr("Stall airspeed") }
                        }
                    }
                }

                MOXGroupBoxTab {
                    title: qsTr("Advanced")
                    buttonObjectName: "airspeed_advancedTab"

                    MOXGroupBox {
                        Layout.fillWidth: true
                        heading: qsTr("Sensor Settings")
                        visible: page._primaryEnabled
                        ColumnLayout {
                            SensorAdvanced { prefix: "ARSPD_"; title: qsTr("Primary Sensor") }
                            SensorAdvanced { prefix: "ARSPD2_"; title: qsTr("Second Sensor") }
                        }
                    }
                    MOXGroupBox {
                        Layout.fillWidth: true
                        heading: qsTr("Health Monitoring")
                        visible: page._primaryEnabled
                        ColumnLayout {
                            ParamField { param: "ARSPD_WIND_MAX"; label: qsTr("Max airspeed/groundspeed difference") }
                            ParamField { param: "ARSPD_WIND_WARN"; label: qsTr("Warning threshold") }
                            ParamField { param: "ARSPD_WIND_GATE"; label: qsTr("Re-enable gate size") }
                            ParamField { param: "ARSPD_OFF_PCNT"; label: qsTr("Offset calibration error warning") }
                        }
                    }
                    MOXGroupBox {
                        Layout.fillWidth: true
                        heading: qsTr("Airspeed Options")
                        visible: page._primaryEnabled && page.fact("ARSPD_OPTIONS") !== null
                        FactBitmask { fact: page.fact("ARSPD_OPTIONS") }
                    }
                }
            }
        }
    }
}
