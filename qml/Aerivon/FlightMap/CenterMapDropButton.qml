import QtQuick
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// A round map button that drops "Center map on:" choices: the mission (with its home), all
// items, home, the vehicle, the ground station or a typed position, and optionally "Follow
// Vehicle", which keeps every choice but "Specified Location" off while it is checked. Its own
// fit fills the map's fit viewport with the coordinates and shows the map's margins outside it
// at the same scale.
DropButton {
    id: control
    objectName: "centerMapDropButton"

    property var map: null
    property var planMasterController: null
    // true: "home" is the planned home (the mission's first item); false: the active vehicle's.
    property bool usePlannedHomePosition: true
    property bool showMission: true
    property bool showAllItems: true
    property bool showFollowVehicle: false
    property bool followVehicle: false
    // The part of the map (map pixels) the fitted coordinates are to fill; empty: the whole map.
    property rect fitViewport: Qt.rect(0, 0, 0, 0)

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool _vehicleLocated: _activeVehicle !== null && _activeVehicle.coordinate.isValid
                                            && _activeVehicle.coordinate.latitude !== 0 && _activeVehicle.coordinate.longitude !== 0
    readonly property bool _gcsPositionValid: map !== null && map.gcsPosition !== undefined && map.gcsPosition.isValid
    // The tile map may show a region across the antimeridian; maps with a camera may not.
    readonly property bool _crossAntimeridian: map !== null && map.geoMap === undefined && map.camera === undefined

    buttonImage: "/qmlimages/MapCenter.svg"
    lightBorders: map !== null && map.isSatelliteMap === true
    dropDirection: dropRight

    MapFitFunctions {
        id: fitFunctions
        map: control.map
        usePlannedHomePosition: control.usePlannedHomePosition
        planMasterController: control.planMasterController
    }

    function _usable(coordinate) {
        return coordinate !== undefined && coordinate !== null && coordinate.isValid
                && isFinite(coordinate.latitude) && isFinite(coordinate.longitude)
    }

    // The button's own fit: home for an empty list, else the box of the list over the fit viewport.
    function fitMapViewportToAllCoordinates(coordinates) {
        if (!map || !coordinates) {
            return false
        }
        if (coordinates.length === 0) {
            const home = fitFunctions.fitHomePosition()
            if (_usable(home)) {
                map.center = home
                return true
            }
            return false
        }
        const region = CenterMapFit.regionFor(coordinates, Qt.size(map.width, map.height), fitViewport, _crossAntimeridian)
        if (!region.isValid) {
            return false
        }
        map.setVisibleRegion(region)
        return true
    }

    function _withHome(list) {
        const home = fitFunctions.fitHomePosition()
        if (_usable(home)) {
            list.push(home)
        }
        return list
    }

    function fitMapViewportToMissionItems() {
        const list = []
        fitFunctions.addMissionItemCoordsForFit(list)
        return fitMapViewportToAllCoordinates(list.length > 0 ? _withHome(list) : list)
    }

    function fitMapViewportToAllItems() {
        const list = []
        fitFunctions.addMissionItemCoordsForFit(list)
        fitFunctions.addFenceItemCoordsForFit(list)
        fitFunctions.addRallyItemCoordsForFit(list)
        return fitMapViewportToAllCoordinates(list)
    }

    dropDownComponent: Component {
        ColumnLayout {
            spacing: ScreenTools.defaultFontPixelHeight / 2
            readonly property bool _free: !control.followVehicle

            MOXLabel { text: qsTr("Center map on:") }

            MOXButton {
                objectName: "centerMapButton_mission"
                text: qsTr("Mission")
                Layout.fillWidth: true
                visible: control.showMission
                enabled: parent._free
                onClicked: { control.hideDropDown(); control.fitMapViewportToMissionItems() }
            }
            MOXButton {
                objectName: "centerMapButton_allItems"
                text: qsTr("All items")
                Layout.fillWidth: true
                visible: control.showAllItems
                enabled: parent._free
                onClicked: { control.hideDropDown(); control.fitMapViewportToAllItems() }
            }
            MOXButton {
                objectName: "centerMapButton_home"
                text: qsTr("Home")
                Layout.fillWidth: true
                enabled: parent._free
                onClicked: {
                    control.hideDropDown()
                    const home = fitFunctions.fitHomePosition()
                    if (control._usable(home)) {
                        control.map.center = home
                    }
                }
            }
            MOXButton {
                objectName: "centerMapButton_vehicle"
                text: qsTr("Vehicle")
                Layout.fillWidth: true
                enabled: parent._free && control._vehicleLocated
                onClicked: { control.hideDropDown(); control.map.center = control._activeVehicle.coordinate }
            }
            MOXButton {
                objectName: "centerMapButton_currentLocation"
                text: qsTr("Current Location")
                Layout.fillWidth: true
                enabled: parent._free && control._gcsPositionValid
                onClicked: { control.hideDropDown(); control.map.center = control.map.gcsPosition }
            }
            MOXButton {
                objectName: "centerMapButton_specifiedLocation"
                text: qsTr("Specified Location")
                Layout.fillWidth: true
                onClicked: { control.hideDropDown(); control.map.centerToSpecifiedLocation() }
            }
            MOXCheckBox {
                objectName: "centerMapButton_followVehicle"
                text: qsTr("Follow Vehicle")
                visible: control.showFollowVehicle
                checked: control.followVehicle
                onClicked: control.followVehicle = checked
            }
        }
    }
}
