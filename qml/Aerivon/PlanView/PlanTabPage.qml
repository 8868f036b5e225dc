import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The Plan tab: the plan file, the firmware and vehicle the plan is made for, the planned home
// position (set by a map click while this tab shows), the plan templates while the plan is
// empty, the mission defaults, and the tools that move the whole mission.
MOXFlickable {
    id: root

    required property var planMasterController
    /// Returns the map's centre, where templates build their plan.
    required property var mapCenter

    /// The blank template was chosen: the operator goes on to the Mission tab.
    signal blankTemplateChosen()

    readonly property var _missionController: planMasterController.missionController
    readonly property var _settingsItem: _missionController.visualItems.count > 0 ? _missionController.visualItems.get(0) : null
    readonly property bool _homeSet: _missionController.homePositionSet
    readonly property var _vehicle: planMasterController.controllerVehicle
    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property bool _waypointsOnly: Aerivon.corePlugin && Aerivon.corePlugin.options ? Aerivon.corePlugin.options.missionWaypointsOnly : false
    readonly property bool _offlineEditable: _missionController.visualItems.count <= 1 && !Aerivon.multiVehicleManager.activeVehicle

    function homeText() {
        if (!_homeSet) {
            return qsTr("Not set. Click in the map to set it.")
        }
        if (_settingsItem && _settingsItem.terrainQueryFailed) {
            return qsTr("Set, altitude (AMSL)")
        }
        var home = _missionController.plannedHomePosition
        if (home && home.isValid && !isNaN(home.altitude)) {
            return qsTr("Set, %1 %2 AMSL").arg(Aerivon.unitsConversion.metersToAppSettingsVerticalDistanceUnits(home.altitude).toFixed(1))
                                          .arg(Aerivon.unitsConversion.appSettingsVerticalDistanceUnitsString)
        }
        return qsTr("Set")
    }

    contentHeight: column.implicitHeight
    clip: true

    MOXPopupDialogFactory {
        id: transformDialogFactory
        dialogComponent: Component {
            MOXPopupDialog {
                title: qsTr("Transform Mission")
                buttons: Dialog.Close
                TransformEditor {
                    width: ScreenTools.defaultFontPixelWidth * 50
                    missionController: root._missionController
                    mapCenter: root.mapCenter()
                }
            }
        }
    }

    ColumnLayout {
        id: column
        width: root.width - ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelHeight / 2

        SectionHeader { Layout.fillWidth: true; text: qsTr("Plan") }
        // While the vehicle's plan is read as it connects: home and the templates wait for it.
        MOXLabel {
            objectName: "planTabPage_transfer"
            Layout.fillWidth: true
            visible: root.planMasterController.awaitingVehiclePlan
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.textSecondary
            text: qsTr("Reading the plan of the vehicle. Home and the templates follow once it is in.")
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth
            MOXLabel { text: qsTr("File") }
            MOXLabel {
                objectName: "planTabPage_file"
                Layout.fillWidth: true
                elide: Text.ElideMiddle
                text: root.planMasterController.currentPlanFileName !== "" ? root.planMasterController.currentPlanFileName : qsTr("<Untitled>")
            }
            MOXLabel { visible: !root._waypointsOnly; text: qsTr("Firmware") }
            Item {
                visible: !root._waypointsOnly
                Layout.fillWidth: true
                implicitHeight: Math.max(firmwareCombo.implicitHeight, firmwareLabel.implicitHeight)
                FactComboBox {
                    id: firmwareCombo
                    objectName: "planTabPage_firmware"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    visible: root._offlineEditable
                    fact: root._app.offlineEditingFirmwareClass
                    indexModel: false
                }
                MOXLabel {
                    id: firmwareLabel
                    // The vehicle's own type can be a long description: it wraps in the panel.
                    anchors.left: parent.left
                    anchors.right: parent.right
                    wrapMode: Text.WordWrap
                    visible: !root._offlineEditable
                    text: root._vehicle ? root._vehicle.firmwareTypeString : ""
                }
            }
            MOXLabel { visible: !root._waypointsOnly; text: qsTr("Vehicle") }
            Item {
                visible: !root._waypointsOnly
                Layout.fillWidth: true
                implicitHeight: Math.max(vehicleCombo.implicitHeight, vehicleLabel.implicitHeight)
                FactComboBox {
                    id: vehicleCombo
                    objectName: "planTabPage_vehicle"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    visible: root._offlineEditable
                    fact: root._app.offlineEditingVehicleClass
                    indexModel: false
                }
                MOXLabel {
                    id: vehicleLabel
                    // The vehicle's own type can be a long description: it wraps in the panel.
                    anchors.left: parent.left
                    anchors.right: parent.right
                    wrapMode: Text.WordWrap
                    visible: !root._offlineEditable
                    text: root._vehicle ? root._vehicle.vehicleTypeString : ""
                }
            }
            MOXLabel { text: qsTr("Home") }
            RowLayout {
                Layout.fillWidth: true
                Rectangle {
                    objectName: "planTabPage_homeDot"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 0.6
                    Layout.preferredHeight: width
                    radius: width / 2
                    color: root._homeSet ? "#2e7d32" : Aerivon.globalPalette.borderSubtle
                }
                MOXLabel {
                    objectName: "planTabPage_home"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: root.homeText()
                }
            }
            Item { visible: homeAltitude.visible; implicitWidth: 1 }
            FactTextField {
                id: homeAltitude
                objectName: "planTabPage_homeAltitude"
                Layout.fillWidth: true
                visible: root._homeSet && root._settingsItem !== null && root._settingsItem.terrainQueryFailed === true
                fact: root._settingsItem ? root._settingsItem.plannedHomePositionAltitude : null
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root.planMasterController.showCreateFromTemplate
            SectionHeader { Layout.fillWidth: true; text: qsTr("Start from a template") }
            MOXLabel {
                text: qsTr("optional")
                font.pointSize: ScreenTools.smallFontPointSize
                color: Aerivon.globalPalette.textSecondary
            }
        }
        Flow {
            objectName: "planTabPage_templates"
            Layout.fillWidth: true
            visible: root.planMasterController.showCreateFromTemplate
            enabled: root._homeSet
            opacity: enabled ? 1 : 0.5
            spacing: ScreenTools.defaultFontPixelWidth
            Repeater {
                model: root.planMasterController.planCreators
                MOXButton {
                    required property var object
                    objectName: "planTabPage_template_" + object.name
                    text: object.name
                    onClicked: {
                        if (object.blankPlan) {
                            root.planMasterController.userSelectedManualCreation = true
                            root.blankTemplateChosen()
                        } else {
                            object.createPlan(root.mapCenter())
                        }
                    }
                }
            }
        }

        SectionHeader { Layout.fillWidth: true; text: qsTr("Defaults") }
        MissionDefaultsEditor {
            objectName: "planTabPage_defaults"
            Layout.fillWidth: true
            missionController: root._missionController
            vehicle: root.planMasterController.controllerVehicle
        }

        SectionHeader { Layout.fillWidth: true; text: qsTr("Tools") }
        MOXButton {
            objectName: "planTabPage_transform"
            text: qsTr("Transform mission...")
            onClicked: transformDialogFactory.open()
        }
    }
}
