import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The rally points of the plan: one row per point with its position, altitude and altitude
// frame; the current point (chosen here or on the map) can be edited and deleted. Points are
// added by clicking the map on the rally layer.
ColumnLayout {
    id: root

    required property var rallyPointController
    /// The plan's vehicle, whose firmware decides how rally altitudes are used.
    property var vehicle: null

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: root.rallyPointController.supported
              ? qsTr("Rally Points provide alternate landing points when performing a Return to Launch (RTL). Click in the map to add a point.")
              : qsTr("This vehicle does not support Rally Points.")
    }

    MOXLayoutRepeater {
        model: root.rallyPointController.count
        RallyPointItemEditor {
            required property int index
            objectName: "rallyPointEditor_point_" + index
            Layout.fillWidth: true
            rallyPointController: root.rallyPointController
            pointIndex: index
            vehicle: root.vehicle
        }
    }
}
