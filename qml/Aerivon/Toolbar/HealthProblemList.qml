import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The problems of the vehicle's health and arming report for its current flight mode: errors in
// the error colour, unacknowledged warnings in the warning colour, acknowledged ones faded and
// marked. A problem with a description opens and closes it on a click; links in a description are
// the vehicle's word and go through the link opener.
ColumnLayout {
    id: control
    objectName: "healthProblemList"

    property var vehicle: null
    readonly property var report: vehicle ? vehicle.healthAndArmingCheckReport : null
    readonly property alias linkOpener: linkOpener

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXPalette { id: problemPalette }

    VehicleLinkOpener {
        id: linkOpener
        vehicle: control.vehicle
    }

    MOXLayoutRepeater {
        model: control.report ? control.report.problemsForCurrentMode : null

        delegate: ColumnLayout {
            id: row
            required property var object
            required property int index
            readonly property var problem: object
            readonly property bool hasDescription: !!problem && problem.description !== ""

            objectName: "healthProblem_" + index
            Layout.fillWidth: true
            spacing: 0
            opacity: problem && problem.acknowledged ? 0.6 : 1

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                MOXLabel {
                    objectName: "healthProblemMessage"
                    Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
                    wrapMode: Text.WordWrap
                    textFormat: Text.RichText
                    text: row.problem ? row.problem.message : ""
                    color: !row.problem ? problemPalette.textPrimary
                         : row.problem.severity === "error" ? problemPalette.errorText
                         : (row.problem.severity === "warning" && !row.problem.acknowledged ? problemPalette.warningText : problemPalette.textPrimary)
                    onLinkActivated: (link) => linkOpener.openLink(link)
                }
                MOXLabel {
                    visible: !!row.problem && row.problem.acknowledged
                    text: qsTr("Acknowledged")
                    font.pointSize: ScreenTools.smallFontPointSize
                }
                MOXLabel {
                    objectName: "healthProblemExpand"
                    visible: row.hasDescription
                    text: row.problem && row.problem.expanded ? "\u25B2" : "\u25BC"
                    font.pointSize: ScreenTools.smallFontPointSize
                }
                TapHandler {
                    enabled: row.hasDescription
                    onTapped: row.problem.expanded = !row.problem.expanded
                }
            }

            MOXLabel {
                objectName: "healthProblemDescription"
                visible: row.hasDescription && row.problem.expanded
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
                Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 2
                wrapMode: Text.WordWrap
                textFormat: Text.RichText
                text: row.problem ? row.problem.description : ""
                onLinkActivated: (link) => linkOpener.openLink(link)
            }
        }
    }

    MOXButton {
        objectName: "healthChecksAcknowledgeAllButton"
        visible: !!control.report && control.report.warningCount > 0
        text: qsTr("Acknowledge All Warnings")
        onClicked: control.report.acknowledgeAllWarnings()
    }
}
