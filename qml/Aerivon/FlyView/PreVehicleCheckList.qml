import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The checks done before a vehicle connects. They belong to no vehicle and keep their progress
// across connections; the pre-flight checklist waits for them.
Item {
    id: control
    objectName: "preVehicleCheckList"

    readonly property alias model: checks
    readonly property bool hasGroups: checks.count > 0
    property bool allChecksPassed: true

    implicitWidth: ScreenTools.defaultFontPixelWidth * 40
    implicitHeight: hasGroups ? mainColumn.implicitHeight : 0
    visible: hasGroups

    function reset() {
        checks.reset()
        allChecksPassed = checks.isPassed()
    }

    PreVehicleChecks { id: checks }

    ColumnLayout {
        id: mainColumn
        width: parent.width
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 0
            z: 1

            MOXButton {
                objectName: "preVehicleCheckListResetButton"
                anchors.right: parent.right
                visible: control.hasGroups
                text: qsTr("Reset")
                small: true
                onClicked: control.reset()
            }
        }

        Column {
            id: groupsColumn
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelHeight / 2

            function groupPassedChanged() {
                checks.updateGroupLocks()
                control.allChecksPassed = checks.isPassed()
            }

            // Automatic checks can pass before their group has a parent to tell.
            Repeater {
                model: checks
                onItemAdded: groupsColumn.groupPassedChanged()
            }
        }
    }
}
