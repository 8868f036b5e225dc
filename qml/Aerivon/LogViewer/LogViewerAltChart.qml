import QtQuick
import QtQuick.Layouts
import QtCharts
import MOX
import Aerivon.Controls

// The small altitude chart under the log viewer's map: the GPS altitude over the shown window,
// with a cursor that the map marker follows.
LogViewerBaseChart {
    id: root

    required property string altFieldName

    signal markerChanged(real timestampSeconds)
    signal markerCleared()

    yAxisTitle: qsTr("Alt (m)")
    popupYOffset: ScreenTools.defaultFontPixelHeight * 0.4

    property var _series: null
    property real _fullMin: NaN
    property real _fullMax: NaN
    property real _cursorAltitude: NaN
    readonly property bool _complete: logParser && logParser.parseComplete

    function _placeMiddleCursor() {
        if (xAxis.max > xAxis.min) {
            const middle = (xAxis.min + xAxis.max) / 2
            setCursor(middle)
            markerChanged(middle)
        }
    }

    function _setRange() {
        if (logParser.minTimestamp >= 0 && logParser.maxTimestamp > logParser.minTimestamp) {
            initRange(logParser.minTimestamp, logParser.maxTimestamp)
        } else {
            clearRange()
        }
    }

    function _refresh() {
        if (!_series) {
            return
        }
        if (!_complete || altFieldName === "") {
            _series.clear()
            return
        }
        const points = logParser.fieldSamplesFiltered(altFieldName, zoomMinX, zoomMaxX, Math.max(1, Math.floor(plotArea.width)))
        _series.clear()
        if (points.length === 0) {
            return
        }
        let low = Infinity
        let high = -Infinity
        for (let i = 0; i < points.length; ++i) {
            _series.append(points[i].x, points[i].y)
            low = Math.min(low, points[i].y)
            high = Math.max(high, points[i].y)
        }
        const range = logParser.fieldMinMax(altFieldName)
        if (range && range.min !== undefined && range.min <= range.max) {
            _fullMin = range.min
            _fullMax = range.max
        } else {
            _fullMin = NaN
            _fullMax = NaN
        }
        const pad = Math.max(1, (high - low) * 0.05)
        yAxis.min = low - pad
        yAxis.max = high + pad
        if (markerVisible) {
            _cursorAltitude = logParser.fieldValueAt(altFieldName, markerXValue)
        }
    }

    function _fixed(value) { return isNaN(value) ? "—" : Number(value).toFixed(1) + " m" }

    Component.onCompleted: {
        _series = graphsView.createSeries(ChartView.SeriesTypeLine, "altitude", xAxis, yAxis)
        _series.color = Aerivon.globalPalette.colorGreen
        _series.width = 2
        if (_complete) {
            _setRange()
            Qt.callLater(_placeMiddleCursor)
        }
    }

    onZoomRangeSet: Qt.callLater(_refresh)
    onCursorPositionSet: (t) => { _cursorAltitude = _complete && altFieldName !== "" ? logParser.fieldValueAt(altFieldName, t) : NaN }
    onCursorMoved: (t) => markerChanged(t)
    onVisibleChanged: {
        if (visible && _complete && !markerVisible) {
            _placeMiddleCursor()
        }
    }

    Connections {
        target: root.logParser
        function onParseCompleteChanged() {
            if (!root.logParser.parseComplete) {
                if (root._series) {
                    root._series.clear()
                }
                root._fullMin = NaN
                root._fullMax = NaN
                root.markerCleared()
            } else {
                root._setRange()
                Qt.callLater(root._placeMiddleCursor)
            }
        }
    }

    // The whole name, as in the main chart's cursor box: a long one wraps instead of losing its
    // middle ("sensor_gp…ude_msl_m").
    MOXLabel {
        objectName: "logViewerAltChart_field"
        text: root.altFieldName
        font.bold: true
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        textFormat: Text.PlainText
        Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 40
    }
    MOXLabel { text: qsTr("Current") + " " + root._fixed(root._cursorAltitude) }
    MOXLabel {
        visible: !isNaN(root._fullMin)
        text: qsTr("Min") + " " + root._fixed(root._fullMin) + "   " + qsTr("Max") + " " + root._fixed(root._fullMax)
    }
}
