import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon
import Aerivon.Controls

// Where the GNSS antennas sit on the active aircraft: the installation offsets of receivers 1 and
// 2 and each receiver's dual-antenna baseline. A value is written to the aircraft when its field
// is left or Enter is pressed.
Item {
    id: page
    objectName: "drovi_gnssSetupView"

    readonly property real _margin: ScreenTools.defaultFontPixelHeight

    DroviGnssSetupController {
        id: controller
        objectName: "drovi_gnssSetupController"
    }

    // One axis: its letter, the value field, the units and the parameter's name.
    component OffsetRow: RowLayout {
        id: offsetRow
        required property var entry
        property bool groupAllowsEdits: true
        readonly property var _fact: entry.fact

        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth

        MOXLabel { text: offsetRow.entry.axis }
        MOXTextField {
            id: field
            objectName: "drovi_offset_" + offsetRow.entry.name
            Layout.fillWidth: true
            numericValuesOnly: true
            enabled: offsetRow.groupAllowsEdits && controller.editable && !!offsetRow._fact && !offsetRow._fact.readOnly
            placeholderText: qsTr("Parameter unavailable")
            text: offsetRow._fact ? offsetRow._fact.valueString : ""

            function _commit() {
                if (offsetRow._fact && text !== offsetRow._fact.valueString) {
                    controller.setOffset(offsetRow.entry.name, text, offsetRow.entry.generation)
                }
                // Back to the parameter's value: a refused value leaves the field.
                text = Qt.binding(function() { return offsetRow._fact ? offsetRow._fact.valueString : "" })
            }
            onEditingFinished: _commit()
        }
        MOXLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 6
            text: offsetRow._fact ? offsetRow._fact.units : ""
        }
        MOXLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 16
            text: offsetRow.entry.name
        }
    }

    MOXFlickable {
        anchors.fill: parent
        clip: true
        contentHeight: form.height + 2 * page._margin
        contentWidth: width

        ColumnLayout {
            id: form
            x: page._margin
            y: page._margin
            width: Math.max(0, Math.min(page.width - 2 * x, ScreenTools.defaultFontPixelWidth * 90))
            spacing: page._margin

            MOXLabel {
                objectName: "drovi_gnssSetupAircraft"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.bold: true
                text: controller.vehicle ? qsTr("Aircraft %1 — GNSS installation offsets").arg(controller.vehicle.id)
                                         : qsTr("Connect an aircraft to configure GNSS installation offsets.")
            }
            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Measure from the flight controller IMU, or from the centre of gravity when IMU offsets are configured. X is forward, Y is right, Z is down. Entering a value writes that parameter to the selected aircraft.")
            }
            MOXLabel {
                objectName: "drovi_gnssSetupStatus"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: controller.status
            }

            MOXLayoutRepeater {
                model: controller.sensors
                delegate: MOXGroupBox {
                    id: sensorBox
                    required property var modelData
                    Layout.fillWidth: true
                    heading: qsTr("GPS %1").arg(modelData.sensor)

                    Repeater {
                        model: sensorBox.modelData.axes
                        delegate: OffsetRow {
                            required property var modelData
                            entry: modelData
                        }
                    }
                }
            }

            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("This page shows flight-controller parameters. DroneCAN RTK internal antenna parameters are configured on the RTK device node.")
            }
            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Dual antenna baseline points from the slave antenna to the master antenna. X is forward, Y is right, Z is down. Mode 0 uses the GPS installation offsets. Mode 1 uses the custom baseline below.")
            }

            MOXLayoutRepeater {
                model: controller.baselines
                delegate: MOXGroupBox {
                    id: baselineBox
                    required property var modelData
                    readonly property var _mode: modelData.mode
                    readonly property var _modeValue: _mode ? Number(_mode.rawValue) : undefined
                    Layout.fillWidth: true
                    heading: qsTr("GPS %1 — dual antenna baseline").arg(modelData.sensor)

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: ScreenTools.defaultFontPixelWidth

                        MOXComboBox {
                            objectName: "drovi_baselineMode_" + baselineBox.modelData.sensor
                            Layout.fillWidth: true
                            model: [qsTr("Use GPS installation offsets (0)"), qsTr("Custom antenna baseline (1)")]
                            function _modeIndex() {
                                return baselineBox._modeValue === 0 ? 0 : (baselineBox._modeValue === 1 ? 1 : -1)
                            }
                            currentIndex: _modeIndex()
                            alternateText: !baselineBox._mode ? qsTr("Parameter unavailable")
                                         : (currentIndex >= 0 ? "" : qsTr("Unknown mode (%1)").arg(baselineBox._mode.rawValue))
                            enabled: controller.editable && !!baselineBox._mode && !baselineBox._mode.readOnly
                            onActivated: (index) => {
                                controller.setBaselineMode(baselineBox.modelData.sensor, index, baselineBox.modelData.generation)
                                // The box shows the parameter's value, also after a refused choice.
                                currentIndex = Qt.binding(_modeIndex)
                            }
                        }
                        MOXLabel {
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 16
                            text: baselineBox._mode ? baselineBox._mode.name : ""
                        }
                    }

                    Repeater {
                        model: baselineBox.modelData.axes
                        delegate: OffsetRow {
                            required property var modelData
                            entry: modelData
                            groupAllowsEdits: baselineBox._modeValue === 1
                        }
                    }
                }
            }

            MOXLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Changing the baseline mode can require a flight controller restart. Follow the restart notice after parameter writes complete.")
            }
            MOXButton {
                objectName: "drovi_gnssSetupReload"
                text: qsTr("Reload fields")
                enabled: controller.ready && !controller.pendingWrites
                onClicked: controller.refresh()
            }
            MOXLabel {
                objectName: "drovi_gnssSetupError"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                visible: controller.message !== ""
                text: controller.message
                color: Aerivon.globalPalette.warningText
            }
        }
    }
}
