import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The Mission tab: a summary of the mission (distance, time, incomplete items), the default
// altitude (a click shows the Plan tab, where it is edited), and the list of items with the
// inspector of the current one.
ColumnLayout {
    id: root

    required property var planMasterController
    /// Number of items not ready to save.
    property int incompleteCount: 0

    signal showPlanTab()

    readonly property var _missionController: planMasterController.missionController
    readonly property int _insertIndex: _missionController.currentPlanViewVIIndex + 1
    property int _lastItemCount: _missionController.visualItems.count
    readonly property var _units: Aerivon.unitsConversion
    readonly property var _defaultAltitude: Aerivon.settingsManager.appSettings.defaultMissionItemAltitude
    /// True while the inspector of the current item is wanted.
    property bool inspecting: false
    readonly property alias layout: listInspector.layout

    function _time(seconds) {
        if (!seconds || isNaN(seconds) || seconds <= 0) {
            return "00:00:00"
        }
        var s = Math.round(seconds)
        var h = Math.floor(s / 3600)
        var m = Math.floor((s % 3600) / 60)
        var sec = s % 60
        return (h < 10 ? "0" : "") + h + ":" + (m < 10 ? "0" : "") + m + ":" + (sec < 10 ? "0" : "") + sec
    }
    function summaryText() {
        var distance = _missionController.missionPlannedDistance
        var parts = [Math.round(_units.metersToAppSettingsHorizontalDistanceUnits(isNaN(distance) ? 0 : distance)) + " "
                     + _units.appSettingsHorizontalDistanceUnitsString,
                     _time(_missionController.missionTime)]
        if (incompleteCount > 0) {
            parts.push(qsTr("%1 incomplete").arg(incompleteCount))
        }
        return parts.join(" \u00B7 ")
    }
    /// Opens the inspector of the current item.
    function showInspector() {
        inspecting = true
        listInspector.openInspector()
    }
    function closeInspector() {
        inspecting = false
        listInspector.closeInspector()
    }

    spacing: ScreenTools.defaultFontPixelHeight / 2

    Connections {
        target: root._missionController.visualItems
        // A replaced list (a plan loaded or downloaded) is no new item: the panel goes back to
        // its default tab afterwards, and an editor opened here would be built only to be
        // closed again.
        function onModelReset() { root._lastItemCount = root._missionController.visualItems.count }
        // A new item is the current one: its editor opens.
        function onCountChanged() {
            var count = root._missionController.visualItems.count
            if (count > root._lastItemCount) {
                root.showInspector()
            }
            root._lastItemCount = count
        }
    }

    // The summary keeps its whole line: when it and the altitude button do not fit side by
    // side, the button goes below it (a long mission's distance and time were cut short).
    GridLayout {
        id: summaryRow
        Layout.fillWidth: true
        columns: summaryText.implicitWidth + columnSpacing + altitudeButton.implicitWidth <= width ? 2 : 1
        columnSpacing: ScreenTools.defaultFontPixelWidth
        rowSpacing: ScreenTools.defaultFontPixelHeight / 4
        MOXLabel {
            id: summaryText
            objectName: "missionTabPage_summary"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: root.summaryText()
        }
        MOXButton {
            id: altitudeButton
            objectName: "missionTabPage_altitude"
            small: true
            text: qsTr("Alt %1 %2").arg(root._defaultAltitude.valueString).arg(root._defaultAltitude.units)
            onClicked: root.showPlanTab()
        }
    }

    // New items go after the current one, at the map centre.
    RowLayout {
        Layout.fillWidth: true
        MOXButton {
            objectName: "missionItemList_addTakeoff"
            Layout.fillWidth: true
            text: qsTr("Takeoff")
            small: true
            enabled: root._missionController.isInsertTakeoffValid
            onClicked: root._missionController.insertTakeoffItem(Aerivon.flightMapPosition, root._insertIndex, true)
        }
        MOXButton {
            objectName: "missionItemList_addWaypoint"
            Layout.fillWidth: true
            text: qsTr("Waypoint")
            small: true
            enabled: root._missionController.flyThroughCommandsAllowed
            onClicked: {
                root._missionController.insertSimpleMissionItem(Aerivon.flightMapPosition, root._insertIndex, true)
                root.planMasterController.userSelectedManualCreation = true
            }
        }
        PatternInsertButton {
            objectName: "missionItemList_addPattern"
            Layout.fillWidth: true
            small: true
            missionController: root._missionController
            mapCenter: Aerivon.flightMapPosition
            insertIndex: root._insertIndex
        }
    }

    PlanListInspector {
        id: listInspector
        objectName: "missionTabPage_listInspector"
        Layout.fillWidth: true
        Layout.fillHeight: true
        hasSelection: root.inspecting && root._missionController.currentPlanViewItem !== null

        listComponent: Component {
            ListView {
                id: missionList
                objectName: "missionTabPage_list"
                // No highlight: the default one would be animated after the current row at every layout.
                highlightFollowsCurrentItem: false
                implicitHeight: contentHeight
                model: _rowsShown ? root._missionController.visualItems : null
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                currentIndex: root._missionController.currentPlanViewVIIndex
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                // The list shrinks as the inspector opens below it (an item picked on the map):
                // the current row stays in view.
                onHeightChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

                // A replaced list (a plan loaded or downloaded) gets its rows in a later pass of
                // the event loop, after the work that replaced it: made inside the replacement (or
                // right after it, before input and painting had their turn), they added to the
                // pause that takes a whole plan in. No row ever shows an item of the plan replaced.
                property bool _rowsShown: true
                Connections {
                    target: root._missionController.visualItems
                    function onModelAboutToBeReset() {
                        missionList._rowsShown = false
                        rowsAfterReset.request()
                    }
                }
                LaterPassCall {
                    id: rowsAfterReset
                    onTriggered: {
                        missionList._rowsShown = true
                        // A new model starts at its first row: the current item is shown again.
                        missionList.currentIndex = Qt.binding(() => root._missionController.currentPlanViewVIIndex)
                    }
                }
                delegate: MissionItemRow {
                    required property var object
                    objectName: "missionItemRow"
                    width: ListView.view.width
                    missionItem: object
                    onActivated: {
                        root._missionController.setCurrentPlanViewSeqNum(object.sequenceNumber, false)
                        root.showInspector()
                    }
                }
            }
        }
        inspectorComponent: Component {
            MissionItemInspector {
                objectName: "missionItemInspector"
                missionController: root._missionController
                missionItem: root._missionController.currentPlanViewItem
                layout: listInspector.layout
                onBack: listInspector.closeInspector()
            }
        }
    }
}
