import QtQuick
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

import "PX4ConfigRows.js" as ConfigRows
import "PX4FailsafeRows.js" as FailsafeRows

// The PX4 failsafes page: one row per failsafe the vehicle offers, its triggers and its action
// marked with a severity colour, the active ones marked, and a filter to the active ones.
SetupPage {
    id: setupPage
    pageComponent: pageComponent

    Component {
        id: pageComponent

        Item {
            id: page
            width: Math.max(setupPage.availableWidth, panel.implicitWidth)
            height: panel.implicitHeight

            FactPanelController { id: controller; suppressRebootMessage: true }
            MOXPalette { id: pagePalette }

            property bool activeOnly: false
            readonly property var initialValues: Object.create(null)
            readonly property var _vehicle: controller.vehicle
            readonly property var _classes: _vehicle ? { multiRotor: _vehicle.multiRotor, fixedWing: _vehicle.fixedWing, vtol: _vehicle.vtol }
                                                     : { multiRotor: false, fixedWing: false, vtol: false }
            readonly property var rows: ConfigRows.visibleRows(FailsafeRows.failsafeRows(), _classes, function(name) { return controller.parameterExists(-1, name) })
            readonly property var groups: ConfigRows.groupRows(rows)
            readonly property int shownCount: {
                let count = 0
                for (let i = 0; i < rows.length; i++) {
                    if (rowShown(rows[i])) {
                        count++
                    }
                }
                return count
            }

            function factFor(name) { return controller.getParameterFact(-1, name, false) }
            function rawValueOf(name) {
                const fact = factFor(name)
                return fact ? fact.rawValue : undefined
            }
            function rowActive(row) { return ConfigRows.isRowActive(row, rawValueOf) }
            function rowShown(row) { return !activeOnly || rowActive(row) }
            // Delegates hold copies of the rows: the group is found by the row's id.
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
            function severityColor(key) {
                switch (key) {
                case "warning": return pagePalette.colorYellow
                case "fallback": return pagePalette.colorYellowGreen
                case "hold": return pagePalette.colorBlue
                case "return": return pagePalette.accent
                case "land": return pagePalette.colorOrange
                case "terminate": return pagePalette.colorRed
                default: return pagePalette.textSecondary
                }
            }

            ConfigRowsPanel {
                id: panel
                width: page.width

                ConfigRowsFilterBar {
                    objectName: "failsafes_filter"
                    filterLabels: [qsTr("All Failsafes"), qsTr("Active")]
                    filterIndex: page.activeOnly ? 1 : 0
                    summary: page.activeOnly ? qsTr("Showing %1 of %2 failsafes.").arg(page.shownCount).arg(page.rows.length)
                                             : qsTr("Showing all %1 failsafes.").arg(page.rows.length)
                    onFilterActivated: (index) => page.activeOnly = index === 1
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: ScreenTools.defaultFontPixelWidth * 2
                    Repeater {
                        model: [["warning", qsTr("Warning")], ["hold", qsTr("Hold")], ["fallback", qsTr("Mode fallback")],
                                ["return", qsTr("Return")], ["land", qsTr("Land")], ["terminate", qsTr("Terminate / Disarm")]]
                        Row {
                            required property var modelData
                            spacing: ScreenTools.defaultFontPixelWidth / 2
                            Rectangle {
                                readonly property string severity: parent.modelData[0]
                                anchors.verticalCenter: parent.verticalCenter
                                implicitWidth: ScreenTools.defaultFontPixelHeight / 2
                                implicitHeight: implicitWidth
                                radius: ScreenTools.defaultBorderRadius / 2
                                color: page.severityColor(severity)
                            }
                            MOXLabel {
                                text: parent.modelData[1]
                                font.pointSize: ScreenTools.smallFontPointSize
                                color: pagePalette.textSecondary
                            }
                        }
                    }
                }
                ConfigNote { text: qsTr("Return actions use the settings on the Return & Land page.") }

                ConfigRowGroups {
                    Layout.fillWidth: true
                    objectNamePrefix: "failsafes"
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
                        id: failsafeRow
                        required property var modelData
                        required property int index
                        objectName: "failsafes_row_" + modelData.id
                        visible: page.rowShown(modelData)
                        title: modelData.title
                        params: modelData.params
                        active: page.rowActive(modelData)
                        showSeparator: ConfigRows.hasShownRowAbove(page.groupRowsOf(modelData), modelData, page.rowShown)

                        MOXChip {
                            visible: failsafeRow.modelData.warnOnly
                            text: qsTr("Warning only")
                        }
                        ConfigNote { text: failsafeRow.modelData.description !== undefined ? failsafeRow.modelData.description : "" }

                        cellsData: Repeater {
                            model: failsafeRow.modelData.cells
                            ConfigParamCell {
                                id: cellItem
                                required property var modelData
                                cell: modelData
                                factFor: page.factFor
                                initialValues: page.initialValues
                                objectNamePrefix: "failsafes"
                                enumLeading: modelData.severity !== undefined && modelData.param !== undefined ? severityLeading : null
                                Component {
                                    id: severityLeading
                                    Rectangle {
                                        objectName: "failsafes_severity_" + cellItem.modelData.param
                                        readonly property string severity: FailsafeRows.actionSeverity(cellItem.modelData, cellItem.fact ? cellItem.fact.rawValue : undefined)
                                        implicitWidth: ScreenTools.defaultFontPixelHeight / 2
                                        implicitHeight: implicitWidth
                                        radius: ScreenTools.defaultBorderRadius / 2
                                        color: page.severityColor(severity)
                                    }
                                }
                                extraData: [
                                    Row {
                                        visible: cellItem.modelData.fixed !== undefined
                                        spacing: ScreenTools.defaultFontPixelWidth / 2
                                        Rectangle {
                                            readonly property string severity: FailsafeRows.actionSeverity(cellItem.modelData, undefined)
                                            anchors.verticalCenter: parent.verticalCenter
                                            visible: cellItem.modelData.severity !== undefined
                                            implicitWidth: ScreenTools.defaultFontPixelHeight / 2
                                            implicitHeight: implicitWidth
                                            radius: ScreenTools.defaultBorderRadius / 2
                                            color: page.severityColor(severity)
                                        }
                                        MOXLabel { text: cellItem.modelData.fixed !== undefined ? cellItem.modelData.fixed : "" }
                                    }
                                ]
                            }
                        }
                    }
                }
            }
        }
    }
}
