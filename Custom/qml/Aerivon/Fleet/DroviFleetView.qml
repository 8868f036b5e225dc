import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The fleet of connected aircraft: the batch members (at most maximumAircraft), the reference
// leader and one card per status row of the operation journal, those with an issue of the current
// stage first. The stages (connection to recovery) count the aircraft with an issue each; the
// current one lists its issues beside the map and shows its own actions. The journal's rows are
// merged into the audit's rows model soon after a change and every 500 ms while the page is shown
// (a changed row tells only its changed values); the batch state comes from the fleet controller.
// The window is drawn anew whenever anything in it moves (the aircraft on the map, the viewed
// aircraft's attitude): the parts that change only with the rows are kept as pictures of their own
// (layers), drawn again only when they change, so that a frame of the moving map does not draw
// every card's text again.
Item {
    id: page
    objectName: "drovi_fleetView"

    readonly property var controller: Aerivon.corePlugin ? Aerivon.corePlugin.fleetController : null
    readonly property bool _busy: !!controller && controller.busy
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    /// Aircraft whose translated route must be generated again.
    readonly property var _regenerateIds: controller && controller.routeController
                                          ? controller.routeController.rows.filter(row => row.regenerate).map(row => row.vehicleId) : []
    /// The audit's status rows, brought up to date every 500 ms while the page is shown.
    readonly property var _rowsModel: controller ? controller.audit.rowsModel : null
    /// The controller's map routes, read again with the rows when they changed since.
    property var _mapRoutes: []
    property bool _mapRoutesChanged: true
    /// The translated-routes planning: the planning page beside the map, which draws the
    /// previewed tracks in place of the aircraft's own routes.
    property bool planning: false
    readonly property var _tracks: planning && controller && controller.routeController ? controller.routeController.tracks : []

    // The formation demonstration stops with the planning.
    onPlanningChanged: {
        if (!planning && controller && controller.formationPreview) {
            controller.formationPreview.pause()
        }
    }

    function selectedText() {
        if (!controller || controller.selectedCount === 0) {
            return qsTr("None selected")
        }
        return controller.selectedIds.map(id => (id < 10 ? "0" : "") + id).join("、")
    }

    /// Scrolls the page so that `item` shows whole; where it is taller than the page, its bottom
    /// (the newest text) shows.
    function bringIntoView(item) {
        if (!item || pageFlickable.height <= 0) {
            return
        }
        // An item shown a moment ago is placed by its layouts only at their next polish: they are
        // polished now, the inner ones first (their sizes make the outer ones') and once more
        // after the outer ones (which give the inner ones theirs).
        const layouts = []
        for (let above = item; above && above !== pageFlickable.contentItem; above = above.parent) {
            layouts.push(above)
        }
        layouts.forEach(each => each.ensurePolished())
        layouts.reverse().forEach(each => each.ensurePolished())
        const area = item.mapToItem(pageFlickable.contentItem, 0, 0, item.width, item.height)
        const margin = ScreenTools.defaultFontPixelHeight / 2
        let top = pageFlickable.contentY
        if (area.y - margin < top) {
            top = area.y - margin
        }
        if (area.y + area.height + margin > top + pageFlickable.height) {
            top = area.y + area.height + margin - pageFlickable.height
        }
        pageFlickable.contentY = Math.max(0, Math.min(top, pageFlickable.contentHeight - pageFlickable.height))
    }

    Timer {
        interval: 500
        repeat: true
        running: page.visible && !!page.controller
        triggeredOnStart: true
        onTriggered: {
            // A changed row updates only the delegates' values that changed. The map routes are
            // made a script array of script objects once here (slice): elements of a C++ list
            // are converted again at every access.
            page.controller.audit.updateRowsModel()
            if (page._mapRoutesChanged) {
                page._mapRoutesChanged = false
                page._mapRoutes = page.controller.mapRoutesSnapshot().slice()
            }
        }
    }
    Connections {
        target: page.controller
        function onMapRoutesChanged() { page._mapRoutesChanged = true }
    }
    // An event of the journal (an upload, a command's result, a batch) reaches the cards with the
    // next turn of the event loop, not at the next half second's merge; telemetry that changes a
    // row (a flight mode, an armed state) the journal merges by itself while the page merges.
    Connections {
        target: page.visible && page.controller ? page.controller.audit : null
        function onChanged() { Qt.callLater(page._mergeRows) }
    }
    function _mergeRows() {
        if (page.controller) {
            page.controller.audit.updateRowsModel()
        }
    }

    MOXPopupDialogFactory {
        id: gnssDialogFactory
        dialogComponent: Component {
            MOXPopupDialog {
                objectName: "drovi_gnssDialog"
                title: qsTr("Fleet RTK / GNSS status")
                buttons: Dialog.Close
                ScrollView {
                    implicitWidth: ScreenTools.defaultFontPixelWidth * 90
                    implicitHeight: Math.min(gnssPanel.implicitHeight, page.height * 0.7)
                    contentWidth: availableWidth
                    clip: true
                    DroviGnssPanel {
                        id: gnssPanel
                        width: parent ? parent.width : 0
                        model: page.controller ? page.controller.gnssModel : null
                        onInspectVehicle: (vehicleId) => {
                            page.controller.activate(vehicleId)
                            fleetMap.centreOnVehicle(vehicleId)
                        }
                        onCorrectionSourcesRequested: mainWindow.showTool(qsTr("RTK correction sources"),
                                                                          "qrc:/Custom/qml/Aerivon/Fleet/DroviRtkSourcesView.qml",
                                                                          "/InstrumentValueIcons/usb.svg")
                    }
                }
            }
        }
    }

    Component.onDestruction: {
        if (controller) {
            if (controller.formationPreview) {
                controller.formationPreview.pause()
            }
            controller.cancelPreparedAction()
            if (controller.routeController) {
                controller.routeController.invalidate()
            }
        }
    }

    // The page scrolls when the window is too low for the map and the status cards beside it.
    Flickable {
        id: pageFlickable
        objectName: "drovi_fleetPageFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, pageColumn.implicitHeight + ScreenTools.defaultFontPixelHeight * 2)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: pageColumn
        x: ScreenTools.defaultFontPixelHeight
        y: ScreenTools.defaultFontPixelHeight
        width: pageFlickable.width - ScreenTools.defaultFontPixelHeight * 2
        height: pageFlickable.contentHeight - ScreenTools.defaultFontPixelHeight * 2
        spacing: page._margin

        RowLayout {
            spacing: page._margin
            MOXLabel {
                objectName: "drovi_fleetTitle"
                Layout.fillWidth: true
                text: qsTr("reruzaraz Fleet control")
                font.bold: true
                font.pointSize: ScreenTools.mediumFontPointSize
            }
            MOXButton {
                objectName: "drovi_fleetRtkStatus"
                text: qsTr("RTK status")
                enabled: !!page.controller
                onClicked: gnssDialogFactory.open()
            }
            // The planning mode: each aircraft's own mission, or routes translated from the leader's.
            MOXButton {
                objectName: "drovi_fleetIndependentMissions"
                text: qsTr("Independent missions")
                checked: !page.planning
                onClicked: page.planning = false
            }
            MOXButton {
                objectName: "drovi_fleetRoutePlanning"
                text: qsTr("Translated routes")
                enabled: !!page.controller
                checked: page.planning
                onClicked: {
                    page.planning = true
                    stages.current = stages.planningStage
                }
            }
        }
        DroviFleetStages {
            id: stages
            layer.enabled: true
            Layout.fillWidth: true
            rowsModel: page._rowsModel
        }
        RowLayout {
            spacing: page._margin * 4
            MOXLabel {
                objectName: "drovi_fleetViewing"
                text: qsTr("Viewing: %1").arg(page._activeVehicle ? qsTr("Aircraft %1").arg(page._activeVehicle.id) : qsTr("No aircraft"))
            }
            MOXLabel {
                objectName: "drovi_fleetMembers"
                text: page.controller ? qsTr("Batch members: %1 / %2").arg(page.controller.selectedCount).arg(page.controller.maximumAircraft) : ""
            }
            MOXLabel {
                objectName: "drovi_fleetLeader"
                text: page.controller ? qsTr("Reference leader: %1").arg(page.controller.leaderId > 0 ? page.controller.leaderId : qsTr("Not set")) : ""
            }
        }

        // The aircraft list in the left column, the fleet map in the centre, the stage's issues, the
        // status cards and the viewed aircraft's attitude on the right (or the planning page).
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The row takes the height the page has, not its contents' (the status cards and the
            // list would make the page as tall as all of them and the map with it).
            Layout.preferredHeight: 1
            // The planning page beside the map needs more room than the status cards; the stage's
            // issues above the cards take room of their own, up to eight lines.
            Layout.minimumHeight: page.planning ? ScreenTools.defaultFontPixelHeight * 36
                                                : ScreenTools.defaultFontPixelHeight * 24
                                                  + Math.min(stageIssues.implicitHeight, ScreenTools.defaultFontPixelHeight * 8)
            spacing: page._margin

            ColumnLayout {
                id: listColumn
                objectName: "drovi_fleetListColumn"
                layer.enabled: true
                Layout.fillHeight: true
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 58
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 58
                spacing: page._margin / 2

                MOXLabel {
                    text: qsTr("Fleet · issues first")
                    font.bold: true
                }
                // The current stage's own action beside the list it acts on.
                Flow {
                    Layout.fillWidth: true
                    spacing: page._margin / 2
                    MOXButton {
                        objectName: "drovi_fleetConfigureConnections"
                        visible: stages.current === stages.connectionStage
                        text: qsTr("Configure connections")
                        onClicked: mainWindow.showSettingsTool("reruzaraz")
                    }
                    MOXButton {
                        objectName: "drovi_fleetReadback"
                        visible: stages.current === stages.transferStage
                        text: qsTr("Read back selected missions")
                        enabled: !!page.controller && page.controller.selectedCount > 0 && !page._busy && !page.controller.readbackBusy
                        onClicked: page.controller.readSelectedMissions()
                    }
                    MOXButton {
                        objectName: "drovi_fleetSelectAll"
                        text: qsTr("Select all")
                        enabled: !!page.controller && !page._busy
                        onClicked: page.controller.selectAll(true)
                    }
                    MOXButton {
                        objectName: "drovi_fleetClear"
                        text: qsTr("Clear")
                        enabled: !!page.controller && !page._busy
                        onClicked: page.controller.selectAll(false)
                    }
                    MOXButton {
                        objectName: "drovi_fleetAddSimulated"
                        visible: ScreenTools.isDebug
                        text: qsTr("Add simulated aircraft")
                        enabled: !!page.controller
                        onClicked: page.controller.addSimulatedAircraft()
                    }
                }

                MOXLabel {
                    objectName: "drovi_fleetWaiting"
                    visible: fleetList.count === 0
                    text: qsTr("Waiting for aircraft heartbeat")
                    color: Aerivon.globalPalette.textSecondary
                }

                ListView {
                    id: fleetList
                    objectName: "drovi_fleetList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: page._margin
                    ScrollBar.vertical: ScrollBar {}
                    // One card per status row of the journal, those with an issue of the current stage first.
                    model: DroviFleetRowsView {
                        rows: page._rowsModel
                        issueStage: stages.current
                        issuesFirst: true
                    }

                    delegate: ColumnLayout {
                        id: card
                        // The row's values as the model's roles: each binding follows its own.
                        readonly property var row: model
                        readonly property int vehicleId: row.vehicleId
                        readonly property bool connected: !!row.connected
                        readonly property bool _selected: !!page.controller && page.controller.selectedIds.indexOf(vehicleId) >= 0
                        objectName: "drovi_fleetRow_" + vehicleId
                        width: fleetList.width - page._margin
                        spacing: 0

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: page._margin / 2
                            MOXCheckBox {
                                objectName: "drovi_fleetSelect_" + card.vehicleId
                                checked: card._selected
                                enabled: card.connected && !page._busy
                                onClicked: {
                                    page.controller.setSelected(card.vehicleId, checked)
                                    // The controller decides; the box shows its selection again.
                                    checked = Qt.binding(() => card._selected)
                                }
                            }
                            MOXButton {
                                objectName: "drovi_fleetActivate_" + card.vehicleId
                                text: qsTr("Aircraft %1 · SysID %1").arg(card.vehicleId)
                                enabled: card.connected
                                onClicked: {
                                    if (page.controller.activate(card.vehicleId)) {
                                        fleetMap.centreOnVehicle(card.vehicleId)
                                    }
                                }
                            }
                            Item { Layout.fillWidth: true }
                            MOXButton {
                                objectName: "drovi_fleetIndependentRoute_" + card.vehicleId
                                text: qsTr("Independent route")
                                enabled: card.connected
                                onClicked: {
                                    if (page.controller.activate(card.vehicleId)) {
                                        mainWindow.showPlanView()
                                    }
                                }
                            }
                        }
                        MOXLabel {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: qsTr("%1 · %2 · %3 · Mission items: %4")
                                .arg(card.row.fresh ? qsTr("Online") : qsTr("Link lost"))
                                .arg(card.row.mode)
                                .arg(card.row.armed)
                                .arg(card.row.missionCount)
                        }
                        MOXLabel {
                            objectName: "drovi_fleetMissionVersion_" + card.vehicleId
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            visible: text !== ""
                            text: card.row.missionVersion ? qsTr("Mission %1").arg(card.row.missionVersion) : ""
                        }
                        MOXLabel {
                            objectName: "drovi_fleetRowIssue_" + card.vehicleId
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            visible: text !== ""
                            text: stages.issuesOf(card.row, stages.current).join(" · ")
                            color: Aerivon.globalPalette.warningText
                        }
                        MOXLabel {
                            objectName: "drovi_fleetRegenerate_" + card.vehicleId
                            visible: page._regenerateIds.indexOf(card.vehicleId) >= 0
                            text: qsTr("Regenerate translated route")
                            color: Aerivon.globalPalette.warningText
                        }
                    }
                }
            }

            DroviFleetMap {
                id: fleetMap
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                routes: page._mapRoutes
                statusRows: page._rowsModel ? page._rowsModel.routeIssues : []
                translatedPreview: page.planning
                tracks: page._tracks
                viewedVehicleId: page._activeVehicle ? page._activeVehicle.id : -1
                onVehicleChosen: (vehicleId) => page.controller.activate(vehicleId)
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                visible: !page.planning
                spacing: page._margin

                ScrollView {
                    id: statusScroll
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    clip: true

                    // The current stage's issues above the status cards, scrolling with them.
                    ColumnLayout {
                        width: parent ? parent.width : 0
                        spacing: page._margin

                        DroviFleetStageIssues {
                            id: stageIssues
                            Layout.fillWidth: true
                            stages: stages
                            onFocusIssue: (vehicleId, coordinate) => fleetMap.focusIssue(vehicleId, coordinate)
                        }
                        DroviFleetStatusPanel {
                            id: statusPanel
                            Layout.fillWidth: true
                            // Only the cards in view are drawn.
                            shownTop: statusScroll.contentItem.contentY - y
                            shownBottom: shownTop + statusScroll.height
                            controller: page.controller
                            viewedVehicleId: page._activeVehicle ? page._activeVehicle.id : -1
                            liveModel: page._rowsModel
                            onShowIssue: (vehicleId, coordinate) => fleetMap.focusIssue(vehicleId, coordinate)
                        }
                    }
                }

                DroviAttitudeCard {
                    objectName: "drovi_fleetAttitudeCard"
                    Layout.fillWidth: true
                    vehicle: page._activeVehicle
                    compact: true
                    viewButtonVisible: false
                }
            }

            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                active: page.planning
                visible: active
                sourceComponent: DroviFleetPlanning {
                    fleet: page.controller
                    onCloseRequested: page.planning = false
                }
            }
        }

        DroviPreflightPanel {
            Layout.fillWidth: true
            layer.enabled: true
            controller: page.controller
            onActionPrepared: (action) => actionsPanel.prepare(action)
            onStageShown: (item) => page.bringIntoView(item)
        }

        MOXLabel {
            id: fleetError
            objectName: "drovi_fleetError"
            Layout.fillWidth: true
            visible: !!page.controller && page.controller.lastError !== ""
            wrapMode: Text.WordWrap
            text: page.controller ? page.controller.lastError : ""
            color: Aerivon.globalPalette.warningText
        }
        MOXLabel {
            objectName: "drovi_fleetTargets"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Operation targets · Selected: %1").arg(page.selectedText())
        }
        // What a batch reports, a refusal or the aircraft's results, is brought into view as the
        // preflight's stage texts are: below the window's edge an operator saw nothing happen.
        DroviFleetActionsPanel {
            id: actionsPanel
            Layout.fillWidth: true
            layer.enabled: true
            controller: page.controller
            onRefused: page.bringIntoView(fleetError)
            onExecuted: page.bringIntoView(actionsPanel.resultsItem)
        }
    }

    }
}
