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

    // The groups, kept natively (a mission may hold thousands of items); the marker filter of
    // the map's delegates reads them too.
    readonly property alias markerGroups: grouping
    // Bumped on every regrouping, so that bindings reading groupForItem() follow it.
    readonly property alias revision: grouping.revision
    property var _selectionPanel: null

    signal itemSelected(int sequenceNumber)

    visible: false

    function _odd(value) {
        const up = Math.ceil(value)
        return up % 2 === 1 ? up : up + 1
    }

    // { items (by sequence number), representative } of the item's group, null without one.
    function groupForItem(item) {
        revision
        return item ? grouping.groupForItem(item) : null
    }

    function scheduleRegroup() {
        grouping.scheduleRegroup()
    }

    // Regrouped once per pass of the event loop after the items, their places, numbers or
    // currentness, the zoom or the end of a pan changed; a pending regrouping goes with the
    // group (a vehicle's plan goes away with its vehicle).
    MissionMarkerGroups {
        id: grouping
        map: root.map
        missionItems: root.missionItems
        distance: root.groupingDistance
        onRegrouped: root.closeSelectionPanel()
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

    Component.onDestruction: closeSelectionPanel()
}
