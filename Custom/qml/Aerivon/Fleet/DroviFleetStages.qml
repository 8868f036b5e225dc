import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls

// The stages of a fleet operation as one button each, with the number of aircraft that have an
// issue of that stage; one stage is current. An aircraft's issues are read from its status row of
// the operation journal alone, so the buttons, the fleet list and the issue list agree: the rows
// model counts the rows with an issue per stage and the views order and filter by it, the texts
// are issuesOf a row.
RowLayout {
    id: stages
    objectName: "drovi_fleetStages"

    /// The journal's status rows (DroviFleetRowsModel), as the fleet view last merged them.
    property var rowsModel: null
    /// The current stage, one of the stage constants below.
    property int current: connectionStage

    readonly property int connectionStage: 0
    readonly property int planningStage: 1
    readonly property int transferStage: 2
    readonly property int preflightStage: 3
    readonly property int executionStage: 4
    readonly property int recoveryStage: 5

    readonly property var names: [qsTr("Connection"), qsTr("Planning"), qsTr("Upload / readback"),
                                  qsTr("Preflight"), qsTr("Execution"), qsTr("Recovery")]
    /// Per stage, the number of rows with an issue of that stage.
    readonly property var counts: rowsModel ? rowsModel.issueCounts : names.map(() => 0)

    /// The position an issue of `row` in `stage` concerns: the row's issue position for a stage
    /// that concerns the route, else invalid (it concerns the aircraft).
    function issueCoordinate(row, stage) {
        return _concernsRoute(stage) ? row.issueCoordinate : QtPositioning.coordinate()
    }

    // A read-back difference and a failed check name a mission item, whose position the map shows.
    function _concernsRoute(stage) {
        return stage === transferStage || stage === preflightStage
    }

    /// The texts of a status row's issues of `stage`; empty when it has none (the rows model's
    /// issue stages mark the same conditions).
    function issuesOf(row, stage) {
        const texts = []
        switch (stage) {
        case connectionStage:
            if (!row.connected) {
                texts.push(qsTr("Disconnected"))
            } else if (!row.fresh) {
                texts.push(qsTr("Heartbeat: %1").arg(row.heartbeat))
            }
            if (row.identity) {
                texts.push(row.identity)
            }
            if (row.connected && !row.parametersReady) {
                texts.push(qsTr("Parameters: %1").arg(row.parameters))
            }
            break
        case planningStage:
            if (row.connected && row.missionCount === 0) {
                texts.push(qsTr("No mission on the aircraft"))
            }
            break
        case transferStage:
            if (row.uploadState === "failed") {
                texts.push(qsTr("Mission transfer failed"))
            } else if (row.uploadState === "mismatch") {
                texts.push(qsTr("Read-back differs from the upload"))
            } else if (row.uploadState === "missing") {
                texts.push(qsTr("No uploaded mission to compare with"))
            }
            if (texts.length > 0 && row.readbackDetail) {
                texts.push(row.readbackDetail)
            }
            break
        case preflightStage:
            if (row.checkState === "failed") {
                texts.push(qsTr("Check failed"))
                if (row.checkDetail) {
                    texts.push(row.checkDetail)
                }
            } else if (row.checkState === "invalid") {
                texts.push(qsTr("Recheck required"))
            }
            break
        case executionStage:
            if (row.unsentStopped) {
                texts.push(qsTr("Start command not sent: further takeoffs stopped"))
            }
            // Attention that neither the link, the identity nor the check explains: a doubtful
            // outcome, or an armed target of a stopped dispatch.
            if (row.attention && row.fresh && !row.identity && row.checkState !== "failed") {
                texts.push(qsTr("Outcome: %1").arg(row.outcome))
            }
            break
        case recoveryStage:
            if (row.inBatch && row.canRecover && !row.recovered) {
                texts.push(row.recovery)
            }
            break
        }
        return texts
    }

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLayoutRepeater {
        model: stages.names
        delegate: MOXButton {
            required property string modelData
            required property int index
            objectName: "drovi_fleetStage_" + index
            Layout.fillWidth: true
            checked: stages.current === index
            text: modelData + " · " + qsTr("%1 issues").arg(stages.counts[index])
            textColor: stages.counts[index] > 0 ? Aerivon.globalPalette.warningText : Aerivon.globalPalette.textPrimary
            onClicked: stages.current = index
        }
    }
}
