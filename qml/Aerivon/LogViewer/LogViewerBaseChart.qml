import QtQuick
import QtCharts
import MOX
import Aerivon.Controls

// A time chart of the log viewer: x axis in seconds of the log's clock, zoom by dragging,
// a cursor placed by a click or moved by Shift+drag, a double click to show everything, and a
// popup at the cursor. Items declared inside the chart become extra rows of the popup.
Item {
    id: root

    required property var logParser
    property bool xAxisShowLocalTime: false
    property string yAxisTitle
    property real popupYOffset: 0
    readonly property alias graphsView: chartView
    readonly property alias xAxis: axisX
    readonly property alias yAxis: axisY
    readonly property alias colorBlockWidth: cursorPopup.colorBlockWidth
    readonly property alias popupWidth: cursorPopup.width
    default property alias popupRows: cursorPopup.rows
    readonly property rect plotArea: chartView.plotArea
    /// Covers the plot area, above the chart's grid: the lines (LogChartLine) are drawn here.
    readonly property alias lineLayer: lineLayer
    /// The height the cursor popup's rows may take: down to the chart's own bottom edge.
    readonly property real popupMaximumHeight: Math.max(0, height - chartView.plotArea.y - popupYOffset - ScreenTools.defaultFontPixelHeight)

    property bool markerVisible: false
    property real markerPixelX: 0
    property real markerXValue: 0
    property real fullMinX: 0
    property real fullMaxX: 1
    property real zoomMinX: 0
    property real zoomMaxX: 1
    /// False until a log's time range is set: the axis then has no time to label.
    property bool hasTimeRange: false

    // User actions only.
    signal cursorMoved(real t)
    signal zoomApplied(real minX, real maxX)
    // Every change, also shared ones.
    signal zoomRangeSet(real minX, real maxX)
    signal cursorPositionSet(real t)

    readonly property bool _rangeValid: axisX.max > axisX.min
    // The cursor is drawn, and its time told, only while it lies in the shown window (a shared
    // cursor can be set outside it).
    readonly property bool _markerInView: markerXValue >= axisX.min && markerXValue <= axisX.max
    readonly property int _tickCount: 6

    function clearRange() {
        initRange(0, 1)
        hasTimeRange = false
    }

    function initRange(minX, maxX) {
        hasTimeRange = true
        const pad = (maxX - minX) * 0.025
        fullMinX = Math.max(0, minX - pad)
        fullMaxX = maxX + pad
        zoomMinX = fullMinX
        zoomMaxX = fullMaxX
        axisX.min = fullMinX
        axisX.max = fullMaxX
        _updateMarkerPixel()
        zoomRangeSet(zoomMinX, zoomMaxX)
    }

    function _applyWindow(minX, maxX) {
        if (!(maxX > minX)) {
            return false
        }
        zoomMinX = minX
        zoomMaxX = maxX
        axisX.min = minX
        axisX.max = maxX
        if (markerVisible && (markerXValue < minX || markerXValue > maxX)) {
            markerXValue = (minX + maxX) / 2
        }
        _updateMarkerPixel()
        zoomRangeSet(minX, maxX)
        return true
    }

    function applyZoomRange(minX, maxX) {
        if (_applyWindow(minX, maxX)) {
            zoomApplied(minX, maxX)
        }
    }

    function setSharedZoom(minX, maxX) {
        _applyWindow(minX, maxX)
    }

    function setCursor(t) {
        if (!_rangeValid) {
            return
        }
        markerXValue = t
        markerVisible = true
        _updateMarkerPixel()
        cursorPositionSet(t)
    }

    function setSharedCursor(t) {
        setCursor(t)
    }

    function resetZoom() {
        applyZoomRange(fullMinX, fullMaxX)
    }

    function clearCursor() {
        markerVisible = false
    }

    function timeToPixel(t) {
        const area = chartView.plotArea
        return area.x + (t - axisX.min) / (axisX.max - axisX.min) * area.width
    }

    function pixelToTime(px) {
        const area = chartView.plotArea
        return area.width > 0 ? axisX.min + (px - area.x) / area.width * (axisX.max - axisX.min) : axisX.min
    }

    function _updateMarkerPixel() {
        markerPixelX = _rangeValid ? timeToPixel(markerXValue) : 0
    }

    // A cursor move by the user: clamped into the plot area.
    function _userCursorAtPixel(px) {
        const area = chartView.plotArea
        const clamped = Math.max(area.x, Math.min(area.x + area.width, px))
        markerXValue = pixelToTime(clamped)
        markerVisible = true
        _updateMarkerPixel()
        cursorPositionSet(markerXValue)
        cursorMoved(markerXValue)
    }

    function _pad(value) { return value < 10 ? "0" + value : String(value) }

    function _hasStartTime() {
        const start = logParser ? logParser.startTime : null
        return start !== null && start !== undefined && !isNaN(start.getTime()) && start.getTime() > 0
    }

    // Decimals the labels need so that ticks `step` seconds apart read differently.
    function _labelDecimals(step) {
        if (!(step > 0) || step >= 1) {
            return 0
        }
        return Math.min(3, Math.ceil(-Math.log10(step) - 1e-9))
    }

    function axisLabel(seconds, step) {
        if (xAxisShowLocalTime && _hasStartTime()) {
            const local = new Date(logParser.startTime.getTime() + seconds * 1000)
            return Qt.formatTime(local, Qt.locale().timeFormat(Locale.ShortFormat).toLowerCase().indexOf("a") >= 0 ? "h:mm:ss AP" : "HH:mm:ss")
        }
        const decimals = _labelDecimals(step)
        const scale = Math.pow(10, decimals)
        const rounded = Math.round(seconds * scale) / scale
        const whole = Math.floor(rounded)
        const hours = Math.floor(whole / 3600)
        const minutes = Math.floor((whole % 3600) / 60)
        const secs = whole % 60
        const fraction = decimals > 0 ? (rounded - whole).toFixed(decimals).substring(1) : ""
        if (hours > 0) {
            return hours + ":" + _pad(minutes) + ":" + _pad(secs) + fraction
        }
        if (minutes > 0) {
            return minutes + ":" + _pad(secs) + fraction
        }
        return secs + fraction + "s"
    }

    // Children declared by users of the chart go to the popup's rows; the chart's own items are
    // listed here.
    data: [
    MOXPalette { id: chartPalette },

    ChartView {
        id: chartView
        objectName: "logViewerChart_view"
        anchors.fill: parent
        antialiasing: true
        legend.visible: false
        backgroundColor: chartPalette.windowPanel
        plotAreaColor: chartPalette.windowPanel
        backgroundRoundness: 0
        margins.top: 0
        margins.bottom: ScreenTools.defaultFontPixelHeight * 2.5
        margins.left: 0
        margins.right: 0
        onPlotAreaChanged: root._updateMarkerPixel()

        ValueAxis {
            id: axisX
            min: 0
            max: 1
            labelFormat: "%.3f"
            labelsVisible: false
            tickCount: root._tickCount
            lineVisible: false
            gridLineColor: Qt.rgba(chartPalette.textPrimary.r, chartPalette.textPrimary.g, chartPalette.textPrimary.b, 0.25)
            minorGridLineColor: Qt.rgba(chartPalette.textPrimary.r, chartPalette.textPrimary.g, chartPalette.textPrimary.b, 0.12)
            titleText: root.xAxisShowLocalTime ? qsTr("Time (local)") : qsTr("Elapsed")
            // Drawn by the label below: with the axis' own labels hidden the chart gives its
            // title no room and shows "…".
            titleVisible: false
        }
        ValueAxis {
            id: axisY
            min: 0
            max: 1
            // The chart keeps the room its labels had before the range changed and cuts wider
            // ones short ("40…" for 400.00); showing the labels again makes it measure them anew.
            function _measureLabels() {
                labelsVisible = false
                labelsVisible = true
            }
            onMinChanged: Qt.callLater(_measureLabels)
            onMaxChanged: Qt.callLater(_measureLabels)
            titleText: root.yAxisTitle
            titleBrush: chartPalette.textPrimary
            titleFont.pointSize: ScreenTools.smallFontPointSize
            labelsColor: chartPalette.textPrimary
            labelsFont.family: ScreenTools.fixedFontFamily
            labelsFont.pointSize: ScreenTools.smallFontPointSize
            gridLineColor: Qt.rgba(chartPalette.textPrimary.r, chartPalette.textPrimary.g, chartPalette.textPrimary.b, 0.25)
        }
        // Keeps both axes attached to the chart before any series is made.
        LineSeries {
            id: axisHolder
            axisX: axisX
            axisY: axisY
            visible: false
        }
    },

    Item {
        id: lineLayer
        objectName: "logViewerChart_lines"
        x: chartView.plotArea.x
        y: chartView.plotArea.y
        width: chartView.plotArea.width
        height: chartView.plotArea.height
        clip: true
    },

    // Our own time labels under the plot (the axis' own can only print numbers).
    Repeater {
        model: root._tickCount
        MOXLabel {
            required property int index
            readonly property real _step: (axisX.max - axisX.min) / (root._tickCount - 1)
            readonly property real _value: axisX.min + index * _step
            objectName: "logViewerChart_timeLabel" + index
            visible: root.hasTimeRange
            x: Math.max(0, Math.min(root.width - width, root.timeToPixel(_value) - width / 2))
            y: chartView.plotArea.y + chartView.plotArea.height + 2
            text: root.axisLabel(_value, _step)
            font.family: ScreenTools.fixedFontFamily
            font.pointSize: ScreenTools.smallFontPointSize
        }
    },

    MOXLabel {
        objectName: "logViewerChart_axisTitle"
        visible: root.hasTimeRange
        x: chartView.plotArea.x + (chartView.plotArea.width - width) / 2
        y: chartView.plotArea.y + chartView.plotArea.height + 2 + ScreenTools.defaultFontPixelHeight
        text: axisX.titleText
        font.pointSize: ScreenTools.smallFontPointSize
    },

    Rectangle {
        id: zoomRect
        objectName: "logViewerChart_zoomRect"
        y: chartView.plotArea.y
        height: chartView.plotArea.height
        color: Qt.rgba(1, 1, 1, 0.2)
        border.color: chartPalette.accent
        border.width: 1
        visible: false
    },

    Rectangle {
        id: cursorLine
        objectName: "logViewerChart_cursor"
        x: root.markerPixelX
        y: chartView.plotArea.y
        width: 1
        height: chartView.plotArea.height
        color: chartPalette.textPrimary
        visible: root.markerVisible && root._rangeValid && root._markerInView
    },

    LogViewerCursorPopup {
        id: cursorPopup
        objectName: "logViewerChart_popup"
        cursorXValue: root.markerXValue
        logParser: root.logParser
        xAxisShowLocalTime: root.xAxisShowLocalTime
        zoomMinX: root.zoomMinX
        zoomMaxX: root.zoomMaxX
        plotAreaWidth: chartView.plotArea.width
        visible: cursorLine.visible
        y: chartView.plotArea.y + root.popupYOffset
        x: root.markerPixelX < chartView.plotArea.x + chartView.plotArea.width / 2
           ? chartView.plotArea.x + chartView.plotArea.width - width
           : chartView.plotArea.x
    },

    MouseArea {
        id: chartMouse
        objectName: "logViewerChart_mouse"
        x: chartView.plotArea.x
        y: chartView.plotArea.y
        width: chartView.plotArea.width
        height: chartView.plotArea.height
        enabled: root._rangeValid
        acceptedButtons: Qt.LeftButton
        preventStealing: true

        property bool _draggingCursor: false
        property bool _selecting: false
        property bool _zooming: false
        property bool _doubleClicked: false
        property real _pressX: 0

        onPressed: (mouse) => {
            _doubleClicked = false
            _pressX = mouse.x + x
            if (mouse.modifiers & Qt.ShiftModifier) {
                _draggingCursor = true
                root._userCursorAtPixel(_pressX)
            } else {
                _selecting = true
                _zooming = false
                zoomRect.visible = false
            }
        }
        onPositionChanged: (mouse) => {
            const px = Math.max(x, Math.min(x + width, mouse.x + x))
            if (_draggingCursor) {
                root._userCursorAtPixel(px)
            } else if (_selecting) {
                if (Math.abs(px - _pressX) >= ScreenTools.defaultFontPixelWidth / 2) {
                    _zooming = true
                }
                zoomRect.x = Math.min(px, _pressX)
                zoomRect.width = Math.abs(px - _pressX)
                zoomRect.visible = _zooming
            }
        }
        onReleased: (mouse) => {
            const px = mouse.x + x
            if (_draggingCursor) {
                _draggingCursor = false
            } else if (_selecting) {
                _selecting = false
                zoomRect.visible = false
                if (_zooming) {
                    _zooming = false
                    const a = root.pixelToTime(Math.max(x, Math.min(x + width, px)))
                    const b = root.pixelToTime(_pressX)
                    root.applyZoomRange(Math.min(a, b), Math.max(a, b))
                } else if (!_doubleClicked) {
                    root._userCursorAtPixel(px)
                }
            }
            _doubleClicked = false
        }
        onDoubleClicked: {
            _doubleClicked = true
            root.resetZoom()
            const middle = (root.fullMinX + root.fullMaxX) / 2
            root.setCursor(middle)
            root.cursorMoved(middle)
        }
    }
    ]
}
