import QtQuick
import MOX
import Aerivon.Controls

// The map tools under the fly view's guided-action strip: measure a distance, choose the map
// source, and the map overview.
ToolStrip {
    id: control
    objectName: "flyMapToolStrip"

    property var navigation: null

    model: [measureAction, mapSourceAction, overviewAction]

    ToolStripAction {
        id: measureAction
        objectName: "drovi_flyMeasureAction"
        text: qsTr("Measure")
        iconSource: "/qmlimages/MapDrawShape.svg"
        checkable: true
        onTriggered: {
            if (control.navigation) {
                control.navigation.toggleMeasurement()
            }
            // The button shows the measurement's state, not its own toggle.
            checked = control.navigation !== null && control.navigation.measuring
        }
    }

    // Checked while the measurement is active, however it started or ended.
    Connections {
        target: control.navigation
        function onMeasuringChanged() { measureAction.checked = control.navigation.measuring }
    }

    ToolStripAction {
        id: mapSourceAction
        objectName: "drovi_flyMapSourceAction"
        text: qsTr("Map")
        iconSource: "/InstrumentValueIcons/map.svg"
        onTriggered: if (control.navigation) control.navigation.openMapSourcePicker()
    }

    ToolStripAction {
        id: overviewAction
        objectName: "drovi_flyOverviewAction"
        text: qsTr("Overview")
        iconSource: "/qmlimages/MapCenter.svg"
        onTriggered: if (control.navigation) control.navigation.openMapOverview()
    }
}
