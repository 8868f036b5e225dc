import QtQuick
import QtQuick.Layouts
import Aerivon.Controls
import MOX

// The GPS state a calibration needs: a dot red, orange or green by the fix level, then the
// summary and the detail of the GPS readiness result.
RowLayout {
    id: status

    /// A GPS readiness result: { ready, level ("none", "poor", "good"), summary, detail, message }.
    property var gps: ({ ready: false, level: "none", summary: "", detail: "", message: "" })

    MOXPalette { id: statusPalette }

    spacing: ScreenTools.defaultFontPixelWidth / 2

    Rectangle {
        objectName: "sensorsGpsStatus_dot"
        Layout.alignment: Qt.AlignVCenter
        implicitWidth: ScreenTools.defaultFontPixelHeight / 2
        implicitHeight: implicitWidth
        radius: width / 2
        color: status.gps.level === "good" ? statusPalette.colorGreen
             : status.gps.level === "poor" ? statusPalette.colorOrange : statusPalette.colorRed
    }
    MOXLabel {
        objectName: "sensorsGpsStatus_text"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: status.gps.summary + "  " + status.gps.detail
        font.pointSize: ScreenTools.smallFontPointSize
    }
}
