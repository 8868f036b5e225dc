import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Vibration levels of the vehicle's three axes as bars, with the accelerometer clip counts.
AnalyzePage {
    id: vibrationPage

    objectName: "vibrationPage"
    pageComponent: pageComponent
    pageDescription: qsTr("Analyze vibration associated with your vehicle.")
    allowPopout: true

    readonly property var _manager: Aerivon.multiVehicleManager
    readonly property var _vehicle: _manager ? (_manager.activeVehicle ? _manager.activeVehicle : _manager.offlineEditingVehicle) : null
    readonly property var _vibration: _vehicle ? _vehicle.vibration : null

    readonly property real _barMaximum: 90
    readonly property real _badValue: 60
    readonly property real _mediumValue: 30

    MOXPalette { id: vibrationPalette }

    function _factValue(name) {
        return _vibration && _vibration[name] ? Number(_vibration[name].rawValue) : NaN
    }

    Component {
        id: pageComponent

        Item {
            id: body
            objectName: "vibration_body"
            width: Math.max(contentRow.implicitWidth, vibrationPage.availableWidth)
            height: contentRow.implicitHeight

            RowLayout {
                id: contentRow
                spacing: ScreenTools.defaultFontPixelWidth * 4

                RowLayout {
                    spacing: ScreenTools.defaultFontPixelWidth * 2
                    Layout.alignment: Qt.AlignTop

                    MOXLayoutRepeater {
                        model: [
                            { fact: "xAxis", label: qsTr("X (%1)") },
                            { fact: "yAxis", label: qsTr("Y (%1)") },
                            { fact: "zAxis", label: qsTr("Z (%1)") }
                        ]

                        ColumnLayout {
                            id: barColumn
                            required property var modelData
                            readonly property real value: vibrationPage._factValue(modelData.fact)

                            Rectangle {
                                id: bar
                                objectName: "vibration_bar_" + barColumn.modelData.fact
                                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 7
                                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 10
                                Layout.alignment: Qt.AlignHCenter
                                color: "transparent"
                                border.color: vibrationPalette.textPrimary
                                border.width: 1

                                Rectangle {
                                    objectName: "vibration_fill"
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    height: isNaN(barColumn.value) ? 0
                                          : parent.height * Math.max(0, Math.min(vibrationPage._barMaximum, barColumn.value)) / vibrationPage._barMaximum
                                    color: vibrationPalette.textPrimary
                                }

                                Repeater {
                                    model: [vibrationPage._badValue, vibrationPage._mediumValue]

                                    Rectangle {
                                        required property real modelData
                                        width: bar.width
                                        height: 1
                                        y: bar.height * (1 - modelData / vibrationPage._barMaximum)
                                        color: "red"
                                    }
                                }
                            }

                            MOXLabel {
                                Layout.alignment: Qt.AlignHCenter
                                text: barColumn.modelData.label.arg(isNaN(barColumn.value) ? "-" : Math.round(barColumn.value))
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop

                    MOXLabel { text: qsTr("Clip count") }
                    MOXLabel { text: qsTr("Accel 1: %1").arg(vibrationPage._vibration ? vibrationPage._vibration.clipCount1.valueString : "") }
                    MOXLabel { text: qsTr("Accel 2: %1").arg(vibrationPage._vibration ? vibrationPage._vibration.clipCount2.valueString : "") }
                    MOXLabel { text: qsTr("Accel 3: %1").arg(vibrationPage._vibration ? vibrationPage._vibration.clipCount3.valueString : "") }
                }
            }

            // No vibration data received yet.
            Rectangle {
                objectName: "vibration_notAvailable"
                anchors.fill: parent
                color: vibrationPalette.window
                opacity: 0.75
                visible: isNaN(vibrationPage._factValue("xAxis"))

                MOXLabel {
                    anchors.centerIn: parent
                    text: qsTr("Not Available")
                    font.pointSize: ScreenTools.largeFontPointSize
                }
            }
        }
    }
}
