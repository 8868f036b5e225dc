import QtQuick
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

import "PX4ConfigRows.js" as ConfigRows
import "PX4BatteryRows.js" as BatteryRows

// The PX4 battery page: each battery with the settings its source uses and its live telemetry,
// the shared charge levels, DroneCAN battery data and the I2C power monitors. Parameters PX4 left
// out of its initial download are asked for by name; rows are rebuilt as they arrive.
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        Item {
            id: page
            width: Math.max(setupPage.availableWidth, panel.implicitWidth)
            height: panel.implicitHeight

            PX4BatteryController { id: controller; suppressRebootMessage: true }
            MOXPalette { id: pagePalette }

            property bool inUseOnly: false
            property bool filterChosen: false
            readonly property var initialValues: Object.create(null)
            readonly property var _vehicle: controller.vehicle
            readonly property var table: BatteryRows.batteryRows()
            // Rebuilt when a parameter arrives; a read the vehicle cannot answer changes nothing.
            readonly property var rows: {
                void controller.addedParamCount
                return BatteryRows.visibleRows(table, function(name) { return controller.parameterReady(name) })
            }
            readonly property var groups: ConfigRows.groupRows(rows)
            readonly property bool overwriteInEstimator: BatteryRows.overwriteInEstimator(_vehicle ? _vehicle.firmwareMajorVersion : -1,
                                                                                          _vehicle ? _vehicle.firmwareMinorVersion : -1)
            readonly property var filterableRows: rows.filter(function(row) { return !row.shared })
            readonly property int activeCount: filterableRows.filter(function(row) { return rowActive(row) }).length
            readonly property bool loading: controller.pendingParams.length > 0
            readonly property var batteryRowsShown: rows.filter(function(row) { return row.instance !== undefined })
            readonly property var otherBatteries: {
                const batteries = _vehicle && _vehicle.batteries ? _vehicle.batteries : null
                if (!batteries) {
                    return []
                }
                void batteries.count
                const reported = []
                const groupsById = {}
                for (let i = 0; i < batteries.count; i++) {
                    const battery = batteries.get(i)
                    if (battery && battery.id) {
                        const id = Number(battery.id.rawValue)
                        reported.push(id)
                        groupsById[id] = battery
                    }
                }
                const claims = batteryRowsShown.map(function(row) { return { instance: row.instance, inputs: inputsOf(row) } })
                return BatteryRows.unclaimedTelemetryIds(reported, claims).map(function(id) { return groupsById[id] })
            }

            function factFor(name) { return controller.getParameterFact(-1, name, false) }
            function rawValueOf(name) {
                const fact = factFor(name)
                return fact ? fact.rawValue : undefined
            }
            function numberOf(name) {
                const value = rawValueOf(name)
                return value === undefined ? undefined : Number(value)
            }
            function rowActive(row) { return ConfigRows.isRowActive(row, rawValueOf) }
            function rowShown(row) { return !inUseOnly || row.shared === true || rowActive(row) }
            function inputsOf(row) {
                if (row.instance === undefined) {
                    return []
                }
                return BatteryRows.batteryInputs(numberOf(row.sourceParam), numberOf("UAVCAN_SUB_BAT"), numberOf("UAVCAN_ENABLE"), overwriteInEstimator)
            }
            function telemetryOf(row) {
                const id = BatteryRows.telemetryId(row.instance, inputsOf(row))
                const batteries = _vehicle && _vehicle.batteries ? _vehicle.batteries : null
                if (id < 0 || !batteries) {
                    return null
                }
                void batteries.count
                for (let i = 0; i < batteries.count; i++) {
                    const battery = batteries.get(i)
                    if (battery && battery.id && Number(battery.id.rawValue) === id) {
                        return battery
                    }
                }
                return null
            }
            function factText(fact) { return fact ? fact.valueString + " " + fact.units : "" }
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
            // Opens on the rows in use once everything asked for has come in, unless the user chose.
            function chooseFilter() {
                if (filterChosen || loading) {
                    return
                }
                filterChosen = true
                inUseOnly = activeCount > 0
            }

            Component.onCompleted: {
                controller.requestParameters(BatteryRows.allParams(table))
                chooseFilter()
            }
            Connections {
                target: controller
                function onPendingParamsChanged() { page.chooseFilter() }
            }

            Component { id: voltageDividerDialog; CalcVoltageDividerDialog { } }
            Component { id: ampsPerVoltDialog; CalcAmpsPerVoltDialog { } }

            ConfigRowsPanel {
                id: panel
                width: page.width

                ConfigRowsFilterBar {
                    objectName: "battery_filter"
                    filterLabels: [qsTr("All"), qsTr("In Use")]
                    filterIndex: page.inUseOnly ? 1 : 0
                    summary: {
                        const total = page.filterableRows.length
                        if (page.inUseOnly) {
                            return total === 1 ? qsTr("Showing %1 of 1 battery or power monitor.").arg(page.activeCount)
                                               : qsTr("Showing %1 of %2 batteries and power monitors.").arg(page.activeCount).arg(total)
                        }
                        return total === 1 ? qsTr("Showing the only battery or power monitor.") : qsTr("Showing all %1 batteries and power monitors.").arg(total)
                    }
                    onFilterActivated: (index) => { page.filterChosen = true; page.inUseOnly = index === 1 }

                    MOXLabel {
                        objectName: "battery_loading"
                        visible: page.loading
                        color: pagePalette.textSecondary
                        text: qsTr("Loading settings from the vehicle...")
                    }
                }

                ConfigRowGroups {
                    Layout.fillWidth: true
                    groups: page.groups
                    groupShown: function(group) {
                        for (let i = 0; i < group.rows.length; i++) {
                            if (page.rowShown(group.rows[i])) {
                                return true
                            }
                        }
                        return false
                    }
                    rowDelegate: ConfigRow {
                        id: batteryRow
                        required property var modelData
                        required property int index
                        readonly property bool isBattery: modelData.instance !== undefined
                        readonly property var inputs: page.inputsOf(modelData)
                        readonly property var telemetry: isBattery ? page.telemetryOf(modelData) : null
                        objectName: "battery_row_" + modelData.id
                        visible: page.rowShown(modelData)
                        title: modelData.title
                        params: isBattery ? BatteryRows.usedParams(modelData, inputs) : modelData.params
                        active: page.rowActive(modelData)
                        showSeparator: ConfigRows.hasShownRowAbove(page.groupRowsOf(modelData), modelData, page.rowShown)

                        MOXLabel {
                            objectName: "battery_telemetry_" + batteryRow.modelData.id
                            Layout.fillWidth: true
                            visible: batteryRow.telemetry !== null
                            font.family: ScreenTools.fixedFontFamily
                            wrapMode: Text.WordWrap
                            text: batteryRow.telemetry ? [page.factText(batteryRow.telemetry.voltage), page.factText(batteryRow.telemetry.percentRemaining),
                                                          page.factText(batteryRow.telemetry.current)].join("   ") : ""
                        }
                        ConfigNote {
                            text: batteryRow.isBattery ? BatteryRows.sourceDescription(batteryRow.inputs)
                                                       : (batteryRow.modelData.description !== undefined ? batteryRow.modelData.description : "")
                        }
                        MOXLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            visible: text !== ""
                            color: pagePalette.warningText
                            text: batteryRow.isBattery ? BatteryRows.sourceWarning(batteryRow.modelData.instance, page.numberOf(batteryRow.modelData.sourceParam)) : ""
                        }

                        cellsData: Repeater {
                            model: batteryRow.modelData.cells.filter(function(cell) { return BatteryRows.cellUsed(cell, batteryRow.inputs) })
                            ConfigParamCell {
                                id: cellItem
                                required property var modelData
                                cell: modelData
                                factFor: page.factFor
                                initialValues: page.initialValues
                                objectNamePrefix: "battery"
                                numberTrailing: modelData.calc !== undefined ? calcButton : null
                                Component {
                                    id: calcButton
                                    MOXButton {
                                        objectName: "battery_calc_" + cellItem.modelData.param
                                        text: qsTr("Calculate")
                                        enabled: batteryRow.telemetry !== null && cellItem.fact !== null && Number(cellItem.fact.rawValue) > 0
                                        onClicked: (cellItem.modelData.calc === "voltageDivider" ? voltageDividerDialog : ampsPerVoltDialog)
                                                   .createObject(setupPage, { batteryIndex: batteryRow.modelData.instance }).open()
                                    }
                                }
                            }
                        }
                    }
                }

                ConfigGroupHeader {
                    Layout.fillWidth: true
                    visible: page.otherBatteries.length > 0
                    text: qsTr("Other Reported Batteries")
                }
                ConfigNote {
                    visible: page.otherBatteries.length > 0
                    text: qsTr("Reported batteries the page cannot match to a battery above. A battery set to External can report under any ID, so it appears here.")
                }
                Repeater {
                    model: page.otherBatteries
                    ConfigRow {
                        id: otherRow
                        required property var modelData
                        required property int index
                        objectName: "battery_other_" + Number(modelData.id.rawValue)
                        title: qsTr("ID %1").arg(Number(modelData.id.rawValue))
                        active: !isNaN(Number(modelData.voltage.rawValue))
                        showSeparator: index > 0
                        cellsData: [
                            MOXCaptionCell { caption: qsTr("Voltage"); MOXLabel { text: page.factText(otherRow.modelData.voltage) } },
                            MOXCaptionCell { caption: qsTr("Charge"); MOXLabel { text: page.factText(otherRow.modelData.percentRemaining) } },
                            MOXCaptionCell { caption: qsTr("Current"); MOXLabel { text: page.factText(otherRow.modelData.current) } }
                        ]
                    }
                }
            }
        }
    }
}
