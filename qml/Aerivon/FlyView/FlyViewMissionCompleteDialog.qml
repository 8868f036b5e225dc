import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Watches for the end of a mission flight: when a vehicle that was armed in its mission mode
// disarms while a plan is loaded, it offers to remove the plan from the vehicle or, when the
// mission can be resumed, to resume it from the last waypoint flown.
Item {
    id: control
    objectName: "flyViewMissionCompleteWatcher"

    property var planMasterController: null
    property var guidedController: null
    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    // True without a vehicle, so nothing opens while the station shuts down.
    readonly property bool _vehicleArmed: _vehicle ? _vehicle.armed : true
    readonly property bool _vehicleInMissionMode: !!_vehicle && _vehicle.flightMode === _vehicle.missionFlightMode
    property bool _vehicleWasArmed: false
    property bool _vehicleWasInMissionFlightMode: false
    readonly property int _cameraTriggerCount: _vehicle && _vehicle.cameraTriggerPoints ? _vehicle.cameraTriggerPoints.count : 0

    function _planHasItems() {
        const plan = planMasterController
        if (!plan) {
            return false
        }
        return (plan.missionController && plan.missionController.containsItems)
            || (plan.geoFenceController && plan.geoFenceController.containsItems)
            || (plan.rallyPointController && plan.rallyPointController.containsItems)
            || _cameraTriggerCount > 0
    }

    on_VehicleArmedChanged: {
        if (_vehicleArmed) {
            _vehicleWasArmed = true
            _vehicleWasInMissionFlightMode = _vehicleInMissionMode
        } else {
            if (_vehicleWasArmed && _vehicleWasInMissionFlightMode && _planHasItems()) {
                dialogFactory.open()
            }
            _vehicleWasArmed = false
            _vehicleWasInMissionFlightMode = false
        }
    }
    on_VehicleInMissionModeChanged: if (_vehicleArmed && _vehicleInMissionMode) _vehicleWasInMissionFlightMode = true

    MOXPopupDialogFactory {
        id: dialogFactory
        parent: control.Window.window ? control.Window.window.contentItem : control
        dialogComponent: Component {
            MOXPopupDialog {
                id: dialog
                objectName: "missionCompleteDialog"
                title: qsTr("Flight Plan complete")
                buttons: Dialog.Close

                readonly property var _guided: control.guidedController
                readonly property bool _linkUp: !!control._vehicle && !!control._vehicle.vehicleLinkManager && !control._vehicle.vehicleLinkManager.communicationLost
                readonly property bool _showResume: !!_guided && _guided.showResumeMission

                Connections {
                    target: Aerivon.multiVehicleManager
                    function onActiveVehicleChanged() { dialog.close() }
                }

                ColumnLayout {
                    width: ScreenTools.defaultFontPixelWidth * 40
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    MOXLabel {
                        visible: control._cameraTriggerCount > 0
                        text: qsTr("%1 Images Taken").arg(control._cameraTriggerCount)
                    }
                    MOXButton {
                        objectName: "missionComplete_remove"
                        Layout.fillWidth: true
                        visible: dialog._linkUp
                        text: qsTr("Remove plan from vehicle")
                        onClicked: {
                            control.planMasterController.removeAllFromVehicle()
                            dialog.close()
                        }
                    }
                    MOXButton {
                        objectName: "missionComplete_leave"
                        Layout.fillWidth: true
                        text: qsTr("Leave plan on vehicle")
                        onClicked: dialog.close()
                    }
                    // Sets the resume choice apart; without one it would only draw a stray line.
                    Rectangle {
                        objectName: "missionComplete_resumeSeparator"
                        Layout.fillWidth: true
                        height: 1
                        visible: dialog._showResume
                        color: missionPalette.borderSubtle
                    }
                    MOXButton {
                        objectName: "missionComplete_resume"
                        Layout.fillWidth: true
                        visible: dialog._linkUp && dialog._showResume
                        text: qsTr("Resume Mission From Waypoint %1").arg(control.planMasterController && control.planMasterController.missionController ? control.planMasterController.missionController.resumeMissionIndex : 0)
                        onClicked: {
                            dialog._guided.executeAction(dialog._guided.actionResumeMission, null, null)
                            dialog.close()
                        }
                    }
                    MOXLabel {
                        Layout.fillWidth: true
                        visible: dialog._linkUp && dialog._showResume
                        wrapMode: Text.WordWrap
                        text: qsTr("Resume Mission will rebuild the current mission from the last flown waypoint and upload it to the vehicle for the next flight.")
                    }
                    MOXLabel {
                        Layout.fillWidth: true
                        visible: dialog._showResume
                        wrapMode: Text.WordWrap
                        color: missionPalette.warningText
                        text: qsTr("If you are changing batteries for Resume Mission do not disconnect from the vehicle.")
                    }
                }

                MOXPalette { id: missionPalette }
            }
        }
    }
}
