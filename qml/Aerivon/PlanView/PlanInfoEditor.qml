import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The plan's information in the plan tree: its file, the expected home position and, while
// the plan is empty, the plan templates (usable once home is set).
ColumnLayout {
    id: root

    required property var planMasterController
    /// The map's centre, where templates build their plan.
    property var mapCenter: Aerivon.flightMapPosition

    readonly property var _missionController: planMasterController.missionController
    readonly property var _settingsItem: _missionController.visualItems.count > 0 ? _missionController.visualItems.get(0) : null
    readonly property bool _homeSet: _missionController.homePositionSet
    readonly property bool _templates: planMasterController.showCreateFromTemplate

    spacing: ScreenTools.defaultFontPixelHeight / 2

    RowLayout {
        Layout.fillWidth: true
        MOXLabel { text: qsTr("Plan File") }
        MOXLabel {
            objectName: "planInfoEditor_file"
            Layout.fillWidth: true
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignRight
            text: root.planMasterController.currentPlanFileName !== "" ? root.planMasterController.currentPlanFileName : qsTr("<Untitled>")
        }
    }

    SectionHeader {
        id: homeHeader
        Layout.fillWidth: true
        text: qsTr("Expected Home Position")
        checkable: true
        checked: true
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: homeHeader.checked
        MOXLabel {
            objectName: "planInfoEditor_homeHint"
            Layout.fillWidth: true
            visible: root._templates
            wrapMode: Text.WordWrap
            text: root._homeSet ? qsTr("Drag to move home position. Click to set new position.") : qsTr("Click in map to set position")
        }
        LabelledFactTextField {
            objectName: "planInfoEditor_homeAltitude"
            Layout.fillWidth: true
            visible: root._homeSet && root._settingsItem !== null
            label: qsTr("Altitude (AMSL)")
            fact: root._settingsItem ? root._settingsItem.plannedHomePositionAltitude : null
            enabled: root._settingsItem !== null && root._settingsItem.terrainQueryFailed
        }
        MOXLabel {
            Layout.fillWidth: true
            visible: root._homeSet
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("Actual position/alt set by vehicle at flight time.")
        }
    }

    SectionHeader {
        id: templatesHeader
        Layout.fillWidth: true
        visible: root._templates
        text: qsTr("Plan Templates")
        checkable: true
        checked: true
    }
    Flow {
        objectName: "planInfoEditor_templates"
        Layout.fillWidth: true
        visible: root._templates && templatesHeader.checked
        enabled: root._homeSet
        opacity: enabled ? 1 : 0.5
        spacing: ScreenTools.defaultFontPixelWidth
        Repeater {
            model: root.planMasterController.planCreators
            MOXButton {
                required property var object
                objectName: "planInfoEditor_template_" + object.name
                text: object.name
                onClicked: {
                    if (object.blankPlan) {
                        root.planMasterController.userSelectedManualCreation = true
                    } else {
                        object.createPlan(root.mapCenter)
                    }
                }
            }
        }
    }
}
