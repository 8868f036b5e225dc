import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtCharts
import MOX
import Aerivon.Controls

// The log viewer's main chart: one line per selected field over the shown window, event marks at
// the top, bars of flight modes, logging dropouts and events above the plot, legends, and the
// cursor popup with the mode, the fields' values and the nearby events.
Item {
    id: root

    required property var logParser
    required property var logViewerController
    property bool xAxisShowLocalTime: false

    signal cursorMoved(real timestampSeconds)
    signal zoomApplied(real minX, real maxX)

    readonly property alias baseChart: baseChart
    readonly property var _selectionColors: ["#1E88E5", "#E53935", "#43A047", "#FB8C00", "#8E24AA", "#00ACC1",
        "#FDD835", "#D81B60", "#6D4C41", "#546E7A", "#3949AB", "#00897B"]
    readonly property var _eventTypes: ["mode", "event", "error", "warning"]
    readonly property var _eventLabels: ({ "mode": qsTr("Mode"), "event": qsTr("Event"), "error": qsTr("Error"), "warning": qsTr("Warning") })
    readonly property var _eventTypeColors: {
        const colors = ({})
        for (let i = 0; i < _eventTypes.length; ++i) {
            colors[_eventTypes[i]] = eventColor(_eventTypes[i])
        }
        return colors
    }

    // field name -> { series, minY, maxY }
    property var _fieldState: ({})
    // field name -> { min, max } over the whole log, replaced as a whole on every change
    property var _fullRanges: ({})
    // event type -> scatter series
    property var _eventSeries: ({})
    property string cursorMode: ""
    property var cursorRows: []
    property var cursorEvents: []
    property bool _updateScheduled: false

    readonly property real _axisMin: baseChart.xAxis.min
    readonly property real _axisMax: baseChart.xAxis.max
    readonly property real _plotWidth: baseChart.plotArea.width

    function fieldColor(fieldName) {
        const selection = logViewerController ? logViewerController.selectedFields : []
        const position = selection.indexOf(fieldName)
        return position >= 0 ? _selectionColors[position % _selectionColors.length] : logViewerController.fieldColor(fieldName)
    }
    function eventColor(eventType) { return logViewerController ? logViewerController.eventColor(eventType) : "white" }
    function modeColor(modeName) { return logParser ? logParser.modeColor(modeName) : "white" }

    function refreshBinChart() {
        const view = baseChart.graphsView
        for (const name in _fieldState) {
            view.removeSeries(_fieldState[name].series)
        }
        for (const type in _eventSeries) {
            view.removeSeries(_eventSeries[type])
        }
        _fieldState = ({})
        _fullRanges = ({})
        _eventSeries = ({})
        if (logParser && logParser.minTimestamp >= 0 && logParser.maxTimestamp > logParser.minTimestamp) {
            baseChart.initRange(logParser.minTimestamp, logParser.maxTimestamp)
        } else {
            baseChart.clearRange()
        }
        baseChart.yAxis.min = 0
        baseChart.yAxis.max = 1
    }

    function centerCursor() {
        if (_axisMax > _axisMin) {
            baseChart.setCursor((_axisMin + _axisMax) / 2)
        }
    }

    function clearMarker() {
        baseChart.clearCursor()
        cursorMode = ""
        cursorRows = []
        cursorEvents = []
    }

    function applyZoomRange(minX, maxX) { baseChart.applyZoomRange(minX, maxX) }
    function setSharedZoom(minX, maxX) { baseChart.setSharedZoom(minX, maxX) }
    function setSharedCursor(t) { baseChart.setSharedCursor(t) }
    function resetZoom() { baseChart.resetZoom() }

    function _scheduleUpdate() {
        if (!_updateScheduled) {
            _updateScheduled = true
            Qt.callLater(_updateSeries)
        }
    }

    function _updateSeries() {
        _updateScheduled = false
        if (!logParser || !logViewerController) {
            return
        }
        const view = baseChart.graphsView
        const selection = logViewerController.selectedFields
        const state = _fieldState
        for (const name in state) {
            if (selection.indexOf(name) < 0) {
                view.removeSeries(state[name].series)
                delete state[name]
            }
        }
        const pixelWidth = Math.max(1, Math.floor(_plotWidth))
        let minY = Infinity
        let maxY = -Infinity
        for (let i = 0; i < selection.length; ++i) {
            const name = selection[i]
            let entry = state[name]
            if (!entry) {
                const series = view.createSeries(ChartView.SeriesTypeLine, name, baseChart.xAxis, baseChart.yAxis)
                series.width = 2
                series.useOpenGL = false
                entry = { series: series, minY: 0, maxY: 1 }
                const range = logParser.fieldMinMax(name)
                if (range && range.min !== undefined && range.min <= range.max) {
                    const ranges = Object.assign({}, _fullRanges)
                    ranges[name] = { min: range.min, max: range.max }
                    _fullRanges = ranges
                }
                state[name] = entry
            }
            entry.series.clear()
            const points = logParser.fieldSamplesFiltered(name, baseChart.zoomMinX, baseChart.zoomMaxX, pixelWidth)
            if (points.length === 0) {
                entry.minY = 0
                entry.maxY = 1
            } else {
                let low = Infinity
                let high = -Infinity
                for (let p = 0; p < points.length; ++p) {
                    const point = points[p]
                    entry.series.append(point.x, point.y)
                    low = Math.min(low, point.y)
                    high = Math.max(high, point.y)
                }
                entry.minY = low
                entry.maxY = high
            }
            minY = Math.min(minY, entry.minY)
            maxY = Math.max(maxY, entry.maxY)
        }
        for (let i = 0; i < selection.length; ++i) {
            state[selection[i]].series.color = fieldColor(selection[i])
        }
        if (selection.length === 0) {
            minY = 0
            maxY = 1
        } else if (minY === maxY) {
            maxY = minY + 1
        }
        baseChart.yAxis.min = minY
        baseChart.yAxis.max = maxY
        _fieldState = state

        for (const type in _eventSeries) {
            view.removeSeries(_eventSeries[type])
        }
        const eventSeries = ({})
        // Only the events in the window: a long log can hold thousands.
        const events = _axisMax > _axisMin ? logParser.eventsNear((_axisMin + _axisMax) / 2, (_axisMax - _axisMin) / 2) : []
        for (let i = 0; i < events.length; ++i) {
            const event = events[i]
            let series = eventSeries[event.type]
            if (!series) {
                series = view.createSeries(ChartView.SeriesTypeScatter, "event-" + event.type, baseChart.xAxis, baseChart.yAxis)
                series.color = eventColor(event.type)
                series.borderColor = eventColor(event.type)
                series.markerSize = ScreenTools.defaultFontPixelHeight / 2
                eventSeries[event.type] = series
            }
            series.append(event.time, maxY)
        }
        _eventSeries = eventSeries
        if (baseChart.markerVisible) {
            Qt.callLater(_readCursor, baseChart.markerXValue)
        }
    }

    function _readCursor(t) {
        if (!logParser || !logViewerController) {
            return
        }
        cursorMode = logParser.modeAt(t)
        const rows = []
        const selection = logViewerController.selectedFields
        for (let i = 0; i < selection.length; ++i) {
            const value = logParser.fieldValueAt(selection[i], t)
            if (isNaN(value)) {
                continue
            }
            const range = _fullRanges[selection[i]]
            rows.push({ name: selection[i], color: fieldColor(selection[i]), value: value,
                        min: range ? range.min : NaN, max: range ? range.max : NaN })
        }
        cursorRows = rows
        const threshold = Math.max(0.05, (_axisMax - _axisMin) / 200)
        const near = logParser.eventsNear(t, threshold)
        const events = []
        for (let i = 0; i < near.length; ++i) {
            events.push({ color: eventColor(near[i].type), description: near[i].description })
        }
        cursorEvents = events
    }

    function _fixed(value, decimals) { return isNaN(value) ? "—" : Number(value).toFixed(decimals) }

    Connections {
        target: root.logViewerController
        function onSelectedFieldsChanged() { root._scheduleUpdate() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: ScreenTools.defaultFontPixelHeight / 4

        // Timeline bars: modes, dropouts, events.
        // The rows stay for the life of the chart: their model holds no binding, so a new log never
        // makes the repeater rebuild children of the layout while it is arranging them (Qt 6.4's
        // layouts can then reach a destroyed child).
        Repeater {
            model: [
                { key: "modes", label: qsTr("Modes") },
                { key: "dropouts", label: qsTr("Dropouts") },
                { key: "events", label: qsTr("Events") }
            ]

            // Placed by hand under the plot area's edges; a layout here would feed the plot's width
            // back into its own size.
            Item {
                id: barRow
                required property var modelData
                visible: !!root.logParser && bar.count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 0.8

                MOXLabel {
                    width: baseChart.plotArea.x
                    anchors.verticalCenter: parent.verticalCenter
                    text: barRow.modelData.label
                    font.bold: true
                    font.pointSize: ScreenTools.smallFontPointSize
                    elide: Text.ElideRight
                }
                // One item draws the whole bar, however many modes, dropouts or events the log has.
                LogTimelineBar {
                    id: bar
                    objectName: "logViewerChart_bar_" + barRow.modelData.key
                    x: baseChart.plotArea.x
                    anchors.verticalCenter: parent.verticalCenter
                    width: baseChart.plotArea.width
                    height: ScreenTools.defaultFontPixelHeight * 0.6
                    logParser: root.logParser
                    kind: barRow.modelData.key === "modes" ? LogTimelineBar.Modes
                                                           : barRow.modelData.key === "dropouts" ? LogTimelineBar.Dropouts : LogTimelineBar.Events
                    viewMin: root._axisMin
                    viewMax: root._axisMax
                    minimumWidth: kind === LogTimelineBar.Modes ? 1 : 2
                    color: kind === LogTimelineBar.Dropouts ? root.eventColor("error") : root.eventColor("other")
                    opacity: kind === LogTimelineBar.Dropouts ? 0.533 : 1
                    typeColors: root._eventTypeColors
                }
            }
        }

        LogViewerBaseChart {
            id: baseChart
            objectName: "logViewerChart_base"
            Layout.fillWidth: true
            Layout.fillHeight: true
            logParser: root.logParser
            xAxisShowLocalTime: root.xAxisShowLocalTime
            yAxisTitle: qsTr("Value")
            onCursorMoved: (t) => root.cursorMoved(t)
            onZoomApplied: (minX, maxX) => root.zoomApplied(minX, maxX)
            onZoomRangeSet: root._scheduleUpdate()
            onCursorPositionSet: (t) => root._readCursor(t)

            RowLayout {
                visible: root.cursorMode !== ""
                Rectangle { width: baseChart.colorBlockWidth; height: width; color: root.modeColor(root.cursorMode) }
                MOXLabel { text: qsTr("Mode:") }
                MOXLabel { text: root.cursorMode; font.bold: true; textFormat: Text.PlainText }
            }
            Repeater {
                model: root.cursorRows
                ColumnLayout {
                    required property var modelData
                    spacing: 0
                    RowLayout {
                        Rectangle { width: baseChart.colorBlockWidth; height: width; color: modelData.color }
                        // The whole name: an instance in brackets tells fields of the same
                        // message apart, so a long name wraps instead of losing its middle.
                        MOXLabel {
                            objectName: "logViewerChart_popupField"
                            text: modelData.name
                            textFormat: Text.PlainText
                            font.bold: true
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 40
                        }
                    }
                    MOXLabel {
                        text: qsTr("Current") + " " + root._fixed(modelData.value, 3) + "   " + qsTr("Min") + " " + root._fixed(modelData.min, 3)
                              + "   " + qsTr("Max") + " " + root._fixed(modelData.max, 3)
                        font.pointSize: ScreenTools.smallFontPointSize
                    }
                }
            }
            Repeater {
                model: root.cursorEvents
                RowLayout {
                    required property var modelData
                    Rectangle { width: baseChart.colorBlockWidth; height: width; color: modelData.color }
                    MOXLabel {
                        text: modelData.description
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 20
                    }
                }
            }
        }

        // Legends, hint and reset.
        Flow {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth
            visible: !!root.logParser && root.logParser.modeNames.length > 0

            MOXLabel { text: qsTr("Modes:"); font.bold: true }
            Repeater {
                model: root.logParser ? root.logParser.modeNames : []
                Row {
                    required property string modelData
                    spacing: ScreenTools.defaultFontPixelWidth / 2
                    Rectangle { width: baseChart.colorBlockWidth; height: width; anchors.verticalCenter: parent.verticalCenter; color: root.modeColor(modelData) }
                    MOXLabel { text: modelData; textFormat: Text.PlainText }
                }
            }
        }
        Flow {
            id: eventLegend
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth
            readonly property var presentTypes: {
                const present = []
                const events = root.logParser ? root.logParser.events : []
                for (let i = 0; i < root._eventTypes.length; ++i) {
                    for (let j = 0; j < events.length; ++j) {
                        if (events[j].type === root._eventTypes[i]) {
                            present.push(root._eventTypes[i])
                            break
                        }
                    }
                }
                return present
            }
            visible: presentTypes.length > 0

            MOXLabel { text: qsTr("Events:"); font.bold: true }
            Repeater {
                model: eventLegend.presentTypes
                Row {
                    required property string modelData
                    spacing: ScreenTools.defaultFontPixelWidth / 2
                    Rectangle { width: baseChart.colorBlockWidth; height: width; anchors.verticalCenter: parent.verticalCenter; color: root.eventColor(modelData) }
                    MOXLabel { text: root._eventLabels[modelData] !== undefined ? root._eventLabels[modelData] : modelData }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            MOXLabel {
                Layout.fillWidth: true
                text: qsTr("Click to place cursor. Shift+drag to move cursor. Drag to zoom X-axis. Double-click to reset zoom.")
                wrapMode: Text.WordWrap
                font.pointSize: ScreenTools.smallFontPointSize
            }
            MOXButton {
                objectName: "logViewerChart_resetZoom"
                text: qsTr("Reset Zoom")
                enabled: baseChart.zoomMinX !== baseChart.fullMinX || baseChart.zoomMaxX !== baseChart.fullMaxX
                onClicked: baseChart.resetZoom()
            }
        }
    }
}
