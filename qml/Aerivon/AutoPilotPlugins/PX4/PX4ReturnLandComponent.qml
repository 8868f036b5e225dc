import QtQuick
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

import "PX4ConfigRows.js" as ConfigRows
import "PX4ReturnLandRows.js" as ReturnLandRows

// The PX4 return and land page: where and how high a return flies, what happens on arrival, the
// descent and touchdown. A cell whose parameter the firmware sets itself is read-only.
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

            readonly property var initialValues: Object.create(null)
            readonly property var _vehicle: controller.vehicle
            readonly property var _classes: _vehicle ? { multiRotor: _vehicle.multiRotor, fixedWing: _vehicle.fixedWing, vtol: _vehicle.vtol }
                                                     : { multiRotor: false, fixedWing: false, vtol: false }
            readonly property var rows: ConfigRows.visibleRows(ReturnLandRows.returnLandRows(), _classes, function(name) { return controller.parameterExists(-1, name) })
            readonly property var groups: ConfigRows.groupRows(rows)

            function factFor(name) { return controller.getParameterFact(-1, name, false) }
            function rawValueOf(name) {
                const fact = factFor(name)
                return fact ? fact.rawValue : undefined
            }

            ConfigRowsPanel {
                id: panel
                width: page.width

                ConfigRowGroups {
                    Layout.fillWidth: true
                    objectNamePrefix: "returnLand"
                    groups: page.groups
                    rowDelegate: ConfigRow {
                        id: configRow
                        required property var modelData
                        required property int index
                        objectName: "returnLand_row_" + modelData.id
                        title: modelData.title
                        params: modelData.params
                        active: true
                        showSeparator: index > 0

                        ConfigNote { text: configRow.modelData.description !== undefined ? configRow.modelData.description : "" }

                        cellsData: Repeater {
                            model: configRow.modelData.cells
                            ConfigParamCell {
                                required property var modelData
                                cell: modelData
                                factFor: page.factFor
                                initialValues: page.initialValues
                                objectNamePrefix: "returnLand"
                                enabled: !ReturnLandRows.cellOverridden(modelData, page.rawValueOf)
                            }
                        }
                    }
                }

            }
        }
    }
}
