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

    // field name -> { line }: the line (a LogChartLine over the plot area) thins the field's samples
    // to the plot's pixel columns and paints them away from the GUI thread.
    property var _fieldState: ({})
    // event type -> { series, marks }: at most a mark per pixel column and type.
    property var _eventState: ({})
    property string cursorMode: ""
    property var cursorRows: []
    property var cursorEvents: []
    // Rows the popup has no room for.
    property int cursorMoreFields: 0
    property int cursorMoreEvents: 0
    property bool _axisScheduled: false
    property bool _cursorScheduled: false

    readonly property real _axisMin: baseChart.xAxis.min
    readonly property real _axisMax: baseChart.xAxis.max
    readonly property real _plotWidth: baseChart.plotArea.width
    readonly property int _pixelWidth: Math.max(1, Math.floor(_plotWidth))

    function fieldColor(fieldName) {
        const selection = logViewerController ? logViewerController.selectedFields : []
        const position = selection.indexOf(fieldName)
        return position >= 0 ? _selectionColors[position % _selectionColors.length] : logViewerController.fieldColor(fieldName)
    }
    function eventColor(eventType) { return logViewerController ? logViewerController.eventColor(eventType) : "white" }
    function modeColor(modeName) { return logParser ? logParser.modeColor(modeName) : "white" }

    function _dropFieldState(name) {
        _fieldState[name].line.destroy()
        delete _fieldState[name]
    }

    function _dropEventState() {
        for (const type in _eventState) {
            baseChart.graphsView.removeSeries(_eventState[type].series)
            _eventState[type].marks.destroy()
        }
        _eventState = ({})
    }

    // One scatter series per event type the log holds, fed by its marks.
    function _makeEventState() {
        _dropEventState()
        const types = logParser ? logParser.eventTypes : []
        const state = ({})
        for (let i = 0; i < types.length; ++i) {
            const type = types[i]
            const series = baseChart.graphsView.createSeries(ChartView.SeriesTypeScatter, "event-" + type, baseChart.xAxis, baseChart.yAxis)
            series.color = eventColor(type)
            series.borderColor = eventColor(type)
            series.markerSize = ScreenTools.defaultFontPixelHeight / 2
            const marks = marksComponent.createObject(root, {
                logParser: root.logParser,
                eventType: type,
                series: series,
                viewMin: Qt.binding(function() { return root._axisMin }),
                viewMax: Qt.binding(function() { return root._axisMax }),
                pixelWidth: Qt.binding(function() { return root._pixelWidth }),
                markY: Qt.binding(function() { return baseChart.yAxis.max })
            })
            state[type] = { series: series, marks: marks }
        }
        _eventState = state
    }

    function refreshBinChart() {
        for (const name in _fieldState) {
            _dropFieldState(name)
        }
        _fieldState = ({})
        if (logParser && logParser.minTimestamp >= 0 && logParser.maxTimestamp > logParser.minTimestamp) {
            baseChart.initRange(logParser.minTimestamp, logParser.maxTimestamp)
        } else {
            baseChart.clearRange()
        }
        baseChart.yAxis.min = 0
        baseChart.yAxis.max = 1
        _makeEventState()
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
        cursorMoreFields = 0
        cursorMoreEvents = 0
    }

    function applyZoomRange(minX, maxX) { baseChart.applyZoomRange(minX, maxX) }
    function setSharedZoom(minX, maxX) { baseChart.setSharedZoom(minX, maxX) }
    function setSharedCursor(t) { baseChart.setSharedCursor(t) }
    function resetZoom() { baseChart.resetZoom() }

    // The lines follow the controller's selection; each draws the chart's window by itself.
    function _followSelection() {
        if (!logParser || !logViewerController) {
            return
        }
        const selection = logViewerController.selectedFields
        for (const name in _fieldState) {
            if (selection.indexOf(name) < 0) {
                _dropFieldState(name)
            }
        }
        for (let i = 0; i < selection.length; ++i) {
            const name = selection[i]
            if (_fieldState[name]) {
                continue
            }
            const line = lineComponent.createObject(baseChart.lineLayer, {
                objectName: "logViewerChart_line_" + name,
                logParser: root.logParser,
                fieldName: name,
                lineWidth: 2,
                viewMin: Qt.binding(function() { return baseChart.zoomMinX }),
                viewMax: Qt.binding(function() { return baseChart.zoomMaxX }),
                valueMin: Qt.binding(function() { return baseChart.yAxis.min }),
                valueMax: Qt.binding(function() { return baseChart.yAxis.max })
            })
            line.anchors.fill = baseChart.lineLayer
            line.pointsChanged.connect(root._scheduleAxis)
            line.fullRangeChanged.connect(root._scheduleCursorRead)
            _fieldState[name] = { line: line }
        }
        for (let i = 0; i < selection.length; ++i) {
            _fieldState[selection[i]].line.color = fieldColor(selection[i])
        }
        _fieldState = _fieldState
        _scheduleAxis()
        _scheduleCursorRead()
    }

    function _scheduleAxis() {
        if (!_axisScheduled) {
            _axisScheduled = true
            Qt.callLater(_updateAxis)
        }
    }

    // The value axis spans what the lines hold of the window (a line still being worked out counts
    // with what it held, and updates the axis again when it is done).
    function _updateAxis() {
        _axisScheduled = false
        let minY = Infinity
        let maxY = -Infinity
        let lines = 0
        for (const name in _fieldState) {
            const line = _fieldState[name].line
            ++lines
            const low = isNaN(line.minY) ? 0 : line.minY
            const high = isNaN(line.maxY) ? 1 : line.maxY
            minY = Math.min(minY, low)
            maxY = Math.max(maxY, high)
        }
        if (lines === 0) {
            minY = 0
            maxY = 1
        } else if (minY === maxY) {
            maxY = minY + 1
        }
        baseChart.yAxis.min = minY
        baseChart.yAxis.max = maxY
    }

    function _scheduleCursorRead() {
        if (baseChart.markerVisible && !_cursorScheduled) {
            _cursorScheduled = true
            Qt.callLater(function() {
                root._cursorScheduled = false
                if (baseChart.markerVisible) {
                    root._readCursor(baseChart.markerXValue)
                }
            })
        }
    }

    // Height of the popup's rows, as drawn: a field's name (a second line when it is long) and its
    // values in the small font, an event's description (up to two lines).
    function _fieldRowHeight(name) {
        return lineProbe.implicitHeight * (name.length > 36 ? 2 : 1) + smallProbe.implicitHeight + _rowSpacing
    }
    readonly property real _rowSpacing: ScreenTools.defaultFontPixelHeight / 4
    readonly property real _eventRowHeight: 2 * lineProbe.implicitHeight + _rowSpacing
    readonly property real _moreRowHeight: smallProbe.implicitHeight + _rowSpacing
    readonly property int _maxEventRows: 10

    function _readCursor(t) {
        if (!logParser || !logViewerController) {
            return
        }
        cursorMode = logParser.modeAt(t)
        // The room the popup has below its time row, down to the chart's bottom edge.
        let room = baseChart.popupMaximumHeight - lineProbe.implicitHeight - _rowSpacing
        if (cursorMode !== "") {
            room -= lineProbe.implicitHeight + _rowSpacing
        }
        const rows = []
        const selection = logViewerController.selectedFields
        let moreFields = 0
        for (let i = 0; i < selection.length; ++i) {
            const value = logParser.fieldValueAt(selection[i], t)
            if (isNaN(value)) {
                continue
            }
            const needed = _fieldRowHeight(selection[i])
            if (moreFields > 0 || needed > room - (i + 1 < selection.length ? _moreRowHeight : 0)) {
                ++moreFields
                continue
            }
            room -= needed
            const entry = _fieldState[selection[i]]
            rows.push({ name: selection[i], color: fieldColor(selection[i]), value: value,
                        min: entry ? entry.line.fullMin : NaN, max: entry ? entry.line.fullMax : NaN })
        }
        if (moreFields > 0) {
            room -= _moreRowHeight
        }
        cursorRows = rows
        cursorMoreFields = moreFields
        const threshold = Math.max(0.05, (_axisMax - _axisMin) / 200)
        const total = logParser.eventCountNear(t, threshold)
        // With the note of how many more there are, when not all fit; never more rows than a
        // glance takes in.
        let fitting = Math.min(_maxEventRows, Math.max(0, Math.floor(room / _eventRowHeight)))
        if (fitting < total) {
            fitting = Math.min(fitting, Math.max(0, Math.floor((room - _moreRowHeight) / _eventRowHeight)))
        }
        const near = total > 0 && fitting > 0 ? logParser.eventsNear(t, threshold, fitting) : []
        const events = []
        for (let i = 0; i < near.length; ++i) {
            events.push({ color: eventColor(near[i].type), description: near[i].description })
        }
        cursorEvents = events
        cursorMoreEvents = total - events.length
    }

    function _fixed(value, decimals) { return isNaN(value) ? "—" : Number(value).toFixed(decimals) }

    Connections {
        target: root.logViewerController
        function onSelectedFieldsChanged() { Qt.callLater(root._followSelection) }
    }

    Component { id: lineComponent; LogChartLine { } }
    Component { id: marksComponent; LogChartEventMarks { } }
    // Measures of the popup's text lines.
    MOXLabel { id: lineProbe; visible: false; text: "Xg" }
    MOXLabel { id: smallProbe; visible: false; text: "Xg"; font.pointSize: ScreenTools.smallFontPointSize }

    ColumnLayout {
        anchors.fill: parent
        spacing: ScreenTools.defaultFontPixelHeight / 4

        // Timeline bars: modes, dropouts, events.
        // The rows stay for the life of the chart: their model holds no binding, so a new log never
        // makes the repeater rebuild children of the layout while it is arranging them (Qt 6.4's
        // layouts can then reach a destroyed child).
        MOXLayoutRepeater {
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
            onCursorPositionSet: (t) => root._readCursor(t)
            onZoomRangeSet: root._scheduleCursorRead()

            RowLayout {
                visible: root.cursorMode !== ""
                Rectangle { width: baseChart.colorBlockWidth; height: width; color: root.modeColor(root.cursorMode) }
                MOXLabel { text: qsTr("Mode:") }
                MOXLabel { text: root.cursorMode; font.bold: true; textFormat: Text.PlainText }
            }
            // Rows of the popup's column layout, renewed at every move of the cursor.
            MOXLayoutRepeater {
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
            MOXLabel {
                objectName: "logViewerChart_popupMoreFields"
                visible: root.cursorMoreFields > 0
                text: root.cursorMoreFields === 1 ? qsTr("1 more field") : qsTr("%1 more fields").arg(root.cursorMoreFields)
                font.pointSize: ScreenTools.smallFontPointSize
                font.italic: true
            }
            MOXLayoutRepeater {
                model: root.cursorEvents
                RowLayout {
                    required property var modelData
                    Rectangle { width: baseChart.colorBlockWidth; height: width; color: modelData.color }
                    MOXLabel {
                        objectName: "logViewerChart_popupEvent"
                        text: modelData.description
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 20
                    }
                }
            }
            MOXLabel {
                objectName: "logViewerChart_popupMoreEvents"
                visible: root.cursorMoreEvents > 0
                text: root.cursorMoreEvents === 1 ? qsTr("1 more event near the cursor")
                                                  : qsTr("%1 more events near the cursor").arg(root.cursorMoreEvents)
                font.pointSize: ScreenTools.smallFontPointSize
                font.italic: true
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
            // The known types in their order, then any other the log holds.
            readonly property var presentTypes: {
                const held = root.logParser ? root.logParser.eventTypes : []
                const present = []
                for (let i = 0; i < root._eventTypes.length; ++i) {
                    if (held.indexOf(root._eventTypes[i]) >= 0) {
                        present.push(root._eventTypes[i])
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
