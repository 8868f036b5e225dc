import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// One rally point: its number and position; a click makes it current, which shows its
// coordinate fields, its altitude editor and the Delete button.
Rectangle {
    id: root

    required property var rallyPointController
    required property int pointIndex
    /// The plan's vehicle, whose firmware decides how rally altitudes are used.
    property var vehicle: null

    readonly property var _point: pointIndex >= 0 && pointIndex < rallyPointController.count ? rallyPointController.points.get(pointIndex) : null
    readonly property bool _current: _point !== null && rallyPointController.currentRallyPoint === _point

    implicitHeight: pointColumn.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    radius: ScreenTools.defaultBorderRadius
    color: _current ? Qt.rgba(0.54, 0.31, 0.82, 0.15) : "transparent"
    border.color: Aerivon.globalPalette.borderSubtle

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (root._point) {
                root.rallyPointController.currentRallyPoint = root._point
            }
        }
    }

    ColumnLayout {
        id: pointColumn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: ScreenTools.defaultFontPixelHeight / 4

        RowLayout {
            Layout.fillWidth: true
            MOXLabel {
                Layout.fillWidth: true
                font.bold: root._current
                elide: Text.ElideRight
                text: qsTr("Rally Point %1").arg(root.pointIndex + 1) + "   "
                      + (root._point ? root._point.coordinate.latitude.toFixed(5) + ", " + root._point.coordinate.longitude.toFixed(5) : "")
            }
            MOXButton {
                objectName: "rallyPointEditor_delete"
                visible: root._current
                text: qsTr("Delete")
                small: true
                onClicked: root.rallyPointController.removePoint(root._point)
            }
        }
        GridLayout {
            Layout.fillWidth: true
            visible: root._current
            columns: 2
            MOXLabel { text: qsTr("Latitude") }
            FactTextField {
                objectName: "rallyPointEditor_latitude"
                Layout.fillWidth: true
                fact: root._point ? root._point.latitude : null
            }
            MOXLabel { text: qsTr("Longitude") }
            FactTextField {
                objectName: "rallyPointEditor_longitude"
                Layout.fillWidth: true
                fact: root._point ? root._point.longitude : null
            }
            MOXLabel {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: ScreenTools.defaultFontPixelHeight / 3
                text: qsTr("Altitude")
            }
            RallyPointAltitudeEditor {
                objectName: "rallyPointEditor_altitudeEditor"
                Layout.fillWidth: true
                rallyPoint: root._current ? root._point : null
                vehicle: root.vehicle
            }
        }
    }
}
