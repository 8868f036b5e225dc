import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The plan view's tool strip (mission layer): the measuring tool, the coordinate converter,
// locating places on the map, waypoint and region-of-interest insertion by map click, a
// waypoint by bearing and distance, takeoff and return/land after the current item, fitting the
// map to the mission, and "Stats" to show the hidden status area again.
Rectangle {
    id: root

    required property var planView

    readonly property var _missionController: planView._missionController
    readonly property var _vehicle: planView._planMasterController.controllerVehicle
    readonly property int _insertIndex: _missionController.currentPlanViewVIIndex + 1

    DroviBearingWaypointModel {
        id: bearingReference
        missionController: root._missionController
    }
    PlanLocatePanel {
        id: locatePanel
        planView: root.planView
    }

    visible: planView.editLayer === planView.layerMission
    implicitWidth: column.implicitWidth + ScreenTools.defaultFontPixelWidth
    implicitHeight: column.implicitHeight + ScreenTools.defaultFontPixelWidth
    radius: ScreenTools.defaultBorderRadius
    color: Aerivon.globalPalette.window
    opacity: 0.92

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXButton {
            objectName: "planToolStrip_measure"
            Layout.fillWidth: true
            text: qsTr("Measure")
            checkable: true
            checked: root.planView.measurement.active
            onClicked: {
                if (root.planView.measurement.active) {
                    root.planView.measurement.stop()
                } else {
                    root.planView.addWaypointOnClick = false
                    root.planView.addROIOnClick = false
                    root.planView.measurement.start()
                }
            }
        }
        MOXButton {
            objectName: "planToolStrip_coordinates"
            Layout.fillWidth: true
            text: qsTr("Coordinates")
            onClicked: root.planView.openCoordinateConverter()
        }
        MOXButton {
            id: locateButton
            objectName: "planToolStrip_locate"
            Layout.fillWidth: true
            text: qsTr("Locate")
            onClicked: {
                locatePanel.x = root.width + ScreenTools.defaultFontPixelWidth / 2
                locatePanel.y = locateButton.y
                locatePanel.open()
            }
        }
        MOXButton {
            objectName: "planToolStrip_takeoff"
            Layout.fillWidth: true
            text: qsTr("Takeoff")
            enabled: root._missionController.isInsertTakeoffValid
            onClicked: root._missionController.insertTakeoffItem(root.planView.mapCenter(), root._insertIndex, true)
        }
        MOXButton {
            objectName: "planToolStrip_waypoint"
            Layout.fillWidth: true
            text: qsTr("Waypoint")
            checkable: true
            checked: root.planView.addWaypointOnClick
            enabled: root._missionController.flyThroughCommandsAllowed
            onClicked: {
                root.planView.addWaypointOnClick = !root.planView.addWaypointOnClick
                if (root.planView.addWaypointOnClick) {
                    root.planView.addROIOnClick = false
                    root.planView._planMasterController.userSelectedManualCreation = true
                }
            }
        }
        MOXButton {
            objectName: "planToolStrip_direction"
            Layout.fillWidth: true
            text: qsTr("Direction")
            enabled: root._missionController.flyThroughCommandsAllowed && !root.planView._planMasterController.syncInProgress
                     && bearingReference.referenceAvailable
            onClicked: {
                root.planView.addWaypointOnClick = false
                root.planView.addROIOnClick = false
                root.planView.measurement.stop()
                root.planView.openBearingWaypoint()
            }
        }
        MOXButton {
            objectName: "planToolStrip_roi"
            Layout.fillWidth: true
            text: root._missionController.isROIActive ? qsTr("Cancel ROI") : qsTr("ROI")
            checkable: !root._missionController.isROIActive
            checked: root.planView.addROIOnClick
            enabled: root._missionController.isInsertROIValid
            onClicked: {
                if (root._missionController.isROIActive) {
                    root._missionController.insertCancelROIMissionItem(root._insertIndex, true)
                    return
                }
                root.planView.addROIOnClick = !root.planView.addROIOnClick
                if (root.planView.addROIOnClick) {
                    root.planView.addWaypointOnClick = false
                }
            }
        }
        MOXButton {
            objectName: "planToolStrip_land"
            Layout.fillWidth: true
            text: qsTr("Return")
            enabled: root._missionController.isInsertLandValid
            onClicked: root._missionController.insertLandItem(root.planView.mapCenter(), root._insertIndex, true)
        }
        MOXButton {
            objectName: "planToolStrip_fit"
            Layout.fillWidth: true
            text: qsTr("Fit")
            onClicked: root.planView.fitViewportToItems()
        }
        MOXButton {
            objectName: "planToolStrip_stats"
            Layout.fillWidth: true
            text: qsTr("Stats")
            visible: root.planView.statusArea.offered && !root.planView.statusArea.visible
            onClicked: root.planView.statusArea.show()
        }
    }
}
