import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The current stage's issues, one line per aircraft; choosing one asks the fleet view to show
// where it is on the map.
ColumnLayout {
    id: list
    objectName: "drovi_fleetStageIssues"

    /// The fleet view's stage bar, whose current stage and issues are shown.
    property var stages: null

    /// The map shows the issue's position, or the aircraft when the position is invalid.
    signal focusIssue(int vehicleId, var coordinate)

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLabel {
        objectName: "drovi_fleetStageIssuesTitle"
        font.bold: true
        text: list.stages ? qsTr("%1 · issues").arg(list.stages.names[list.stages.current]) : ""
    }
    MOXLabel {
        objectName: "drovi_fleetStageNoIssues"
        visible: !list.stages || issueRows.count === 0
        text: qsTr("No issues in this stage")
        color: Aerivon.globalPalette.textSecondary
    }
    MOXLayoutRepeater {
        // One line per aircraft for as long as it has an issue; its text follows its row.
        model: DroviFleetRowsView {
            id: issueRows
            rows: list.stages ? list.stages.rowsModel : null
            issueStage: list.stages ? list.stages.current : -1
            issuesOnly: true
        }
        delegate: MOXButton {
            readonly property var row: model
            readonly property int vehicleId: row.vehicleId
            objectName: "drovi_fleetStageIssue_" + vehicleId
            Layout.fillWidth: true
            small: true
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WordWrap
            textColor: Aerivon.globalPalette.warningText
            text: qsTr("Aircraft %1 · %2").arg(vehicleId).arg(list.stages.issuesOf(row, list.stages.current).join(" · "))
            onClicked: list.focusIssue(vehicleId, list.stages.issueCoordinate(row, list.stages.current))
        }
    }
}
