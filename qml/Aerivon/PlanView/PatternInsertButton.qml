import QtQuick
import QtQuick.Controls
import QtQml
import MOX
import Aerivon.Controls

// Adds a pattern (survey, corridor scan, structure scan) or the vehicle's landing (a landing
// pattern for fixed-wing and VTOL plans, else a return to launch) at the map centre, after the
// current item.
MOXButton {
    id: root

    required property var missionController
    property var mapCenter: Aerivon.flightMapPosition
    property int insertIndex: -1

    // Patterns are flown items: offered only where the plan allows flying through (not before
    // the takeoff), as the tool strip's Pattern is.
    enabled: !!missionController && missionController.flyThroughCommandsAllowed
    text: qsTr("Pattern") + "  \u25BE"
    onClicked: patternMenu.popup()

    MOXMenu {
        id: patternMenu
        Instantiator {
            model: root.missionController ? root.missionController.complexMissionItems : []
            MOXMenuItem {
                required property var modelData
                objectName: "patternInsert_" + modelData.canonicalName.replace(" ", "")
                text: modelData.translatedName
                onTriggered: root.missionController.insertComplexMissionItem(modelData.canonicalName, root.mapCenter, root.insertIndex, true)
            }
            onObjectAdded: function(index, object) { patternMenu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { patternMenu.removeItem(object) }
        }
        MOXMenuItem {
            objectName: "patternInsert_Land"
            text: qsTr("Land")
            enabled: !!root.missionController && root.missionController.isInsertLandValid
            onTriggered: root.missionController.insertLandItem(root.mapCenter, root.insertIndex, true)
        }
    }
}
