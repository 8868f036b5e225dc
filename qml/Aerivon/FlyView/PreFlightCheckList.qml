import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The pre-flight checklist of the active vehicle's type. Its result is written to the vehicle's
// checklist state, which the status indicator and the arm command read.
Item {
    id: control
    objectName: "preFlightCheckList"

    property bool allChecksPassed: false
    property bool prerequisitesPassed: true
    readonly property bool checklistPassed: allChecksPassed && prerequisitesPassed
    readonly property var vehicleCopy: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    property var _checkListModel: null
    property string _checkListUrl: ""

    implicitWidth: ScreenTools.defaultFontPixelWidth * 40
    implicitHeight: mainColumn.implicitHeight

    // The checklist file for a vehicle (the offline-editing vehicle stands in without one).
    function checklistUrlFor(vehicle) {
        const base = "qrc:/qml/Aerivon/FlyView/"
        if (!vehicle) {
            return base + "DefaultChecklist.qml"
        }
        if (vehicle.multiRotor) return base + "MultiRotorChecklist.qml"
        if (vehicle.vtol) return base + "VTOLChecklist.qml"
        if (vehicle.rover) return base + "RoverChecklist.qml"
        if (vehicle.sub) return base + "SubChecklist.qml"
        if (vehicle.fixedWing) return base + "FixedWingChecklist.qml"
        return base + "DefaultChecklist.qml"
    }

    function _updateModel() {
        const manager = Aerivon.multiVehicleManager
        const vehicle = vehicleCopy ? vehicleCopy : (manager ? manager.offlineEditingVehicle : null)
        const url = checklistUrlFor(vehicle)
        if (url === _checkListUrl && _checkListModel) {
            return
        }
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("Checklist failed to load", url, component.errorString())
            return
        }
        const old = _checkListModel
        _checkListModel = component.createObject(control, { prerequisitesPassed: Qt.binding(() => control.prerequisitesPassed) })
        _checkListUrl = url
        if (old) {
            old.destroy()
        }
        groupsColumn.groupPassedChanged()
    }

    function reset() {
        if (_checkListModel) {
            _checkListModel.reset()
            allChecksPassed = _checkListModel.isPassed()
        }
    }


    onChecklistPassedChanged: {
        if (vehicleCopy) {
            vehicleCopy.checkListState = checklistPassed ? Vehicle.CheckListPassed : Vehicle.CheckListFailed
        }
    }
    onVehicleCopyChanged: {
        if (_checkListModel) {
            _checkListModel.reset()
        }
        if (visible) {
            _updateModel()
        }
        allChecksPassed = _checkListModel ? _checkListModel.isPassed() : false
    }
    onVisibleChanged: if (visible && vehicleCopy) _updateModel()
    Component.onCompleted: _updateModel()

    ColumnLayout {
        id: mainColumn
        width: parent.width
        spacing: 0

        // The reset button floats over the empty right side of the first group's header.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 0
            z: 1

            MOXButton {
                objectName: "preFlightCheckListResetButton"
                anchors.right: parent.right
                anchors.top: parent.top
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
                if (control._checkListModel) {
                    control._checkListModel.updateGroupLocks()
                    control.allChecksPassed = control._checkListModel.isPassed()
                }
            }

            Repeater {
                model: control._checkListModel
            }
        }
    }
}
