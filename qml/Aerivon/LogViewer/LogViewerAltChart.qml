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

    property real _cursorAltitude: NaN
    readonly property bool _complete: logParser && logParser.parseComplete
    readonly property real _fullMin: altLine.fullMin
    readonly property real _fullMax: altLine.fullMax

    // The altitude over the window, thinned to the plot's pixel columns (first, lowest, highest
    // and last sample of each) and painted away from the GUI thread, at the plot's size of the
    // moment.
    readonly property LogChartLine _line: LogChartLine {
        id: altLine
        objectName: "logViewerAltChart_line"
        parent: root.lineLayer
        anchors.fill: parent
        logParser: root.logParser
        fieldName: root._complete ? root.altFieldName : ""
        viewMin: root.zoomMinX
        viewMax: root.zoomMaxX
        valueMin: root.yAxis.min
        valueMax: root.yAxis.max
        color: Aerivon.globalPalette.colorGreen
        lineWidth: 2
        onPointsChanged: root._showRange()
    }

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

    // With points drawn, the value axis spans them with a margin; without, it stays as it was.
    function _showRange() {
        if (altLine.pointCount === 0 || isNaN(altLine.minY)) {
            return
        }
        const pad = Math.max(1, (altLine.maxY - altLine.minY) * 0.05)
        yAxis.min = altLine.minY - pad
        yAxis.max = altLine.maxY + pad
        if (markerVisible) {
            _cursorAltitude = logParser.fieldValueAt(altFieldName, markerXValue)
        }
    }

    function _fixed(value) { return isNaN(value) ? "—" : Number(value).toFixed(1) + " m" }

    Component.onCompleted: {
        if (_complete) {
            _setRange()
            Qt.callLater(_placeMiddleCursor)
        }
    }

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
