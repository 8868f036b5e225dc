import QtQuick
import MOX
import Aerivon.FlightMap
import "MapVisualUrls.js" as MapVisualUrls

// The map visual of one mission item, loaded from the file its item names (mapVisualQML), so
// that every kind of item, patterns included, brings its own drawing. The visual gets the map,
// the plan's vehicle and whether it may be edited, and passes its clicks on.
Loader {
    id: root

    required property var missionItem
    property var map
    property var vehicle
    property bool interactive: true

    signal clicked(int sequenceNumber)

    asynchronous: false

    // The visual starts with its item and map (pattern visuals require them), then follows them.
    function _reload() {
        if (missionItem && missionItem.mapVisualQML) {
            setSource(MapVisualUrls.resolve(missionItem.mapVisualQML),
                      { missionItem: missionItem, map: map, vehicle: vehicle, interactive: interactive })
        } else {
            source = ""
        }
    }

    onMissionItemChanged: _reload()
    Component.onCompleted: _reload()

    onLoaded: {
        item.missionItem = Qt.binding(function() { return root.missionItem })
        item.map = Qt.binding(function() { return root.map })
        item.vehicle = Qt.binding(function() { return root.vehicle })
        item.interactive = Qt.binding(function() { return root.interactive })
    }

    Connections {
        target: root.item
        ignoreUnknownSignals: true
        function onClicked(sequenceNumber) { root.clicked(sequenceNumber) }
    }
}
