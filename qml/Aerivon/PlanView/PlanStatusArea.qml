import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The bottom of the plan view: the mission's height profile or its figures, chosen with the
// small buttons on the left; the third button hides the area (the tool strip's "Stats" shows
// it again).
Item {
    id: root

    required property var missionController
    /// Shown only where the view wants it (the mission layer).
    property bool wanted: true

    readonly property var _options: Aerivon.corePlugin ? Aerivon.corePlugin.options : null
    readonly property var _showSetting: Aerivon.settingsManager.planViewSettings.showMissionItemStatus
    /// The area may be shown at all (the build offers it).
    readonly property bool offered: !_options || _options.showMissionStatus
    property bool showTerrain: true

    function show() {
        _showSetting.rawValue = true
    }

    visible: wanted && offered && _showSetting.rawValue === true
    implicitHeight: Math.max(buttons.implicitHeight, showTerrain ? terrain.implicitHeight : stats.implicitHeight)

    // Presses and the wheel over the shown parts stay in them (the wheel zoomed the map behind);
    // the map beside them keeps its own.
    DeadMouseArea { anchors.fill: buttons }
    DeadMouseArea { anchors.fill: terrain; visible: terrain.visible }
    DeadMouseArea { anchors.fill: stats; visible: stats.visible }

    ColumnLayout {
        id: buttons
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: 2
        MOXButton {
            objectName: "planStatusArea_terrain"
            text: qsTr("Terrain")
            small: true
            checkable: true
            checked: root.showTerrain
            onClicked: root.showTerrain = true
        }
        MOXButton {
            objectName: "planStatusArea_stats"
            text: qsTr("Stats")
            small: true
            checkable: true
            checked: !root.showTerrain
            onClicked: root.showTerrain = false
        }
        MOXButton {
            objectName: "planStatusArea_hide"
            text: qsTr("Hide")
            small: true
            onClicked: root._showSetting.rawValue = false
        }
    }

    TerrainStatus {
        id: terrain
        objectName: "planStatusArea_terrainStatus"
        visible: root.showTerrain
        missionController: root.missionController
        anchors.left: buttons.right
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    MissionStats {
        id: stats
        objectName: "planStatusArea_missionStats"
        visible: !root.showTerrain
        missionController: root.missionController
        anchors.left: buttons.right
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.bottom: parent.bottom
    }
}
