import QtQuick
import MOX
import Aerivon.Controls

// How far the vehicle has got in loading terrain data: shown while blocks are pending and for a
// while after the last one arrived ("Done"), then hidden.
Rectangle {
    id: control
    objectName: "terrainProgress"

    property var vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property int hideDelayMs: 15000
    readonly property var _terrain: vehicle ? vehicle.terrain : null
    readonly property int blocksPending: _terrain ? Number(_terrain.blocksPending.rawValue) || 0 : 0
    readonly property int blocksLoaded: _terrain ? Number(_terrain.blocksLoaded.rawValue) || 0 : 0
    readonly property int _total: blocksPending + blocksLoaded
    readonly property real completion: _total > 0 ? blocksLoaded / _total : 0
    property bool _shown: false

    implicitWidth: ScreenTools.defaultFontPixelWidth * 30
    implicitHeight: column.height + ScreenTools.defaultFontPixelHeight / 2
    radius: ScreenTools.defaultBorderRadius
    color: terrainPalette.windowTransparent
    visible: _shown

    MOXPalette { id: terrainPalette }

    onBlocksPendingChanged: {
        if (blocksPending === 0) {
            hideTimer.restart()
        } else {
            _shown = true
            hideTimer.stop()
        }
    }
    onBlocksLoadedChanged: {
        if (blocksLoaded !== 0) {
            _shown = true
            if (blocksPending === 0) {
                hideTimer.restart()
            }
        }
    }

    Timer {
        id: hideTimer
        interval: control.hideDelayMs
        onTriggered: control._shown = false
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel {
            text: qsTr("Terrain Load Progress")
            font.pointSize: ScreenTools.smallFontPointSize
        }

        Rectangle {
            width: parent.width
            height: ScreenTools.defaultFontPixelHeight
            color: "transparent"
            border.color: "green"
            border.width: 1

            Rectangle {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width * control.completion
                color: "green"
            }

            MOXLabel {
                objectName: "terrainProgress_done"
                anchors.centerIn: parent
                visible: control.blocksPending === 0
                text: qsTr("Done")
            }
        }
    }
}
