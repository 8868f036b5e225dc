import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The plan view's frame: the flight map under a tool bar and the mission being planned, with the
// editor of each of its items. Mission, geofence and rally editing on the map are added on top of
// `editorMap`.
Item {
    id: planView

    property var _planMasterController: planMasterController
    // The map of the plan view (a FlightMap in plan-view mode).
    property alias editorMap: editorMap

    PlanMasterController {
        id: planMasterController
        Component.onCompleted: start()
    }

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
        hintRightInset: missionItemList.width + missionItemList.anchors.rightMargin
        viewTitle: qsTr("Plan")
        iconSource: "/qmlimages/Plan.svg"
        hint: qsTr("Missions, geofences and rally points are planned here.")
    }

    MissionItemList {
        id: missionItemList
        objectName: "planView_missionItemList"
        planMasterController: planMasterController
        anchors.top: parent.top
        anchors.topMargin: ScreenTools.toolbarHeight + ScreenTools.defaultFontPixelHeight / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 2
        anchors.right: parent.right
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
        width: Math.min(ScreenTools.defaultFontPixelWidth * 56, parent.width * 0.45)
    }

    PlanTransferBar {
        objectName: "planView_transferBar"
        planMasterController: planMasterController
        anchors.top: parent.top
        anchors.topMargin: ScreenTools.toolbarHeight + ScreenTools.defaultFontPixelHeight / 2
        anchors.left: parent.left
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
    }
}
