import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Moving the whole mission: shift it by metres east, north and up, turn it clockwise about home,
// or move it so that home lands on the map's centre. Takeoff and landing items move only when
// asked to. Everything needs the planned home position.
ColumnLayout {
    id: root

    required property var missionController
    /// The coordinate "Move home to map centre" moves the mission to.
    property var mapCenter

    readonly property bool _homeSet: missionController.homePositionSet

    function _number(field) {
        var value = parseFloat(field.text)
        return isNaN(value) ? 0 : value
    }

    spacing: ScreenTools.defaultFontPixelHeight / 4

    MOXLabel {
        visible: !root._homeSet
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Home position must be set to transform the mission.")
    }
    GridLayout {
        enabled: root._homeSet
        columns: 6
        MOXLabel { text: qsTr("East") }
        MOXTextField { id: eastField; objectName: "transformEditor_east"; text: "0"; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8 }
        MOXLabel { text: qsTr("North") }
        MOXTextField { id: northField; objectName: "transformEditor_north"; text: "0"; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8 }
        MOXLabel { text: qsTr("Up") }
        MOXTextField { id: upField; objectName: "transformEditor_up"; text: "0"; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8 }
    }
    RowLayout {
        enabled: root._homeSet
        MOXCheckBox { id: takeoffBox; text: qsTr("Also move takeoff items") }
        MOXCheckBox { id: landingBox; text: qsTr("Also move landing items") }
    }
    MOXLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
        text: qsTr("Note: Home altitude is not modified.")
    }
    RowLayout {
        enabled: root._homeSet
        MOXButton {
            objectName: "transformEditor_applyOffset"
            text: qsTr("Apply Offset")
            onClicked: root.missionController.offsetMission(root._number(eastField), root._number(northField), root._number(upField),
                                                            takeoffBox.checked, landingBox.checked)
        }
        MOXLabel { text: qsTr("Clockwise") }
        MOXTextField { id: rotateField; objectName: "transformEditor_degrees"; text: "0"; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8 }
        MOXButton {
            objectName: "transformEditor_applyRotation"
            text: qsTr("Apply Rotation")
            onClicked: root.missionController.rotateMission(root._number(rotateField), takeoffBox.checked, landingBox.checked)
        }
    }
    MOXButton {
        objectName: "transformEditor_moveHome"
        enabled: root._homeSet
        text: qsTr("Move home to map centre")
        onClicked: root.missionController.repositionMission(root.mapCenter, takeoffBox.checked, landingBox.checked)
    }
}
