import QtQuick
import QtQuick.Layouts
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls
import MOX

import "PX4ConfigRows.js" as ConfigRows
import "PX4CollisionRows.js" as CollisionRows

// The PX4 collision prevention page: the distance kept from obstacles, its tuning, and the fly view's obstacle overlay.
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
            readonly property var rows: ConfigRows.visibleRows(CollisionRows.collisionRows(), _classes, function(name) { return controller.parameterExists(-1, name) })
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
                    objectNamePrefix: "collision"
                    groups: page.groups
                    rowDelegate: ConfigRow {
                        id: configRow
                        required property var modelData
                        required property int index
                        objectName: "collision_row_" + modelData.id
                        title: modelData.title
                        params: modelData.params
                        active: ConfigRows.isRowActive(modelData, page.rawValueOf)
                        showSeparator: index > 0

                        ConfigNote { text: configRow.modelData.description !== undefined ? configRow.modelData.description : "" }

                        cellsData: Repeater {
                            model: configRow.modelData.cells
                            ConfigParamCell {
                                required property var modelData
                                cell: modelData
                                factFor: page.factFor
                                initialValues: page.initialValues
                                objectNamePrefix: "collision"
                            }
                        }
                    }
                }

                ConfigGroupHeader {
                    Layout.fillWidth: true
                    text: qsTr("Display")
                }
                ConfigRow {
                    id: overlayRow
                    objectName: "collision_row_overlay"
                    readonly property var _setting: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings.showObstacleDistanceOverlay : null
                    title: qsTr("Obstacle overlay")
                    active: _setting !== null && Number(_setting.rawValue) > 0

                    ConfigNote { text: qsTr("Draws the distances measured around the vehicle on the fly view.") }

                    cellsData: MOXCaptionCell {
                        caption: qsTr("Show obstacle distance overlay")
                        FactCheckBoxSlider {
                            objectName: "collision_setting_showObstacleDistanceOverlay"
                            fact: overlayRow._setting
                        }
                    }
                }
            }
        }
    }
}
