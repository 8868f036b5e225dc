import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The box beside a chart's cursor that tells the cursor's time (elapsed, and the local clock
// time when asked for); items declared inside it become extra rows below the time.
Rectangle {
    id: popup

    required property real cursorXValue
    required property var logParser
    required property bool xAxisShowLocalTime
    required property real zoomMinX
    required property real zoomMaxX
    required property real plotAreaWidth
    readonly property real colorBlockWidth: ScreenTools.defaultFontPixelHeight * 0.8
    default property alias rows: rowColumn.data
    readonly property alias timeText: timeLabel.text

    implicitWidth: column.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
    implicitHeight: column.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    width: implicitWidth
    height: implicitHeight
    radius: ScreenTools.defaultBorderRadius
    color: Aerivon.globalPalette.windowPanel
    border.color: Aerivon.globalPalette.borderSubtle
    opacity: 0.92

    readonly property int _decimals: {
        const secondsPerPixel = plotAreaWidth > 0 ? (zoomMaxX - zoomMinX) / plotAreaWidth : 1.0
        return secondsPerPixel < 0.1 ? 2 : (secondsPerPixel < 1.0 ? 1 : 0)
    }

    function _pad(value) { return value < 10 ? "0" + value : String(value) }

    function elapsedText(seconds, decimals) {
        // Rounded first, so that 59.999 s at two decimals reads 1:00.00, not 0:59.00 or 60.00s.
        const scale = Math.pow(10, decimals)
        const rounded = Math.round(seconds * scale) / scale
        const whole = Math.floor(rounded)
        const hours = Math.floor(whole / 3600)
        const minutes = Math.floor((whole % 3600) / 60)
        if (hours === 0 && minutes === 0) {
            return rounded.toFixed(decimals) + "s"
        }
        const fraction = decimals > 0 ? (rounded - whole).toFixed(decimals).substring(1) : ""
        const secs = _pad(whole % 60) + fraction
        return hours > 0 ? hours + ":" + _pad(minutes) + ":" + secs : minutes + ":" + secs
    }

    function _hasStartTime() {
        const start = logParser ? logParser.startTime : null
        return start !== null && start !== undefined && !isNaN(start.getTime()) && start.getTime() > 0
    }

    function text() {
        const elapsed = elapsedText(cursorXValue, _decimals)
        if (xAxisShowLocalTime && _hasStartTime()) {
            const local = new Date(logParser.startTime.getTime() + cursorXValue * 1000)
            return Qt.formatTime(local, Qt.locale().timeFormat(Locale.ShortFormat).toLowerCase().indexOf("a") >= 0 ? "h:mm:ss AP" : "HH:mm:ss")
                    + qsTr(" (local)  /  ") + elapsed + qsTr(" (elapsed)")
        }
        return elapsed + qsTr(" (elapsed)")
    }

    // Children declared by users of the popup go to `rows`; the popup's own content is listed here.
    data: [
    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: ScreenTools.defaultFontPixelHeight / 4

        MOXLabel {
            id: timeLabel
            objectName: "logViewerCursorPopup_time"
            text: popup.text()
            font.bold: true
        }
        ColumnLayout {
            id: rowColumn
            spacing: ScreenTools.defaultFontPixelHeight / 4
        }
    }
    ]
}
