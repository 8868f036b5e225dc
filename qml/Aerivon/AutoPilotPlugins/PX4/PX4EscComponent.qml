import QtQuick
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

import "PX4ConfigRows.js" as ConfigRows
import "PX4EscRows.js" as EscRows

// The PX4 ESC page: the PWM throttle-range calibration (while some output group uses PWM, or the
// protocols are unknown), the DShot output and telemetry settings (while some group uses DShot)
// and the CAN interfaces of DroneCAN ESC messages.
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        Item {
            id: page
            width: Math.max(setupPage.availableWidth, panel.implicitWidth)
            height: panel.implicitHeight

            PX4EscController { id: controller; suppressRebootMessage: true }
            MOXPalette { id: pagePalette }

            readonly property var initialValues: Object.create(null)
            readonly property int motorCount: {
                const count = rawValueOf("CA_ROTOR_COUNT")
                return count !== undefined && Number(count) > 0 ? Number(count) : 12
            }
            readonly property var kinds: EscRows.outputKinds(EscRows.timerParams().filter(function(name) { return rawValueOf(name) !== undefined })
                                                                                  .map(function(name) { return Number(rawValueOf(name)) }))
            readonly property var rows: ConfigRows.visibleRows(EscRows.escRows(motorCount), {}, function(name) { return controller.parameterExists(-1, name) })
            readonly property var groups: ConfigRows.groupRows(rows)

            function factFor(name) { return controller.getParameterFact(-1, name, false) }
            function rawValueOf(name) {
                const fact = factFor(name)
                return fact ? fact.rawValue : undefined
            }
            function groupRowsOf(row) {
                for (let i = 0; i < groups.length; i++) {
                    for (let j = 0; j < groups[i].rows.length; j++) {
                        if (groups[i].rows[j].id === row.id) {
                            return groups[i].rows
                        }
                    }
                }
                return []
            }

            Component { id: calibrationDialog; ESCCalibrationDialog { } }

            ConfigRowsPanel {
                id: panel
                width: page.width

                ConfigGroupHeader {
                    Layout.fillWidth: true
                    visible: EscRows.calibrationShown(page.kinds)
                    text: qsTr("Calibration")
                }
                ConfigRow {
                    objectName: "esc_row_calibration"
                    visible: EscRows.calibrationShown(page.kinds)
                    title: qsTr("PWM calibration")
                    active: true

                    ConfigNote { text: qsTr("Teaches ESCs which take a PWM signal the full throttle range. DShot and DroneCAN ESCs do not need it.") }
                    MOXLabel {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font.pointSize: ScreenTools.smallFontPointSize
                        color: pagePalette.warningText
                        text: qsTr("Remove the propellers first. Use a USB connection, with the battery disconnected until calibration asks for it.")
                    }

                    cellsData: MOXCaptionCell {
                        caption: qsTr("ESCs")
                        MOXButton {
                            objectName: "esc_calibrateButton"
                            text: qsTr("Calibrate")
                            onClicked: calibrationDialog.createObject(setupPage, { controller: controller }).open()
                        }
                    }
                }

                ConfigRowGroups {
                    Layout.fillWidth: true
                    objectNamePrefix: "esc"
                    groups: page.groups
                    groupShown: function(group) {
                        return group.rows.some(function(row) { return EscRows.rowShown(row, page.kinds) })
                    }
                    rowDelegate: ConfigRow {
                        id: escRow
                        required property var modelData
                        required property int index
                        objectName: "esc_row_" + modelData.id
                        visible: EscRows.rowShown(modelData, page.kinds)
                        title: modelData.title
                        params: modelData.params
                        active: true
                        showSeparator: ConfigRows.hasShownRowAbove(page.groupRowsOf(modelData), modelData, function(row) { return EscRows.rowShown(row, page.kinds) })

                        ConfigNote { text: escRow.modelData.description !== undefined ? escRow.modelData.description : "" }

                        cellsData: Repeater {
                            model: escRow.modelData.cells
                            ConfigParamCell {
                                required property var modelData
                                visible: EscRows.cellShown(modelData, page.rawValueOf)
                                cell: modelData
                                factFor: page.factFor
                                initialValues: page.initialValues
                                objectNamePrefix: "esc"
                            }
                        }
                    }
                }
            }
        }
    }
}
