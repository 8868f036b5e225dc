import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The strip at the top left of the fly view with the guided actions: take off or land, return,
// pause, the additional actions (the predefined ones, a vendor's custom ones and the user's own
// MAVLink command buttons) and the gripper. Each guided button closes any pending confirmation
// and asks for its action.
ToolStrip {
    id: control
    objectName: "flyToolStrip"

    property var guidedController: null
    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    // The fly view's map and its plan controller, for centring the map.
    property var map: null
    property var planMasterController: null
    // The part of the map the widgets over it leave visible: the map's centring fits into it.
    property rect mapFitArea: Qt.rect(0, 0, 0, 0)

    function _request(actionCode) {
        guidedController.closeAll()
        guidedController.confirmAction(actionCode)
    }

    // The button between the map and the 3D view comes first, where the program has the 3D viewer
    // (its module registers MOXViewer3DManager and brings the button's file).
    property var _viewer3DAction: null
    Component.onCompleted: {
        if (typeof MOXViewer3DManager === "undefined") {
            return
        }
        const component = Qt.createComponent("qrc:/qml/Aerivon/Viewer3D/Viewer3DQml/Viewer3DShowAction.qml")
        if (component.status === Component.Ready) {
            _viewer3DAction = component.createObject(control)
        } else {
            console.warn("3D view button not available:", component.errorString())
        }
    }

    model: (_viewer3DAction ? [_viewer3DAction] : []).concat([takeoffAction, landAction, rtlAction, pauseAction, actionsAction, gripperAction,
                                                             centerAction])

    // The user's own command buttons, from the actions file the settings name.
    readonly property alias mavlinkActionManager: mavlinkActions
    MavlinkActionManager {
        id: mavlinkActions
        objectName: "flyViewMavlinkActions"
        actionFileNameFact: Aerivon.settingsManager ? Aerivon.settingsManager.mavlinkActionsSettings.flyViewActionsFile : null
    }
    readonly property bool _mavlinkActionsAvailable: !!activeVehicle && mavlinkActions.actions.count > 0

    // Actions a vendor build adds to the panel (none in this build).
    FlyViewAdditionalCustomActionsList {
        id: customActions
        guidedController: control.guidedController
    }
    readonly property bool _customActionsAvailable: customActions.model.some((entry) => entry.visible !== false)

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
        iconSource: "qrc:/qmlimages/HamburgerThin.svg"
        readonly property var _g: control.guidedController
        visible: !!(_g && (_g.showStartMission || _g.showContinueMission || _g.showChangeAlt || _g.showChangeLoiterRadius || _g.showLandAbort || _g.showChangeSpeed))
                 || control._customActionsAvailable || control._mavlinkActionsAvailable
        dropPanelComponent: additionalActions
    }

    ToolStripAction {
        id: gripperAction
        objectName: "flyToolStrip_gripperButton"
        text: qsTr("Gripper")
        iconSource: "/res/Gripper.svg"
        visible: !!control.activeVehicle && control.activeVehicle.hasGripper === true
        dropPanelComponent: gripperPanel
    }

    // Release, grab or hold with the vehicle's gripper (MAVLink GRIPPER_ACTIONS).
    Component {
        id: gripperPanel

        Column {
            id: gripperColumn
            objectName: "flyGripperPanel"
            spacing: ScreenTools.defaultFontPixelHeight / 4
            property var dropPanel: null

            Repeater {
                model: [
                    { text: qsTr("Release"), action: 0 },
                    { text: qsTr("Grab"), action: 1 },
                    { text: qsTr("Hold"), action: 2 }
                ]
                delegate: MOXDelayButton {
                    required property var modelData
                    objectName: "flyGripper_" + modelData.action
                    width: ScreenTools.defaultFontPixelWidth * 16
                    text: modelData.text
                    onActivated: {
                        if (control.activeVehicle) {
                            control.activeVehicle.sendGripperAction(modelData.action)
                        }
                        if (gripperColumn.dropPanel) {
                            gripperColumn.dropPanel.hide()
                        }
                    }
                }
            }
        }
    }

    Component {
        id: additionalActions

        // The buttons share the width of the longest title ("Change Max Ground Speed").
        ColumnLayout {
            id: actionsColumn
            spacing: ScreenTools.defaultFontPixelHeight / 4
            property var dropPanel: null
            readonly property var g: control.guidedController
            // The custom and MAVLink buttons as wide as the predefined ones.
            readonly property real buttonWidth: ScreenTools.defaultFontPixelWidth * 22

            MOXLayoutRepeater {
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

            // A vendor build's own guided actions.
            MOXLayoutRepeater {
                model: customActions.model
                delegate: MOXButton {
                    required property var modelData
                    objectName: "flyCustomAction_" + modelData.action
                    text: modelData.title
                    visible: modelData.visible !== false
                    enabled: modelData.enabled !== false
                    width: actionsColumn.buttonWidth
                    onClicked: {
                        if (actionsColumn.dropPanel) {
                            actionsColumn.dropPanel.hide()
                        }
                        control._request(modelData.action)
                    }
                }
            }

            // The user's MAVLink command buttons: sent to the active vehicle at once.
            MOXLayoutRepeater {
                model: control._mavlinkActionsAvailable ? mavlinkActions.actions : null
                delegate: MOXButton {
                    required property var object
                    required property int index
                    objectName: "flyMavlinkAction_" + index
                    text: object.label
                    width: actionsColumn.buttonWidth
                    onClicked: {
                        if (actionsColumn.dropPanel) {
                            actionsColumn.dropPanel.hide()
                        }
                        object.sendTo(control.activeVehicle)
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
                fitArea: control.mapFitArea
            }
        }
    }
}
