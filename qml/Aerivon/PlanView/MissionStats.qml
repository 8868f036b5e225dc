import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The mission's figures under the plan map: the selected item's altitude difference, azimuth,
// distance from the previous item and climb gradient, and the whole mission's distance,
// greatest distance from home and flight time, and, when the vehicle's battery use is known,
// how many batteries the mission needs. Unknown values show "-.-".
Rectangle {
    id: root

    required property var missionController

    readonly property var _current: missionController ? missionController.currentPlanViewItem : null
    readonly property bool _currentIsItem: _current !== null && missionController.currentPlanViewSeqNum > 0
    readonly property bool _batteryKnown: missionController !== null
                                          && (missionController.batteryChangePoint >= 0 || missionController.batteriesRequired >= 0)

    function _value(value, decimals, unit) {
        return (value === undefined || isNaN(value)) ? "-.-" : value.toFixed(decimals) + unit
    }
    function _time(seconds) {
        if (!seconds || isNaN(seconds) || seconds <= 0) {
            return "00:00:00"
        }
        var s = Math.round(seconds)
        var h = Math.floor(s / 3600)
        var m = Math.floor((s % 3600) / 60)
        var sec = s % 60
        return (h < 10 ? "0" : "") + h + ":" + (m < 10 ? "0" : "") + m + ":" + (sec < 10 ? "0" : "") + sec
    }
    function _gradient() {
        if (!_currentIsItem || _current.distance <= 0) {
            return "-.-"
        }
        if (_current.isTakeoffItem && _current.command === 84) {
            return "0 deg"
        }
        return Math.round(Math.atan(_current.altDifference / _current.distance) * 180 / Math.PI) + " deg"
    }

    implicitWidth: grid.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
    implicitHeight: grid.implicitHeight + ScreenTools.defaultFontPixelHeight
    radius: ScreenTools.defaultBorderRadius
    // Only the background lets the map through: opacity on the panel would draw all it holds
    // (its text and controls) blended over the map, in every frame and at the renderer's extra cost.
    color: Qt.rgba(Aerivon.globalPalette.window.r, Aerivon.globalPalette.window.g, Aerivon.globalPalette.window.b, 0.92)

    GridLayout {
        id: grid
        anchors.centerIn: parent
        columns: _batteryKnown ? 8 : 6
        columnSpacing: ScreenTools.defaultFontPixelWidth
        rowSpacing: 0

        MOXLabel { Layout.columnSpan: 4; text: qsTr("Selected Waypoint"); font.bold: true }
        MOXLabel { Layout.columnSpan: 2; text: qsTr("Total Mission"); font.bold: true }
        MOXLabel { Layout.columnSpan: 2; visible: root._batteryKnown; text: qsTr("Battery"); font.bold: true }

        MOXLabel { text: qsTr("Alt diff:") }
        MOXLabel { objectName: "missionStats_altDiff"; text: root._currentIsItem ? root._value(root._current.altDifference, 1, " m") : "-.-" }
        MOXLabel { text: qsTr("Azimuth:") }
        MOXLabel { objectName: "missionStats_azimuth"; text: root._currentIsItem ? (Math.round(root._current.azimuth + 360) % 360) + "" : "-.-" }
        MOXLabel { text: qsTr("Distance:") }
        MOXLabel { objectName: "missionStats_distance"; text: root._value(root.missionController ? root.missionController.missionPlannedDistance : NaN, 0, " m") }
        MOXLabel { visible: root._batteryKnown; text: qsTr("Batteries required:") }
        MOXLabel {
            objectName: "missionStats_batteries"
            visible: root._batteryKnown
            text: root._batteryKnown && root.missionController.batteriesRequired >= 0 ? root.missionController.batteriesRequired : qsTr("N/A")
        }

        MOXLabel { text: qsTr("Dist prev WP:") }
        MOXLabel { objectName: "missionStats_distPrev"; text: root._currentIsItem ? root._value(root._current.distance, 1, " m") : "-.-" }
        MOXLabel { text: qsTr("Gradient:") }
        MOXLabel { objectName: "missionStats_gradient"; text: root._gradient() }
        MOXLabel { text: qsTr("Max telem dist:") }
        MOXLabel { objectName: "missionStats_maxTelemetry"; text: root._value(root.missionController ? root.missionController.missionMaxTelemetry : NaN, 0, " m") }
        Item { visible: root._batteryKnown; Layout.columnSpan: 2 }

        MOXLabel { text: qsTr("Heading:") }
        MOXLabel { objectName: "missionStats_heading"; text: root._currentIsItem && !isNaN(root._current.missionVehicleYaw) ? (Math.round(root._current.missionVehicleYaw + 360) % 360) + "" : "-.-" }
        MOXLabel { text: qsTr("Terrain:") }
        MOXLabel {
            objectName: "missionStats_terrain"
            text: root._currentIsItem && root._current.terrainCollision ? qsTr("Below terrain") : (root._currentIsItem ? qsTr("Clear") : "-.-")
            color: root._currentIsItem && root._current.terrainCollision ? "red" : Aerivon.globalPalette.textPrimary
        }
        MOXLabel { text: qsTr("Time:") }
        MOXLabel { objectName: "missionStats_time"; text: root._time(root.missionController ? root.missionController.missionTime : 0) }
        Item { visible: root._batteryKnown; Layout.columnSpan: 2 }
    }
}
