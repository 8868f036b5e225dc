import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The rally points of the plan: one row per point with its position, altitude and altitude
// frame; the current point (chosen here or on the map) can be edited and deleted. Points are
// added by clicking the map on the rally layer.
ColumnLayout {
    id: root

    required property var rallyPointController

    spacing: ScreenTools.defaultFontPixelHeight / 2

    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: root.rallyPointController.supported
              ? qsTr("Rally Points provide alternate landing points when performing a Return to Launch (RTL). Click in the map to add a point.")
              : qsTr("This vehicle does not support Rally Points.")
    }

    Repeater {
        model: root.rallyPointController.count
        Rectangle {
            id: pointRow
            required property int index
            readonly property var _point: root.rallyPointController.pointList[index]
            readonly property bool _current: root.rallyPointController.currentIndex === index
            objectName: "rallyPointEditor_point_" + index
            Layout.fillWidth: true
            implicitHeight: pointColumn.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
            radius: ScreenTools.defaultBorderRadius
            color: _current ? Qt.rgba(0.54, 0.31, 0.82, 0.15) : "transparent"
            border.color: Aerivon.globalPalette.borderSubtle

            MouseArea {
                anchors.fill: parent
                onClicked: root.rallyPointController.currentIndex = pointRow.index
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
                        font.bold: pointRow._current
                        text: qsTr("Rally Point %1").arg(pointRow.index + 1) + "   "
                              + (pointRow._point ? pointRow._point.latitude.toFixed(5) + ", " + pointRow._point.longitude.toFixed(5) : "")
                    }
                    MOXButton {
                        objectName: "rallyPointEditor_delete"
                        visible: pointRow._current
                        text: qsTr("Delete")
                        small: true
                        onClicked: root.rallyPointController.removePoint(pointRow.index)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    visible: pointRow._current
                    MOXLabel { text: qsTr("Altitude") }
                    MOXTextField {
                        objectName: "rallyPointEditor_altitude"
                        Layout.fillWidth: true
                        text: pointRow._point ? pointRow._point.altitude.toFixed(1) : ""
                        onEditingFinished: {
                            var altitude = parseFloat(text)
                            if (!isNaN(altitude)) {
                                root.rallyPointController.setPointAltitude(pointRow.index, altitude)
                            }
                        }
                    }
                    MOXComboBox {
                        objectName: "rallyPointEditor_frame"
                        readonly property var _frames: [3, 0, 10]
                        model: [qsTr("Relative"), qsTr("AMSL"), qsTr("Terrain")]
                        currentIndex: pointRow._point ? Math.max(0, _frames.indexOf(pointRow._point.frame)) : 0
                        onActivated: function(index) { root.rallyPointController.setPointFrame(pointRow.index, _frames[index]) }
                    }
                }
            }
        }
    }
}
