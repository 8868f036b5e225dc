import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The plan view's frame: the flight map under a tool bar. Mission, geofence and rally editing are
// added by the plan view module's own work on top of `editorMap`.
Item {
    id: planView

    property var _planMasterController: null
    // The map of the plan view (a FlightMap in plan-view mode).
    property alias editorMap: editorMap

    FlightMap {
        id: editorMap
        objectName: "planView_map"
        anchors.fill: parent
        mapName: "MissionEditor"
        planView: true
        Component.onCompleted: {
            center = Aerivon.flightMapPosition
            zoomLevel = Aerivon.flightMapZoom
        }
        allowGCSLocationCenter: true
        allowVehicleLocationCenter: true
    }

    ViewPlaceholder {
        anchors.fill: parent
        contentBehind: true
        viewTitle: qsTr("Plan")
        iconSource: "/qmlimages/Plan.svg"
        hint: qsTr("Missions, geofences and rally points are planned here.")
    }
}
