import QtQuick
import MOX
import Aerivon.FlightMap

// The map visuals of the mission's pattern items (surveys, scans and landing patterns), each
// loaded from the file its item names. Declare inside the plan view's map.
MapItemGroup {
    id: root

    required property var missionController
    required property var map
    property bool interactive: true

    readonly property var _patternVisuals: ["SurveyMapVisual.qml", "CorridorScanMapVisual.qml", "StructureScanMapVisual.qml",
                                            "FWLandingPatternMapVisual.qml", "VTOLLandingPatternMapVisual.qml"]

    Repeater {
        model: root.missionController ? root.missionController.visualItems : null

        Loader {
            required property var object
            active: root._patternVisuals.indexOf(object.mapVisualQML) >= 0
            Component.onCompleted: {
                if (active) {
                    setSource(object.mapVisualQML, { missionItem: object, map: root.map, interactive: root.interactive })
                }
            }
        }
    }
}
