import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Emergency, critical and low battery levels (fractions of a full charge) drawn as one bar.
ColumnLayout {
    id: bar

    property real emergency: 0
    property real critical: 0
    property real low: 0

    MOXPalette { id: barPalette }

    spacing: 2

    Row {
        id: segments
        readonly property real _length: ScreenTools.defaultFontPixelWidth * 28
        Repeater {
            model: [[0, bar.emergency, barPalette.colorRed], [bar.emergency, bar.critical, barPalette.colorOrange],
                    [bar.critical, bar.low, barPalette.colorYellow], [bar.low, 1, barPalette.colorGreen]]
            Rectangle {
                required property var modelData
                width: Math.max(0, modelData[1] - modelData[0]) * segments._length
                height: ScreenTools.defaultFontPixelHeight * 0.75
                color: modelData[2]
            }
        }
    }
    MOXLabel {
        text: qsTr("Emergency %1%, critical %2%, low %3%").arg(Math.round(bar.emergency * 100)).arg(Math.round(bar.critical * 100)).arg(Math.round(bar.low * 100))
        font.pointSize: ScreenTools.smallFontPointSize
        color: barPalette.textSecondary
    }
}
