import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The editor of a corridor scan: the transect-style editor with the corridor width, turnaround
// distance and images in turnarounds.
TransectStyleComplexItemEditor {
    id: root

    areaHelp: qsTr("Use the Polyline Tools to create the polyline which defines the corridor.")
    onBasicAreaRequested: function(area) {
        // A line west to east through the area's centre, 500 m long where the area is as wide.
        const half = Math.min(250, area.halfWidth)
        root.missionItem.corridorPolyline.appendVertices([area.center.atDistanceAndAzimuth(half, 270), area.center.atDistanceAndAzimuth(half, 90)])
    }

    transectValues: Component {
        ColumnLayout {
            SectionHeader { Layout.fillWidth: true; text: qsTr("Corridor") }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                MOXLabel { text: qsTr("Width") }
                FactTextField { objectName: "corridorEditor_width"; Layout.fillWidth: true; fact: root.missionItem.corridorWidth }
                MOXLabel { text: qsTr("Turnaround dist") }
                FactTextField { Layout.fillWidth: true; fact: root.missionItem.turnAroundDistance }
            }
            FactCheckBox { text: qsTr("Images in turnarounds"); fact: root.missionItem.cameraTriggerInTurnAround }
        }
    }
}
