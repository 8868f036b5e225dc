import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The content of a drop panel that centres a map: on the mission, everything, the home
// position, the active vehicle, the ground station or a position typed in.
ColumnLayout {
    id: root

    property var map
    property var fitFunctions
    property bool showMission: true
    property bool showAllItems: true

    signal done()

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool _vehicleCoordinateValid: _activeVehicle !== null && _activeVehicle.coordinate.isValid
    readonly property bool _gcsPositionValid: map !== null && map.gcsPosition !== undefined && map.gcsPosition.isValid

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXLabel { text: qsTr("Center map on:") }

    MOXButton {
        objectName: "centerMap_mission"
        text: qsTr("Mission")
        Layout.fillWidth: true
        visible: root.showMission
        onClicked: { root.done(); root.fitFunctions.fitMapViewportToMissionItems() }
    }
    MOXButton {
        objectName: "centerMap_allItems"
        text: qsTr("All items")
        Layout.fillWidth: true
        visible: root.showAllItems
        onClicked: { root.done(); root.fitFunctions.fitMapViewportToAllItems() }
    }
    MOXButton {
        objectName: "centerMap_home"
        text: qsTr("Home")
        Layout.fillWidth: true
        enabled: root.fitFunctions && root.fitFunctions.fitHomePosition().isValid
        onClicked: { root.done(); root.map.center = root.fitFunctions.fitHomePosition() }
    }
    MOXButton {
        objectName: "centerMap_vehicle"
        text: qsTr("Vehicle")
        Layout.fillWidth: true
        enabled: root._vehicleCoordinateValid
        onClicked: { root.done(); root.map.center = root._activeVehicle.coordinate }
    }
    MOXButton {
        objectName: "centerMap_currentLocation"
        text: qsTr("Current Location")
        Layout.fillWidth: true
        enabled: root._gcsPositionValid
        onClicked: { root.done(); root.map.center = root.map.gcsPosition }
    }
    MOXButton {
        objectName: "centerMap_specifiedLocation"
        text: qsTr("Specified Location")
        Layout.fillWidth: true
        onClicked: { root.done(); root.map.centerToSpecifiedLocation() }
    }
}
