import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Per-aircraft execution status of the fleet audit: one card per status row, the live rows or
// those of an archived batch, filtered to the aircraft that need attention or still wait for a
// confirmation. Receipts and the actual flight state are shown side by side, never merged.
ColumnLayout {
    id: panel
    objectName: "drovi_fleetStatusPanel"

    /// The fleet controller; its audit provides batch, history, journal and the actions.
    property var controller: null
    /// The aircraft the fleet view shows; the compact form shows only it.
    property int viewedVehicleId: -1
    /// The live rows (the audit's DroviFleetRowsModel), as the fleet view last merged them.
    property var liveModel: null
    property bool compact: false
    /// The part of the panel its host shows (panel coordinates): cards outside it are not drawn.
    property real shownTop: -Infinity
    property real shownBottom: Infinity

    /// The map shows the segment end point of an issue.
    signal showIssue(int vehicleId, var coordinate)

    // The aircraft whose details are open, by vehicle id: an opened card stays open while the
    // filter makes the cards again.
    property var _expandedIds: ({})

    readonly property var audit: controller ? controller.audit : null
    readonly property bool _live: batchChoice.currentIndex <= 0
    readonly property var _historyEntry: !_live && audit ? audit.history[batchChoice.currentIndex - 1] : null
    on_HistoryEntryChanged: historyRows.setRows(_historyEntry ? _historyEntry.rows : [])
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2

    // An archived batch's rows.
    DroviFleetRowsModel {
        id: historyRows
    }

    function checkText(state) {
        switch (state) {
        case "passed": return qsTr("Passed")
        case "failed": return qsTr("Failed")
        case "checking": return qsTr("Checking")
        case "invalid": return qsTr("Recheck required")
        default: return qsTr("Not checked")
        }
    }

    function uploadText(state) {
        switch (state) {
        case "uploaded": return qsTr("Uploaded, not yet read back")
        case "verified": return qsTr("Verified by read-back")
        case "mismatch": return qsTr("Read-back differs")
        case "failed": return qsTr("Failed")
        default: return qsTr("Not uploaded")
        }
    }

    spacing: _margin

    MOXLabel {
        text: qsTr("Per-aircraft execution status")
        font.bold: true
    }

    RowLayout {
        spacing: panel._margin
        MOXComboBox {
            id: filterChoice
            objectName: "drovi_statusFilter"
            model: [qsTr("All aircraft"), qsTr("Failures / attention"), qsTr("Awaiting confirmation")]
        }
        MOXComboBox {
            id: batchChoice
            objectName: "drovi_statusBatch"
            Layout.fillWidth: true
            model: {
                const names = [panel.audit && panel.audit.batch !== "" ? panel.audit.batch : qsTr("Live aircraft")]
                if (panel.audit) {
                    for (const entry of panel.audit.history) {
                        names.push(entry.batch)
                    }
                }
                return names
            }
        }
        MOXButton {
            objectName: "drovi_statusExport"
            text: qsTr("Export operation report")
            enabled: !!panel.audit
            onClicked: reportDialog.openForSave()
        }
    }

    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Command receipts and actual flight state are separate. Only new telemetry after dispatch confirms a target state. Stopping further takeoffs does not land aircraft; monitoring continues.")
    }

    MOXLayoutRepeater {
        // One card per aircraft for as long as it is shown: a card's values follow its row's
        // roles, so a press is never dropped by a card made again under it.
        model: DroviFleetRowsView {
            id: shownRows
            rows: panel._live ? panel.liveModel : historyRows
            requiredKey: filterChoice.currentIndex === 1 ? "attention" : (filterChoice.currentIndex === 2 ? "waiting" : "")
            vehicleId: panel.compact && filterChoice.currentIndex === 0 ? panel.viewedVehicleId : -1
        }

        delegate: Rectangle {
            id: card
            objectName: "drovi_statusCard_" + card.row.vehicleId
            readonly property var row: model
            readonly property bool _expanded: !!panel._expandedIds[card.row.vehicleId]
            readonly property bool _details: _expanded || card.row.checkState === "failed"

            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight + panel._margin * 2
            // Out of the host's view a card costs no drawing (fifty of them would, in every frame).
            opacity: (y + height >= panel.shownTop && y <= panel.shownBottom) ? 1 : 0
            color: "transparent"
            radius: panel._margin / 2
            border.width: card.row.attention ? 2 : 1
            border.color: card.row.attention ? Aerivon.globalPalette.warningText : Aerivon.globalPalette.borderSubtle

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.margins: panel._margin
                spacing: panel._margin / 2

                MOXLabel {
                    Layout.fillWidth: true
                    font.bold: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Aircraft %1 · %2 · %3").arg(card.row.vehicleId)
                        .arg(card.row.inBatch ? qsTr("Batch target") : qsTr("Monitor only")).arg(card.row.outcome)
                }
                MOXLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Receipts: arm %1 · start / mode %2 / %3").arg(card.row.armReceipt).arg(card.row.startReceipt).arg(card.row.modeReceipt)
                }
                MOXLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Mode: %1 · Actual: %2, %3 · Mission item: %4 · Preflight: %5")
                        .arg(card.row.mode).arg(card.row.armed).arg(card.row.airborne)
                        .arg(card.row.missionItem < 0 ? qsTr("Unknown") : card.row.missionItem)
                        .arg(panel.checkText(card.row.checkState))
                }
                MOXLabel {
                    objectName: "drovi_statusMission_" + card.row.vehicleId
                    visible: card.row.missionVersion !== "" || card.row.uploadState !== "missing"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Mission version: %1 · Upload: %2")
                        .arg(card.row.missionVersion !== "" ? card.row.missionVersion : qsTr("None"))
                        .arg(panel.uploadText(card.row.uploadState))
                }
                MOXLabel {
                    visible: card.row.unsentStopped
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: Aerivon.globalPalette.warningText
                    text: qsTr("Unsent start commands stopped · verify armed aircraft individually")
                }
                MOXLabel {
                    visible: card.row.identity !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: Aerivon.globalPalette.warningText
                    text: card.row.identity
                }
                MOXLabel {
                    visible: card._details
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Radio: %1 · Endpoint: %2 · Heartbeat: %3 · Parameters: %4 · Last heartbeat: %5 · Last known mode: %6")
                        .arg(card.row.radio).arg(card.row.endpoint).arg(card.row.heartbeat).arg(card.row.parameters)
                        .arg(card.row.lastUpdate).arg(card.row.lastMode)
                }
                MOXLabel {
                    visible: card._details
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Check: %1 · Issue item: %2 · Flight controller: %3 · Mission file: %4 · Snapshot: %5")
                        .arg(card.row.checkDetail).arg(card.row.issueItem).arg(card.row.flightMessage)
                        .arg(card.row.missionFile).arg(card.row.missionSnapshot)
                }
                RowLayout {
                    spacing: panel._margin
                    MOXButton {
                        objectName: "drovi_statusDetails_" + card.row.vehicleId
                        text: card._expanded ? qsTr("Hide details") : qsTr("Show details")
                        visible: card.row.checkState !== "failed"
                        onClicked: {
                            const open = Object.assign({}, panel._expandedIds)
                            open[card.row.vehicleId] = !card._expanded
                            panel._expandedIds = open
                        }
                    }
                    MOXButton {
                        objectName: "drovi_statusShowIssue_" + card.row.vehicleId
                        visible: isFinite(card.row.issueLatitude) && isFinite(card.row.issueLongitude)
                        text: qsTr("Show segment endpoint on map")
                        onClicked: panel.showIssue(card.row.vehicleId, card.row.issueCoordinate)
                    }
                    MOXButton {
                        objectName: "drovi_statusRecover_" + card.row.vehicleId
                        visible: card.row.canRecover && panel._live
                        text: qsTr("Confirm safe recovery on site")
                        onClicked: panel.audit.confirmRecovery(card.row.vehicleId)
                    }
                }
                MOXLabel {
                    text: card.row.recovery
                }
            }
        }
    }

    MOXLabel {
        objectName: "drovi_statusEmpty"
        visible: shownRows.count === 0
        text: qsTr("No matching aircraft")
    }
    MOXLabel {
        objectName: "drovi_statusJournal"
        Layout.fillWidth: true
        visible: !!panel.audit && panel.audit.journalPath !== ""
        wrapMode: Text.WrapAnywhere
        text: panel.audit ? qsTr("Operation journal: %1").arg(panel.audit.journalPath) : ""
    }
    MOXLabel {
        objectName: "drovi_statusStorageError"
        Layout.fillWidth: true
        visible: !!panel.audit && panel.audit.storageError !== ""
        wrapMode: Text.WordWrap
        color: Aerivon.globalPalette.warningText
        text: panel.audit ? panel.audit.storageError : ""
    }

    MOXFileDialog {
        id: reportDialog
        title: qsTr("Export fleet operation report")
        nameFilters: [qsTr("JSON report (*.json)")]
        defaultSuffix: "json"
        folder: Aerivon.settingsManager.appSettings.telemetrySavePath
        onAcceptedForSave: (file) => panel.audit.exportReport(file)
    }
}
