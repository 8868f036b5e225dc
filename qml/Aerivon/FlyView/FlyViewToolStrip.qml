import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The strip at the top left of the fly view with the guided actions: take off or land, return,
// pause and the additional actions. Each button closes any pending confirmation and asks for its
// action.
ToolStrip {
    id: control
    objectName: "flyToolStrip"

    property var guidedController: null
    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    // The fly view's map and its plan controller, for centring the map.
    property var map: null
    property var planMasterController: null

    function _request(actionCode) {
        guidedController.closeAll()
        guidedController.confirmAction(actionCode)
    }

    model: [takeoffAction, landAction, rtlAction, pauseAction, actionsAction, centerAction]

    ToolStripAction {
        id: takeoffAction
        objectName: "flyToolStrip_takeoffButton"
        text: qsTr("Takeoff")
        iconSource: "/res/takeoff.svg"
        visible: !!(control.guidedController && !control.guidedController.takeoffLandSlotShowsLand)
        enabled: !!(control.guidedController && control.guidedController.showTakeoff && control.guidedController.takeoffReady)
        onTriggered: control._request(control.guidedController.actionTakeoff)
    }

    ToolStripAction {
        id: landAction
        objectName: "flyToolStrip_landButton"
        text: qsTr("Land")
        iconSource: "/res/land.svg"
        visible: !!(control.guidedController && control.guidedController.takeoffLandSlotShowsLand)
        enabled: !!(control.guidedController && control.guidedController.showLand)
        onTriggered: control._request(control.guidedController.actionLand)
    }

    ToolStripAction {
        id: rtlAction
        objectName: "flyToolStrip_rtlButton"
        text: qsTr("Return")
        iconSource: "/res/rtl.svg"
        visible: !control.activeVehicle || !!control.activeVehicle.rtlFlightMode
        enabled: !!(control.guidedController && control.guidedController.showRTL)
        onTriggered: control._request(control.guidedController.actionRTL)
    }

    ToolStripAction {
        id: pauseAction
        objectName: "flyToolStrip_pauseButton"
        text: qsTr("Pause")
        iconSource: "/res/pause-mission.svg"
        visible: !!(control.guidedController && control.guidedController.showPause)
        enabled: visible
        onTriggered: control._request(control.guidedController.actionPause)
    }

    ToolStripAction {
        id: actionsAction
        objectName: "flyToolStrip_actionsButton"
        text: qsTr("Actions")
        iconSource: "/qmlimages/Hamburger.svg"
        readonly property var _g: control.guidedController
        visible: !!(_g && (_g.showStartMission || _g.showContinueMission || _g.showChangeAlt || _g.showChangeLoiterRadius || _g.showLandAbort || _g.showChangeSpeed))
        dropPanelComponent: additionalActions
    }

    Component {
        id: additionalActions

        // The buttons share the width of the longest title ("Change Max Ground Speed").
        ColumnLayout {
            id: actionsColumn
            spacing: ScreenTools.defaultFontPixelHeight / 4
            property var dropPanel: null
            readonly property var g: control.guidedController

            Repeater {
                model: [
                    { action: g.actionStartMission, title: g.startMissionTitle, show: g.showStartMission, enabled: g.startMissionReady },
                    { action: g.actionContinueMission, title: g.continueMissionTitle, show: g.showContinueMission, enabled: true },
                    { action: g.actionChangeAlt, title: g.changeAltTitle, show: g.showChangeAlt, enabled: true },
                    { action: g.actionChangeLoiterRadius, title: g.changeLoiterRadiusTitle, show: g.showChangeLoiterRadius, enabled: true },
                    { action: g.actionLandAbort, title: g.landAbortTitle, show: g.showLandAbort, enabled: true },
                    { action: g.actionChangeSpeed, title: g.changeSpeedTitle, show: g.showChangeSpeed, enabled: true }
                ]
                delegate: MOXButton {
                    required property var modelData
                    objectName: "flyAdditionalAction_" + modelData.action
                    text: modelData.title
                    visible: modelData.show
                    enabled: modelData.enabled
                    Layout.fillWidth: true
                    Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 22
                    onClicked: {
                        if (actionsColumn.dropPanel) {
                            actionsColumn.dropPanel.hide()
                        }
                        control._request(modelData.action)
                    }
                }
            }
        }
    }

    ToolStripAction {
        id: centerAction
        objectName: "flyToolStrip_centerButton"
        text: qsTr("Center")
        iconSource: "/qmlimages/MapCenter.svg"
        visible: control.map !== null
        dropPanelComponent: centerMapPanel
    }

    Component {
        id: centerMapPanel

        CenterMapDropPanel {
            property var dropPanel: null
            map: control.map
            fitFunctions: centerFitFunctions
            onDone: if (dropPanel) dropPanel.hide()

            MapFitFunctions {
                id: centerFitFunctions
                map: control.map
                usePlannedHomePosition: false
                planMasterController: control.planMasterController
            }
        }
    }
}
