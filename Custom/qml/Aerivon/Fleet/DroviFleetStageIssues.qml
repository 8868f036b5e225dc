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
        visible: !list.stages || list.stages.issues.length === 0
        text: qsTr("No issues in this stage")
        color: Aerivon.globalPalette.textSecondary
    }
    Repeater {
        // One line per aircraft for as long as it has an issue; its text follows every read.
        model: list.stages ? list.stages.issueIds : []
        delegate: MOXButton {
            required property var modelData
            readonly property var issue: list.stages.issueFor(modelData)
            objectName: "drovi_fleetStageIssue_" + modelData
            Layout.fillWidth: true
            small: true
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WordWrap
            textColor: Aerivon.globalPalette.warningText
            text: qsTr("Aircraft %1 · %2").arg(modelData).arg(issue.text)
            onClicked: list.focusIssue(modelData, issue.coordinate)
        }
    }
}
