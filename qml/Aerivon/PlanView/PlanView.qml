import QtQuick
import MOX
import Aerivon.Controls

// The plan view's frame: the map (still a placeholder) and the mission being planned, with the
// editor of each of its items.
Item {
    id: planView

    property var _planMasterController: planMasterController

    PlanMasterController {
        id: planMasterController
        Component.onCompleted: start()
    }

    ViewPlaceholder {
        anchors.fill: parent
        viewTitle: qsTr("Plan")
        iconSource: "/qmlimages/Plan.svg"
        hint: qsTr("Missions, geofences and rally points are planned here.")
    }

    MissionItemList {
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
}
