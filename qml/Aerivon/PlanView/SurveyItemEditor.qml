import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The editor of a survey: the transect-style editor with the grid angle, turnaround distance
// and the survey's options.
TransectStyleComplexItemEditor {
    id: root

    areaHelp: qsTr("Use the Polygon Tools to create the polygon which outlines your survey area.")
    onBasicAreaRequested: function(area) {
        // The polygon tools' first polygon: the area's corners, top left first, clockwise.
        const north = area.center.atDistanceAndAzimuth(area.halfHeight, 0)
        const south = area.center.atDistanceAndAzimuth(area.halfHeight, 180)
        root.missionItem.surveyAreaPolygon.appendVertices([north.atDistanceAndAzimuth(area.halfWidth, 270), north.atDistanceAndAzimuth(area.halfWidth, 90),
                                                           south.atDistanceAndAzimuth(area.halfWidth, 90), south.atDistanceAndAzimuth(area.halfWidth, 270)])
    }

    transectValues: Component {
        ColumnLayout {
            readonly property bool _fixedWing: root.missionItem.masterController && root.missionItem.masterController.controllerVehicle
                                               && (root.missionItem.masterController.controllerVehicle.fixedWing
                                                   || root.missionItem.masterController.controllerVehicle.vtol)
            SectionHeader { Layout.fillWidth: true; text: qsTr("Transects") }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                MOXLabel { text: qsTr("Angle") }
                FactTextField { objectName: "surveyEditor_angle"; Layout.fillWidth: true; fact: root.missionItem.gridAngle }
                MOXSlider {
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    from: 0
                    to: 359
                    stepSize: 1
                    value: root.missionItem.gridAngle.rawValue
                    onMoved: root.missionItem.gridAngle.rawValue = value
                }
                MOXLabel { text: qsTr("Turnaround dist") }
                FactTextField { Layout.fillWidth: true; fact: root.missionItem.turnAroundDistance }
            }
            FactCheckBox {
                text: qsTr("Hover and capture image")
                visible: root.missionItem.hoverAndCaptureAllowed
                fact: root.missionItem.hoverAndCapture
            }
            FactCheckBox { text: qsTr("Refly at 90 deg offset"); fact: root.missionItem.refly90Degrees }
            FactCheckBox { text: qsTr("Images in turnarounds"); fact: root.missionItem.cameraTriggerInTurnAround }
            FactCheckBox { text: qsTr("Fly alternate transects"); visible: parent._fixedWing; fact: root.missionItem.flyAlternateTransects }
            FactCheckBox { text: qsTr("Split concave polygons"); fact: root.missionItem.splitConcavePolygons }
            MOXLabel {
                Layout.fillWidth: true
                text: qsTr("Images are also taken across concave gaps when images in turnarounds is enabled.")
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
            }
        }
    }
}
