import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The plan view's tool strip (mission layer): the measuring tool, the coordinate converter, the
// map source, locating places on the map, takeoff, patterns (surveys, scans) and return/land
// after the current item, waypoint and region-of-interest insertion by map click, a waypoint by
// bearing and distance, fitting the map to the mission, and "Stats" to show the hidden status
// area again.
Rectangle {
    id: root

    required property var planView

    readonly property var _missionController: planView._missionController
    readonly property var _vehicle: planView._planMasterController.controllerVehicle
    readonly property int _insertIndex: _missionController.currentPlanViewVIIndex + 1
    readonly property var _complexTypes: _missionController.complexMissionItems
    readonly property bool _fixedWingOrVtol: _vehicle !== null && (_vehicle.fixedWing || _vehicle.vtol)
    readonly property bool _vtolMulticopterTakeoff: _vehicle !== null && _vehicle.supports !== null && _vehicle.supports.vtolMulticopterTakeoff

    function _insertTakeoff(multicopter) {
        if (multicopter) {
            _missionController.insertVTOLMulticopterTakeoffItem(planView.mapCenter(), _insertIndex, true)
        } else {
            _missionController.insertTakeoffItem(planView.mapCenter(), _insertIndex, true)
        }
    }
    function _insertPattern(canonicalName) {
        _missionController.insertComplexMissionItem(canonicalName, planView.mapCenter(), _insertIndex, true)
    }
    // Opens one of the strip's drop panels beside the button that asked for it.
    function _dropPanel(panel, button) {
        planView.addWaypointOnClick = false
        planView.addROIOnClick = false
        planView.measurement.stop()
        panel.x = root.width + ScreenTools.defaultFontPixelWidth / 2
        panel.y = button.y
        panel.open()
    }

    DroviBearingWaypointModel {
        id: bearingReference
        missionController: root._missionController
    }
    PlanLocatePanel {
        id: locatePanel
        planView: root.planView
    }
    PlanToolDropPanel {
        id: takeoffPanel
        objectName: "planToolStrip_takeoffPanel"
        title: qsTr("Choose takeoff mode:")
        choices: [{ name: "vtol", text: qsTr("VTOL takeoff") }, { name: "multicopter", text: qsTr("Multicopter takeoff") }]
        onChosen: (name) => root._insertTakeoff(name === "multicopter")
    }
    PlanToolDropPanel {
        id: patternPanel
        objectName: "planToolStrip_patternPanel"
        title: qsTr("Create complex pattern:")
        choices: root._complexTypes.map(function(type) { return { name: type.canonicalName, text: type.translatedName } })
        onChosen: (name) => root._insertPattern(name)
    }

    visible: planView.editLayer === planView.layerMission
    implicitWidth: column.implicitWidth + ScreenTools.defaultFontPixelWidth
    implicitHeight: column.implicitHeight + ScreenTools.defaultFontPixelWidth
    radius: ScreenTools.defaultBorderRadius
    // Only the background lets the map through: opacity on the panel would draw all it holds
    // (its text and controls) blended over the map, in every frame and at the renderer's extra cost.
    color: Qt.rgba(Aerivon.globalPalette.window.r, Aerivon.globalPalette.window.g, Aerivon.globalPalette.window.b, 0.92)

    // Presses and the wheel over the tool strip stay in it: a list scrolled to its end passed the wheel
    // on to the map behind, which zoomed.
    DeadMouseArea { anchors.fill: parent }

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
            objectName: "planToolStrip_map"
            Layout.fillWidth: true
            text: qsTr("Map")
            onClicked: root.planView.openMapSourcePicker()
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
            id: takeoffButton
            objectName: "planToolStrip_takeoff"
            Layout.fillWidth: true
            text: qsTr("Takeoff")
            visible: !(root._vehicle !== null && root._vehicle.rover)
            enabled: root._missionController.isInsertTakeoffValid
            onClicked: {
                if (root._vtolMulticopterTakeoff) {
                    root._dropPanel(takeoffPanel, takeoffButton)
                } else {
                    root._insertTakeoff(false)
                }
            }
        }
        MOXButton {
            id: patternButton
            objectName: "planToolStrip_pattern"
            Layout.fillWidth: true
            text: root._complexTypes.length === 1 ? root._complexTypes[0].translatedName : qsTr("Pattern")
            enabled: root._missionController.flyThroughCommandsAllowed
            onClicked: {
                if (root._complexTypes.length === 1) {
                    root._insertPattern(root._complexTypes[0].canonicalName)
                } else {
                    root._dropPanel(patternPanel, patternButton)
                }
            }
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
            visible: root._vehicle !== null && root._vehicle.supports !== null && root._vehicle.supports.roiMode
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
            text: !root._fixedWingOrVtol ? qsTr("Return")
                  : (root._missionController.multipleLandPatternsAllowed && root._missionController.hasLandItem ? qsTr("Alt Land") : qsTr("Land"))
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
