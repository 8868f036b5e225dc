import QtQuick
import QtQml.Models
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Groups the mission item markers that lie too close together on the map to be clicked apart.
// Each group shows one marker (its representative); clicking it opens a picker listing the
// group. Regrouping is deferred to the next event after any change, never done during one.
Item {
    id: root

    property var map
    property var missionItems: null
    // Marker radii in pixels, each rounded up to the next odd integer.
    readonly property int smallRadius: _odd(ScreenTools.defaultFontPixelHeight * ScreenTools.smallFontPointRatio / 2)
    readonly property int largeRadius: _odd(ScreenTools.defaultFontPixelHeight * 0.66)
    readonly property int mediumRadius: _odd((2 * smallRadius + largeRadius) / 3)
    property real groupingDistance: mediumRadius

    // Every group of at least one item: { items (by sequence number), representative }.
    property var groups: []
    // The item standing for each group: the only markers worth a delegate.
    property var representatives: []
    property var _groupsBySequenceNumber: ({})
    // The item each sequence number stood for at the last regrouping.
    property var _itemsBySequenceNumber: ({})
    // Bumped on every regrouping, so that bindings reading groupForItem() follow it.
    property int revision: 0
    property var _selectionPanel: null
    property bool _regroupScheduled: false

    signal itemSelected(int sequenceNumber)

    visible: false

    function _odd(value) {
        const up = Math.ceil(value)
        return up % 2 === 1 ? up : up + 1
    }

    function groupForItem(item) {
        revision
        if (!item) {
            return null
        }
        // A look-up, not a search of the group: every marker asks this after each regrouping,
        // and one group may hold thousands of items.
        const sequenceNumber = item.sequenceNumber
        return _itemsBySequenceNumber[sequenceNumber] === item ? _groupsBySequenceNumber[sequenceNumber] : null
    }

    // A timer of this group's own rather than Qt.callLater: a pending regrouping dies with the
    // group (a vehicle's plan goes away with its vehicle), never running on a destroyed group.
    function scheduleRegroup() {
        if (!_regroupScheduled) {
            _regroupScheduled = true
            regroupTimer.start()
        }
    }

    Timer {
        id: regroupTimer
        interval: 0
        onTriggered: root._regroup()
    }

    // Where an item's marker sits: its coordinate, or for a takeoff item without one of its
    // own, its launch coordinate.
    function markerCoordinate(item) {
        if (!item) {
            return QtPositioning.coordinate()
        }
        if (item.isTakeoffItem && (!item.specifiesCoordinate || !item.coordinate.isValid) && item.launchCoordinate !== undefined) {
            return item.launchCoordinate
        }
        return item.specifiesCoordinate ? item.coordinate : QtPositioning.coordinate()
    }

    function _regroup() {
        _regroupScheduled = false
        closeSelectionPanel()
        const bySequence = {}
        const itemBySequence = {}
        let allGroups = []
        let allRepresentatives = []
        if (map && map.mapReady && missionItems) {
            // Worked out in one pass natively: a mission may hold thousands of items.
            const result = MapMarkerGrouping.groupMissionMarkers(map, missionItems, groupingDistance)
            allGroups = result.groups
            allRepresentatives = result.representatives
            for (let i = 0; i < result.sequences.length; ++i) {
                bySequence[result.sequences[i]] = allGroups[result.groupIndex[i]]
                itemBySequence[result.sequences[i]] = result.sequenceItems[i]
            }
        }
        _groupsBySequenceNumber = bySequence
        _itemsBySequenceNumber = itemBySequence
        groups = allGroups
        representatives = allRepresentatives
        revision++
    }

    // Opens the picker for an item of a group of two or more; a single item is selected at once.
    function showGroup(item, clickRect) {
        const group = groupForItem(item)
        if (!group || group.items.length < 2) {
            if (item) {
                itemSelected(item.sequenceNumber)
            }
            return
        }
        closeSelectionPanel()
        const host = map ? map : root.parent
        _selectionPanel = selectionPanelComponent.createObject(host, { clickRect: clickRect, items: group.items })
        _selectionPanel.open()
    }

    function closeSelectionPanel() {
        if (_selectionPanel) {
            const panel = _selectionPanel
            _selectionPanel = null
            panel.close()
            panel.destroy()
        }
    }

    Component {
        id: selectionPanelComponent
        MissionItemSelectionPanel {
            onItemSelected: function(sequenceNumber) {
                root.closeSelectionPanel()
                root.itemSelected(sequenceNumber)
            }
        }
    }

    onMapChanged: scheduleRegroup()
    onMissionItemsChanged: scheduleRegroup()
    onGroupingDistanceChanged: scheduleRegroup()
    Component.onCompleted: scheduleRegroup()
    Component.onDestruction: closeSelectionPanel()

    Connections {
        target: root.map
        ignoreUnknownSignals: true
        function onMapPanStop() { root.scheduleRegroup() }
        function onMapReadyChanged() { root.scheduleRegroup() }
        function onZoomLevelChanged() { root.scheduleRegroup() }
    }
    Connections {
        target: root.missionItems
        ignoreUnknownSignals: true
        function onCountChanged() { root.scheduleRegroup() }
        function onDataChanged() { root.scheduleRegroup() }
        function onModelReset() { root.scheduleRegroup() }
    }
    // The state of every item that moves or relabels its marker.
    Instantiator {
        model: IncrementalListModel { sourceModel: root.missionItems }
        delegate: QtObject {
            required property var object
            readonly property var watchedCoordinate: object.coordinate
            readonly property int watchedSequence: object.sequenceNumber
            readonly property bool watchedCurrent: object.isCurrentItem || object.hasCurrentChildItem
            onWatchedCoordinateChanged: root.scheduleRegroup()
            onWatchedSequenceChanged: root.scheduleRegroup()
            onWatchedCurrentChanged: root.scheduleRegroup()
        }
    }
}
