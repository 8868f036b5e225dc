import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Asked when the vehicle of a plan with unsaved changes goes or another one comes: load the
// vehicle's plan (discarding the changes) or keep the plan on screen.
MOXPopupDialog {
    id: root

    required property var planMasterController

    readonly property bool _disconnected: planMasterController.managerVehicle === planMasterController.controllerVehicle

    title: _disconnected ? qsTr("Plan View - Vehicle Disconnected") : qsTr("Plan View - Vehicle Changed")
    buttons: Dialog.NoButton

    ColumnLayout {
        width: Math.min(root.maxContentAvailableWidth, ScreenTools.defaultFontPixelWidth * 60)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root._disconnected
                  ? qsTr("The vehicle associated with the plan in the Plan View is no longer available. What would you like to do with that plan?")
                  : qsTr("The plan being worked on in the Plan View is not from the current vehicle. What would you like to do with that plan?")
        }
        MOXButton {
            objectName: "vehicleChangePrompt_load"
            Layout.fillWidth: true
            text: root.planMasterController.dirtyForSave
                  ? (root._disconnected ? qsTr("Discard Unsaved Changes") : qsTr("Discard Unsaved Changes, Load New Plan From Vehicle"))
                  : qsTr("Load New Plan From Vehicle")
            onClicked: {
                root.planMasterController.showPlanFromManagerVehicle()
                root.close()
            }
        }
        MOXButton {
            objectName: "vehicleChangePrompt_keep"
            Layout.fillWidth: true
            text: root._disconnected ? qsTr("Keep Current Plan") : qsTr("Keep Current Plan, Don't Update From Vehicle")
            onClicked: root.close()
        }
    }
}
