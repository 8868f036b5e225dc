import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The tool strip's "Locate on map" panel: centres the plan map once on the active vehicle, the
// start of the route, the selected waypoint or the planned home, and copies the selected
// waypoint's coordinates. A successful action closes the panel.
Popup {
    id: root

    required property var planView

    readonly property var _missionController: planView._missionController
    readonly property var _vehicle: Aerivon.multiVehicleManager.activeVehicle
    readonly property bool _vehiclePositionValid: _vehicle !== null && _vehicle.coordinate.isValid
    readonly property var _routeStart: planView.firstRouteCoordinate()
    readonly property var _current: _missionController.currentPlanViewItem
    readonly property bool _currentUsable: _current !== null && _missionController.currentPlanViewVIIndex > 0
                                           && _current.specifiesCoordinate && !_current.isStandaloneCoordinate
                                           && _current.coordinate.isValid

    function _centre(coordinate) {
        if (planView.centerMapAt(coordinate)) {
            close()
        }
    }

    modal: true
    focus: true
    dim: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: ScreenTools.defaultFontPixelWidth

    onAboutToShow: {
        planView.addWaypointOnClick = false
        planView.addROIOnClick = false
        planView.measurement.stop()
    }

    background: Rectangle {
        color: Aerivon.globalPalette.windowCard
        border.color: Aerivon.globalPalette.borderSubtle
        radius: ScreenTools.defaultBorderRadius
    }

    contentItem: ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel { text: qsTr("Locate on map"); font.bold: true }
        MOXButton {
            objectName: "planLocate_vehicle"
            Layout.fillWidth: true
            text: root._vehicle ? qsTr("Vehicle %1").arg(root._vehicle.id) : qsTr("Active vehicle")
            enabled: root._vehiclePositionValid
            onClicked: root._centre(root._vehicle.coordinate)
        }
        MOXButton {
            objectName: "planLocate_routeStart"
            Layout.fillWidth: true
            text: qsTr("Route start")
            enabled: root._missionController.visualItems.count > 1 && root._routeStart.isValid
            onClicked: root._centre(root._routeStart)
        }
        MOXLabel {
            Layout.fillWidth: true
            visible: root._missionController.visualItems.count > 1 && !root._routeStart.isValid
            font.pointSize: ScreenTools.smallFontPointSize
            text: qsTr("The route has no valid coordinate yet.")
        }
        MOXButton {
            objectName: "planLocate_selected"
            Layout.fillWidth: true
            visible: root._currentUsable
            text: root._currentUsable ? qsTr("Selected waypoint #%1").arg(root._current.sequenceNumber) : ""
            onClicked: root._centre(root._current.coordinate)
        }
        MOXButton {
            objectName: "planLocate_copy"
            Layout.fillWidth: true
            visible: root._currentUsable
            text: qsTr("Copy waypoint coordinates")
            onClicked: {
                Aerivon.copyToClipboard(root._current.coordinate.latitude.toFixed(8) + ", " + root._current.coordinate.longitude.toFixed(8))
                root.close()
            }
        }
        MOXButton {
            objectName: "planLocate_home"
            Layout.fillWidth: true
            text: qsTr("Planned Home")
            enabled: root._missionController.homePositionSet
            onClicked: root._centre(root._missionController.plannedHomePosition)
        }
        MOXLabel {
            Layout.fillWidth: true
            font.pointSize: ScreenTools.smallFontPointSize
            color: Aerivon.globalPalette.textSecondary
            text: qsTr("Each click centers once at the current zoom level.")
        }
        MOXLabel {
            Layout.fillWidth: true
            visible: !root._vehiclePositionValid
            font.pointSize: ScreenTools.smallFontPointSize
            color: Aerivon.globalPalette.textSecondary
            text: qsTr("Waiting for a valid active vehicle position.")
        }
    }
}
