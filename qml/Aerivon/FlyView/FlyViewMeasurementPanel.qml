import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The fly view's measurement under the map scale row: the result once both points are picked,
// else which point to pick next; "Clear" starts over, "Finish" ends measuring.
Rectangle {
    id: root
    objectName: "drovi_flyMeasurementPanel"

    property var measurement: null

    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2

    MOXPalette { id: panelPalette }

    visible: measurement !== null && measurement.active
    color: panelPalette.windowCard
    radius: ScreenTools.defaultFontPixelWidth / 2
    height: panelColumn.implicitHeight + 2 * _margin

    function resultText() {
        const m = measurement
        if (!m) {
            return ""
        }
        if (m.complete) {
            const bearing = isFinite(m.bearing) ? m.bearing.toFixed(1) : "\u2014"
            return qsTr("Distance %1 m · Initial bearing %2°").arg(m.distance.toFixed(2)).arg(bearing)
        }
        return m.pointA.isValid ? qsTr("Select endpoint B on the map") : qsTr("Select start point A on the map")
    }

    DeadMouseArea { anchors.fill: parent }

    ColumnLayout {
        id: panelColumn
        anchors.fill: parent
        anchors.margins: root._margin
        spacing: root._margin

        MOXLabel {
            objectName: "drovi_flyMeasurementResult"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.resultText()
        }
        RowLayout {
            spacing: root._margin
            MOXButton {
                objectName: "drovi_flyClearMeasurement"
                text: qsTr("Clear")
                onClicked: root.measurement.clear()
            }
            MOXButton {
                objectName: "drovi_flyFinishMeasurement"
                text: qsTr("Finish")
                onClicked: root.measurement.stop()
            }
        }
    }
}
