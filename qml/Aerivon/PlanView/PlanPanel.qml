import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The plan view's right panel: one tab per editing layer (mission, geofence, rally points);
// choosing a tab makes its layer the one edited on the map. The fence and rally tabs need the
// planned home position.
Rectangle {
    id: root

    required property var planView

    readonly property var _missionController: planView._missionController
    readonly property bool _homeSet: _missionController.homePositionSet

    color: Aerivon.globalPalette.windowCard
    radius: ScreenTools.defaultBorderRadius
    border.color: Aerivon.globalPalette.borderSubtle

    onVisibleChanged: if (!_homeSet) planView.editLayer = planView.layerMission
    on_HomeSetChanged: if (!_homeSet) planView.editLayer = planView.layerMission

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth / 2
        spacing: ScreenTools.defaultFontPixelHeight / 2

        RowLayout {
            Layout.fillWidth: true
            MOXButton {
                objectName: "planPanel_missionTab"
                Layout.fillWidth: true
                text: qsTr("Mission")
                checkable: true
                checked: root.planView.editLayer === root.planView.layerMission
                onClicked: root.planView.editLayer = root.planView.layerMission
            }
            MOXButton {
                objectName: "planPanel_fenceTab"
                Layout.fillWidth: true
                text: qsTr("GeoFence")
                checkable: true
                enabled: root._homeSet
                checked: root.planView.editLayer === root.planView.layerFence
                onClicked: root.planView.editLayer = root.planView.layerFence
            }
            MOXButton {
                objectName: "planPanel_rallyTab"
                Layout.fillWidth: true
                text: qsTr("Rally Points")
                checkable: true
                enabled: root._homeSet
                checked: root.planView.editLayer === root.planView.layerRally
                onClicked: root.planView.editLayer = root.planView.layerRally
            }
        }

        MissionItemList {
            objectName: "planView_missionItemList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.planView.editLayer === root.planView.layerMission
            planMasterController: root.planView._planMasterController
            mapCenter: root.planView.mapCenter()
        }

        MOXFlickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.planView.editLayer === root.planView.layerFence
            contentHeight: fenceEditor.implicitHeight
            clip: true
            GeoFenceEditor {
                id: fenceEditor
                objectName: "planView_geoFenceEditor"
                width: parent.width - ScreenTools.defaultFontPixelWidth
                geoFenceController: root.planView._geoFenceController
                mapCorners: root.planView.mapViewportCorners
                mapCenter: root.planView.mapCenter
            }
        }

        MOXFlickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.planView.editLayer === root.planView.layerRally
            contentHeight: rallyEditor.implicitHeight
            clip: true
            RallyPointEditor {
                id: rallyEditor
                objectName: "planView_rallyPointEditor"
                width: parent.width - ScreenTools.defaultFontPixelWidth
                rallyPointController: root.planView._rallyPointController
            }
        }
    }
}
