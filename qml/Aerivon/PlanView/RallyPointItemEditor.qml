import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// One rally point: its number and position; a click makes it current, which shows its
// altitude with the altitude frame and the Delete button.
Rectangle {
    id: root

    required property var rallyPointController
    required property int pointIndex

    readonly property var _point: rallyPointController.pointList[pointIndex]
    readonly property bool _current: rallyPointController.currentIndex === pointIndex

    implicitHeight: pointColumn.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    radius: ScreenTools.defaultBorderRadius
    color: _current ? Qt.rgba(0.54, 0.31, 0.82, 0.15) : "transparent"
    border.color: Aerivon.globalPalette.borderSubtle

    MouseArea {
        anchors.fill: parent
        onClicked: root.rallyPointController.currentIndex = root.pointIndex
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
                text: qsTr("Rally Point %1").arg(root.pointIndex + 1) + "   "
                      + (root._point ? root._point.latitude.toFixed(5) + ", " + root._point.longitude.toFixed(5) : "")
            }
            MOXButton {
                objectName: "rallyPointEditor_delete"
                visible: root._current
                text: qsTr("Delete")
                small: true
                onClicked: root.rallyPointController.removePoint(root.pointIndex)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: root._current
            MOXLabel { text: qsTr("Altitude") }
            MOXTextField {
                objectName: "rallyPointEditor_altitude"
                Layout.fillWidth: true
                text: root._point ? root._point.altitude.toFixed(1) : ""
                onEditingFinished: {
                    var altitude = parseFloat(text)
                    if (!isNaN(altitude)) {
                        root.rallyPointController.setPointAltitude(root.pointIndex, altitude)
                    }
                }
            }
            MOXComboBox {
                objectName: "rallyPointEditor_frame"
                readonly property var _frames: [3, 0, 10]
                model: [qsTr("Relative"), qsTr("AMSL"), qsTr("Terrain")]
                currentIndex: root._point ? Math.max(0, _frames.indexOf(root._point.frame)) : 0
                onActivated: function(index) { root.rallyPointController.setPointFrame(root.pointIndex, _frames[index]) }
            }
        }
    }
}
