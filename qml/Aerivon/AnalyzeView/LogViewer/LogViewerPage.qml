import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap
import Aerivon.LogViewer

// The log viewer: opens a DataFlash log, a ULog file or a telemetry log. The first two are read in
// the background and shown in charts, on a map, and as parameter and message tables; a telemetry
// log is replayed through a replay link and inspected in the MAVLink inspector.
AnalyzePage {
    id: logViewerPage

    objectName: "logViewerPage"
    pageComponent: pageComponent
    pageDescription: qsTr("Open and inspect DataFlash (.bin), PX4 ULog (.ulg), and telemetry (.tlog) logs in a unified workflow.")
    allowPopout: true

    property string pendingBinFile: ""
    readonly property alias logParser: pageParser
    readonly property alias logViewerController: pageController
    readonly property alias replayController: replayController
    readonly property bool isFirmwareLog: pageController.sourceType === LogViewerController.Bin
                                          || pageController.sourceType === LogViewerController.ULog
    readonly property var _logViewerSettings: Aerivon.settingsManager ? Aerivon.settingsManager.logViewerSettings : null
    readonly property bool xAxisShowLocalTime: _logViewerSettings ? _logViewerSettings.xAxisShowLocalTime.rawValue : false
    readonly property var _app: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
    readonly property var _manager: Aerivon.multiVehicleManager

    // Map tab state.
    readonly property var gpsPath: pageParser.parseComplete ? pageParser.gpsPath() : []
    readonly property bool hasGpsPath: gpsPath.length >= 2
    readonly property string altitudeField: gpsPath.length > 0 ? pageParser.gpsAltitudeFieldName() : ""
    property bool markerVisible: false
    property var markerCoordinate: QtPositioning.coordinate()
    property bool altChartCollapsed: false
    property real sharedCursorTime: NaN
    property real sharedZoomMin: NaN
    property real sharedZoomMax: NaN

    // The page's views, reached while its body is loaded.
    readonly property var _body: pageItem
    readonly property var _chart: _body ? _body.logChart : null

    function clearLoadedLogState(clearControllerState) {
        // The replay ends with its link, so that its vehicle goes too.
        const replayLink = replayController.link
        replayController.isPlaying = false
        replayController.link = null
        if (replayLink) {
            Aerivon.linkManager.disconnectLink(replayLink)
        }
        pageParser.clear()
        pageController.setPlottableFields([])
        pageController.clearSelection()
        if (_body) {
            _body.parametersTab.applyFilter()
            _body.logChart.clearMarker()
            _body.logChart.refreshBinChart()
        }
        markerVisible = false
        sharedCursorTime = NaN
        sharedZoomMin = NaN
        sharedZoomMax = NaN
        if (clearControllerState) {
            pageController.clear()
        }
        // The track and chart arrays of a large log are the script engine's until it collects
        // them; then the freed memory goes back to the system.
        gc()
        pageParser.releaseFreedMemory()
    }

    function loadBinFile(file) {
        if (pageController.hasLoadedLog) {
            clearLoadedLogState(true)
        }
        pendingBinFile = file
        pageParser.startParsingAsync(file)
    }

    function openTelemetryLog(file) {
        clearLoadedLogState(true)
        const link = Aerivon.linkManager.startLogReplay(file)
        if (!link) {
            Aerivon.showMessageDialog(logViewerPage, qsTr("Log Viewer"), qsTr("Failed to start telemetry replay for the selected .tlog file."))
            return
        }
        replayController.link = link
        pageController.openTLog(file)
    }

    function openFile(file) {
        if (file.toLowerCase().endsWith(".tlog")) {
            openTelemetryLog(file)
        } else {
            loadBinFile(file)
        }
    }

    function chooseFile(filters) {
        fileDialog.nameFilters = filters
        fileDialog.openForLoad()
    }

    function chooseTelemetryLog() {
        const active = _manager ? _manager.activeVehicle : null
        if (active && active !== _manager.offlineEditingVehicle) {
            Aerivon.showMessageDialog(logViewerPage, qsTr("Log Viewer"), qsTr("Close active vehicle connections before starting telemetry replay."))
            return false
        }
        chooseFile([qsTr("Telemetry Logs (*.tlog *.TLOG)")])
        return true
    }

    function fileName(path) {
        const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"))
        return path.substring(cut + 1)
    }

    function startTimeText() {
        const start = pageParser.startTime
        if (start === null || start === undefined || isNaN(start.getTime()) || start.getTime() <= 0) {
            return qsTr("N/A")
        }
        return start.toLocaleString(Qt.locale(), Locale.ShortFormat)
    }

    // A zoom of either chart: the other follows it, and a shared cursor outside the new window
    // moves to its middle, with the map's marker.
    function _setSharedZoom(minX, maxX) {
        sharedZoomMin = minX
        sharedZoomMax = maxX
        if (!isNaN(sharedCursorTime) && (sharedCursorTime < minX || sharedCursorTime > maxX)) {
            _moveMarker((minX + maxX) / 2)
        }
    }

    function _moveMarker(t) {
        const coordinate = pageParser.gpsCoordAt(t)
        markerCoordinate = coordinate && coordinate.latitude !== undefined
                ? QtPositioning.coordinate(coordinate.latitude, coordinate.longitude) : QtPositioning.coordinate()
        markerVisible = true
        sharedCursorTime = t
    }

    Component.onDestruction: pageParser.clear()

    LogViewerController { id: pageController }
    LogFileParser { id: pageParser }
    LogReplayLinkController { id: replayController }

    Connections {
        target: pageParser
        function onParseFileFinished(filePath, ok, errorMessage) {
            if (filePath !== logViewerPage.pendingBinFile) {
                return
            }
            if (!ok) {
                Aerivon.showMessageDialog(logViewerPage, qsTr("Log Viewer"), errorMessage)
                logViewerPage.pendingBinFile = ""
                return
            }
            const body = logViewerPage._body
            if (body) {
                body.fieldsPanel.rebuildGroupedFields()
                body.parametersTab.applyFilter()
            } else {
                pageController.setPlottableFields(pageParser.plottableFields)
            }
            pageController.clearSelection()
            if (body) {
                body.logChart.clearMarker()
                body.logChart.refreshBinChart()
                Qt.callLater(function() { if (logViewerPage._body) logViewerPage._body.logChart.centerCursor() })
            }
            if (filePath.toLowerCase().endsWith(".ulg")) {
                pageController.openULogFile(filePath)
            } else {
                pageController.openBinLog(filePath)
            }
            logViewerPage.pendingBinFile = ""
        }
    }

    MOXFileDialog {
        id: fileDialog
        objectName: "logViewer_fileDialog"
        title: qsTr("Select log file")
        folder: logViewerPage._app ? logViewerPage._app.logSavePath : ""
        onAcceptedForLoad: (file) => logViewerPage.openFile(file)
    }

    Component {
        id: pageComponent

        ColumnLayout {
            id: body
            width: logViewerPage.availableWidth
            height: logViewerPage.availableHeight
            spacing: ScreenTools.defaultFontPixelHeight / 2

            readonly property alias logChart: logChart
            readonly property alias fieldsPanel: fieldsPanel
            readonly property alias parametersTab: parametersTab
            readonly property alias tabBar: tabBar
            readonly property alias flightMap: flightMap
            readonly property alias trackLine: trackLine
            readonly property var altChart: altChartLoader.item

            // ---- Tool row ---------------------------------------------------------------------
            RowLayout {
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelWidth

                MOXButton {
                    objectName: "logViewer_openBin"
                    text: qsTr("Open .bin")
                    visible: Aerivon.apmFirmwareSupported
                    onClicked: logViewerPage.chooseFile([qsTr("DataFlash Logs (*.bin *.BIN *.log *.LOG)")])
                }
                MOXButton {
                    objectName: "logViewer_openULog"
                    text: qsTr("Open .ulg")
                    onClicked: logViewerPage.chooseFile([qsTr("PX4 ULog Files (*.ulg *.ULG)")])
                }
                MOXButton {
                    objectName: "logViewer_openTLog"
                    text: qsTr("Open .tlog")
                    onClicked: logViewerPage.chooseTelemetryLog()
                }
                MOXButton {
                    objectName: "logViewer_clear"
                    text: qsTr("Clear")
                    enabled: pageController.hasLoadedLog
                    onClicked: logViewerPage.clearLoadedLogState(true)
                }
                MOXLabel {
                    objectName: "logViewer_fileName"
                    Layout.fillWidth: true
                    Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 10
                    text: pageController.hasLoadedLog ? logViewerPage.fileName(pageController.currentLogPath) : qsTr("No log selected")
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                }
                MOXLabel {
                    visible: pageController.hasLoadedLog && logViewerPage.isFirmwareLog
                    text: qsTr("Start time:") + " " + logViewerPage.startTimeText()
                }
                MOXLabel {
                    visible: pageController.hasLoadedLog && pageParser.detectedVehicleType !== ""
                    text: qsTr("Vehicle:") + " " + pageParser.detectedVehicleType
                    textFormat: Text.PlainText
                }
            }

            // ---- Progress row -----------------------------------------------------------------
            RowLayout {
                objectName: "logViewer_progress"
                Layout.fillWidth: true
                visible: pageParser.parsing
                MOXLabel { text: qsTr("Loading...") }
                Slider {
                    Layout.fillWidth: true
                    enabled: false
                    from: 0
                    to: 1
                    value: pageParser.parseProgress
                }
            }

            // ---- Replay row -------------------------------------------------------------------
            RowLayout {
                objectName: "logViewer_replayRow"
                Layout.fillWidth: true
                visible: pageController.sourceType === LogViewerController.TLog && replayController.link !== null
                spacing: ScreenTools.defaultFontPixelWidth

                readonly property var _speeds: [0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0]

                MOXButton {
                    objectName: "logViewer_playPause"
                    text: replayController.isPlaying ? qsTr("Pause") : qsTr("Play")
                    onClicked: replayController.isPlaying = !replayController.isPlaying
                }
                MOXComboBox {
                    objectName: "logViewer_speed"
                    model: ["0.1x", "0.25x", "0.5x", "1x", "2x", "5x", "10x"]
                    currentIndex: 3
                    onActivated: (index) => replayController.playbackSpeed = parent._speeds[index]
                }
                MOXLabel { text: replayController.playheadTime }
                Slider {
                    id: replaySlider
                    Layout.fillWidth: true
                    from: 0
                    to: 100
                    value: replayController.percentComplete
                    onMoved: replayController.percentComplete = value
                }
                MOXLabel { text: replayController.totalTime }
            }

            // ---- Tabs -------------------------------------------------------------------------
            MOXTabBar {
                id: tabBar
                objectName: "logViewer_tabs"
                Layout.fillWidth: true
                MOXTabButton { objectName: "logViewer_tabCharting"; text: qsTr("Charting") }
                MOXTabButton { objectName: "logViewer_tabMap"; text: qsTr("Map") }
                MOXTabButton { objectName: "logViewer_tabParameters"; text: qsTr("Parameters") }
                MOXTabButton { objectName: "logViewer_tabMessages"; text: qsTr("Messages") }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabBar.currentIndex

                // Charting.
                RowLayout {
                    spacing: ScreenTools.defaultFontPixelWidth

                    LogViewerFieldsPanel {
                        id: fieldsPanel
                        objectName: "logViewer_fieldsPanel"
                        Layout.fillHeight: true
                        Layout.preferredWidth: implicitWidth
                        visible: logViewerPage.isFirmwareLog || !pageController.hasLoadedLog
                        logParser: pageParser
                        logViewerController: pageController
                        onClearSelectedRequested: logChart.resetZoom()
                    }
                    LogViewerChart {
                        id: logChart
                        objectName: "logViewer_chart"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        visible: pageController.sourceType !== LogViewerController.TLog
                        logParser: pageParser
                        logViewerController: pageController
                        xAxisShowLocalTime: logViewerPage.xAxisShowLocalTime
                        onCursorMoved: (t) => {
                            logViewerPage._moveMarker(t)
                            if (body.altChart && body.altChart.visible) {
                                body.altChart.setSharedCursor(t)
                            }
                        }
                        onZoomApplied: (minX, maxX) => {
                            logViewerPage._setSharedZoom(minX, maxX)
                            if (body.altChart && body.altChart.visible) {
                                body.altChart.setSharedZoom(minX, maxX)
                            }
                        }
                    }
                    Loader {
                        objectName: "logViewer_inspector"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        active: pageController.sourceType === LogViewerController.TLog
                        visible: active
                        source: active ? "qrc:/qml/Aerivon/AnalyzeView/MAVLinkInspector/MAVLinkInspectorPage.qml" : ""

                        MOXLabel {
                            anchors.centerIn: parent
                            visible: parent.active && parent.status === Loader.Error
                            text: qsTr("Replaying the telemetry log; the MAVLink inspector could not be shown.")
                        }
                    }
                }

                // Map.
                ColumnLayout {
                    spacing: 0

                    Item {
                        id: mapArea
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        FlightMap {
                            id: flightMap
                            objectName: "logViewer_map"
                            anchors.fill: parent
                            mapName: "LogViewerMap"
                            allowGCSLocationCenter: true

                            MapPolyline {
                                id: trackLine
                                objectName: "logViewer_track"
                                path: logViewerPage.gpsPath
                                line.width: 3
                                line.color: Aerivon.globalPalette.colorRed
                            }
                            MapQuickItem {
                                objectName: "logViewer_marker"
                                visible: logViewerPage.markerVisible && logViewerPage.gpsPath.length > 0
                                         && logViewerPage.markerCoordinate && !isNaN(logViewerPage.markerCoordinate.latitude)
                                coordinate: logViewerPage.markerCoordinate
                                anchorPoint.x: markerDot.width / 2
                                anchorPoint.y: markerDot.height / 2
                                sourceItem: Rectangle {
                                    id: markerDot
                                    width: ScreenTools.defaultFontPixelHeight
                                    height: width
                                    radius: width / 2
                                    color: "yellow"
                                    border.color: "white"
                                    border.width: 2
                                }
                            }
                        }

                        // A map on a hidden tab has no size yet: the fit waits until it is shown.
                        property bool fitPending: false

                        // The view the last fit chose; while the operator has not moved away from
                        // it, a change of the map's size (the altitude chart coming or going, a
                        // resized window) fits the track again.
                        property var fittedCenter: null
                        property real fittedZoom: -1

                        function _stillFitted() {
                            return fittedCenter !== null && flightMap.zoomLevel === fittedZoom
                                    && flightMap.center.latitude === fittedCenter.latitude
                                    && flightMap.center.longitude === fittedCenter.longitude
                        }

                        function fitWhenShown() {
                            if (!(flightMap.visible && flightMap.width > 0 && flightMap.height > 0)) {
                                return
                            }
                            if (fitPending || _stillFitted()) {
                                fitPending = false
                                body.fitMapToTrack()
                            }
                        }

                        Connections {
                            target: pageParser
                            function onParseCompleteChanged() {
                                mapArea.fittedCenter = null
                                if (pageParser.parseComplete) {
                                    mapArea.fitPending = true
                                    Qt.callLater(mapArea.fitWhenShown)
                                }
                            }
                        }
                        Connections {
                            target: flightMap
                            function onVisibleChanged() { Qt.callLater(mapArea.fitWhenShown) }
                            function onWidthChanged() { Qt.callLater(mapArea.fitWhenShown) }
                            function onHeightChanged() { Qt.callLater(mapArea.fitWhenShown) }
                        }

                        MapScale {
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: ScreenTools.defaultFontPixelWidth
                            mapControl: flightMap
                        }

                        MOXLabel {
                            objectName: "logViewer_mapNotice"
                            anchors.centerIn: parent
                            visible: text !== ""
                            font.italic: true
                            text: pageParser.parseComplete ? (logViewerPage.hasGpsPath ? "" : qsTr("No GPS data found in this log"))
                                                          : qsTr("Load a log file to view the flight path")
                        }

                        Button {
                            id: collapseButton
                            readonly property string _name: logViewerPage.altChartCollapsed ? qsTr("Expand altitude chart") : qsTr("Collapse altitude chart")
                            objectName: "logViewer_altCollapse"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: ScreenTools.defaultFontPixelWidth
                            scale: 0.75
                            visible: logViewerPage.hasGpsPath && logViewerPage.altitudeField !== ""
                            flat: true
                            display: AbstractButton.IconOnly
                            icon.color: Aerivon.globalPalette.textPrimary
                            icon.source: logViewerPage.altChartCollapsed ? "/res/chevron-double-up.svg" : "/res/chevron-double-down.svg"
                            Accessible.name: _name
                            ToolTip.text: _name
                            ToolTip.visible: hovered
                            onClicked: logViewerPage.altChartCollapsed = !logViewerPage.altChartCollapsed
                        }
                    }

                    Loader {
                        id: altChartLoader
                        objectName: "logViewer_altChartLoader"
                        Layout.fillWidth: true
                        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 14
                        active: logViewerPage.hasGpsPath && logViewerPage.altitudeField !== ""
                        visible: active && !logViewerPage.altChartCollapsed
                        sourceComponent: LogViewerAltChart {
                            objectName: "logViewer_altChart"
                            logParser: pageParser
                            altFieldName: logViewerPage.altitudeField
                            xAxisShowLocalTime: logViewerPage.xAxisShowLocalTime
                            onMarkerChanged: (t) => {
                                logViewerPage._moveMarker(t)
                                logChart.setSharedCursor(t)
                            }
                            onMarkerCleared: logViewerPage.markerVisible = false
                            onZoomApplied: (minX, maxX) => {
                                logViewerPage._setSharedZoom(minX, maxX)
                                logChart.setSharedZoom(minX, maxX)
                            }
                        }
                        onVisibleChanged: {
                            if (visible && item) {
                                if (!isNaN(logViewerPage.sharedZoomMin)) {
                                    item.setSharedZoom(logViewerPage.sharedZoomMin, logViewerPage.sharedZoomMax)
                                }
                                if (!isNaN(logViewerPage.sharedCursorTime)) {
                                    item.setSharedCursor(logViewerPage.sharedCursorTime)
                                }
                            }
                        }
                    }
                }

                LogViewerParametersTab {
                    id: parametersTab
                    objectName: "logViewer_parameters"
                    logParser: pageParser
                }

                LogViewerMessagesTab {
                    objectName: "logViewer_messages"
                    logParser: pageParser
                }
            }

            function fitMapToTrack() {
                const path = logViewerPage.gpsPath
                if (path.length < 2) {
                    return
                }
                let north = -90, south = 90, west = 180, east = -180
                for (let i = 0; i < path.length; ++i) {
                    north = Math.max(north, path[i].latitude)
                    south = Math.min(south, path[i].latitude)
                    west = Math.min(west, path[i].longitude)
                    east = Math.max(east, path[i].longitude)
                }
                // A margin keeps the line's ends off the edges and clear of the scale and buttons.
                const latMargin = Math.max((north - south) * 0.08, 1e-5)
                const lonMargin = Math.max((east - west) * 0.08, 1e-5)
                flightMap.setVisibleRegion(QtPositioning.rectangle(
                    QtPositioning.coordinate(Math.min(90, north + latMargin), west - lonMargin),
                    QtPositioning.coordinate(Math.max(-90, south - latMargin), east + lonMargin)))
                mapArea.fittedCenter = flightMap.center
                mapArea.fittedZoom = flightMap.zoomLevel
            }
        }
    }
}
