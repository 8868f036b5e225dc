import QtQuick
import QtQuick.Controls
import QtPositioning
import MOX
import Aerivon.Controls

// The menu of one mission item: move it to the vehicle's position or to the previous item's,
// type its position, and (advanced) show all of a simple item's values.
MOXMenu {
    id: root

    required property var missionController
    property var missionItem: null

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property bool _advanced: Aerivon.corePlugin ? Aerivon.corePlugin.showAdvancedUI : false
    readonly property int _index: missionItem && missionController ? missionController.visualItemIndexForObject(missionItem) : -1

    /// The item's coordinate keeping its altitude: moving an item sets where, not how high.
    function _moveTo(coordinate) {
        if (!missionItem || !coordinate || !coordinate.isValid) {
            return
        }
        const target = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude, missionItem.coordinate.altitude)
        missionItem.coordinate = target
    }

    function _editPosition() {
        if (!missionItem) {
            return
        }
        const survey = missionItem.isSurveyItem
        const dialog = positionDialogComponent.createObject(root.parent, survey
                ? { title: qsTr("Edit Center Position"), coordinate: missionItem.centerCoordinate }
                : { coordinate: missionItem.coordinate,
                    altitudeFact: missionItem.altitude !== undefined ? missionItem.altitude : null,
                    altitudeFrame: missionItem.altitudeFrame !== undefined ? missionItem.altitudeFrame : Aerivon.AltitudeFrameNone })
        dialog.open()
    }

    function _showAllValues() {
        if (!missionItem || !missionItem.isSimpleItem) {
            return
        }
        if (missionItem.rawEdit) {
            if (missionItem.friendlyEditAllowed) {
                missionItem.rawEdit = false
            } else {
                Aerivon.showMessageDialog(root, qsTr("Mission Edit"), qsTr("You have made changes to the mission item which cannot be shown in Simple Mode"), Dialog.Ok)
            }
        } else {
            missionItem.rawEdit = true
        }
    }

    MOXMenuItem {
        objectName: "missionItemMenu_toVehicle"
        text: qsTr("Move to vehicle position")
        enabled: root._activeVehicle !== null && root._activeVehicle.coordinate.isValid
                 && root.missionItem !== null && root.missionItem.specifiesCoordinate
        onTriggered: root._moveTo(root._activeVehicle.coordinate)
    }
    MOXMenuItem {
        objectName: "missionItemMenu_toPrevious"
        text: qsTr("Move to previous item position")
        enabled: root.missionController !== null && root.missionController.previousCoordinate.isValid
        onTriggered: root._moveTo(root.missionController.previousCoordinate)
    }
    MOXMenuItem {
        objectName: "missionItemMenu_editPosition"
        text: qsTr("Edit position...")
        enabled: root.missionItem !== null && (root.missionItem.specifiesCoordinate || root.missionItem.isSurveyItem)
        onTriggered: root._editPosition()
    }
    MOXMenuItem {
        objectName: "missionItemMenu_showAllValues"
        text: qsTr("Show all values")
        visible: root._advanced && root.missionItem !== null && root.missionItem.isSimpleItem
        checkable: true
        checked: root.missionItem !== null && root.missionItem.rawEdit === true
        onTriggered: root._showAllValues()
    }
    MOXMenuSeparator { }
    MOXMenuItem {
        objectName: "missionItemMenu_caption"
        text: qsTr("Item #%1").arg(root.missionItem ? root.missionItem.sequenceNumber : 0)
        enabled: false
    }

    // Edits a survey's centre, any other item's coordinate.
    Component {
        id: positionDialogComponent
        EditPositionDialog {
            onCoordinateChanged: {
                if (!visible || !coordinate.isValid || !root.missionItem) {
                    return
                }
                if (root.missionItem.isSurveyItem) {
                    root.missionItem.centerCoordinate = coordinate
                } else {
                    root.missionItem.coordinate = coordinate
                }
            }
            onClosed: destroy()
        }
    }
}
