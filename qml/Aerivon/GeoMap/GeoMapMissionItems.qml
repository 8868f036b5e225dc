import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// The mission's items on the GeoMap: for every visual item in view the visual that the item itself
// names (geoMapVisualQML), wired to the shared settings, with clicks and drags relayed as signals.
// Waypoint markers that overlap on screen form groups: a click on one reports the whole group in
// any camera mode, and in settled top-down 2D each group is drawn as one marker with a badge.
Item {
    id: root

    property var missionController: null
    property var scene: null
    property var surfaceModel: null
    property real homeTerrainBias: 0
    property bool interactive: false
    property bool pickable: true

    readonly property var _camera: scene ? scene.camera : null
    readonly property bool _collapse: !!_camera && _camera.mode === GeoMapCamera.Mode2D && _camera.isTopDown
                                      && !!scene && scene.terrainScale === 0
    // While the map shows its 3D view or turns to or from it: the markers' 3D parts exist only
    // then. One binding for all markers, so that the turn's frames do not evaluate one each.
    readonly property bool _shown3D: !!scene && (scene.terrainScale > 0 || (!!_camera && _camera.mode === GeoMapCamera.Mode3D))

    signal itemClicked(var item)
    signal itemDragged(var item, var coordinate)
    signal groupClicked(var items, var marker)
    signal groupsInvalidated()

    function _waypointMarkers() {
        const markers = []
        for (let i = 0; i < repeater.count; ++i) {
            const loader = repeater.itemAt(i)
            const visual = loader ? loader.item : null
            if (visual && visual.collapsed !== undefined) {
                markers.push(visual)
            }
        }
        return markers
    }

    function _isCurrent(marker) {
        return marker.item.isCurrentItem || marker.item.hasCurrentChildItem
    }

    function _markerGroups() {
        const markers = _waypointMarkers().filter((marker) => marker.hasMarker && marker.projected)
        markers.sort((a, b) => {
            const currentA = _isCurrent(a)
            const currentB = _isCurrent(b)
            if (currentA !== currentB) {
                return currentA ? -1 : 1
            }
            return a.item.sequenceNumber - b.item.sequenceNumber
        })
        if (markers.length === 0) {
            return []
        }
        const points = markers.map((marker) => marker.mapToItem(root, marker.anchorPoint.x, marker.anchorPoint.y))
        const distance = markers.reduce((widest, marker) => Math.max(widest, marker.groupingDistance), 0)
        const representatives = MapMarkerGrouping.representatives(points, distance)
        const groups = []
        const groupOfRepresentative = {}
        for (let i = 0; i < markers.length; ++i) {
            const representative = representatives[i]
            if (groupOfRepresentative[representative] === undefined) {
                groupOfRepresentative[representative] = groups.length
                groups.push([])
            }
            groups[groupOfRepresentative[representative]].push(markers[i])
        }
        return groups
    }

    function _regroup() {
        if (!_collapse) {
            MapMarkerGrouping.regroupMarkers(_waypointMarkers(), root, false)
            return
        }
        // Folded in settled top-down 2D: the groups are the native ones over all the items, and
        // only a marker that stands for its group is made (one not yet let go of stays hidden).
        const markers = _waypointMarkers()
        for (let i = 0; i < markers.length; ++i) {
            const marker = markers[i]
            const group = flatGroups.groupForItem(marker.item)
            const stands = !group || group.representative === marker.item
            const grouped = stands && !!group && group.items.length >= 2
            if (marker.collapsed === stands) {
                marker.collapsed = !stands
            }
            if (marker.grouped !== grouped) {
                marker.grouped = grouped
            }
        }
    }

    // A regrouping waits for the end of the event loop's turn, once for all the changes of that
    // turn. By then the overlay may have lost its context while it waits to be deleted (a
    // delegate its repeater dropped), and a call of its functions would fail: the deferred call
    // keeps its own note that the overlay is still there.
    readonly property var _life: ({ alive: true })
    readonly property var _regroupLater: ((life) => function() {
        if (life.alive) {
            root._regroup()
        }
    })(_life)
    Component.onDestruction: _life.alive = false

    function _scheduleRegroup() { Qt.callLater(_regroupLater) }

    // Markers load a few at a time over many frames; regrouping all of them for each frame
    // would cost as many walks of a long mission as there are frames while it loads.
    Timer {
        id: loadedRegroup
        interval: 200
        onTriggered: root._regroup()
    }

    function _markerClicked(marker) {
        if (_collapse) {
            const flatGroup = flatGroups.groupForItem(marker.item)
            if (flatGroup && flatGroup.items.length >= 2) {
                groupClicked(flatGroup.items, marker)
            } else {
                itemClicked(marker.item)
            }
            return
        }
        const group = _markerGroups().find((members) => members.indexOf(marker) >= 0)
        if (group && group.length >= 2) {
            const items = group.map((member) => member.item)
            items.sort((a, b) => a.sequenceNumber - b.sequenceNumber)
            groupClicked(items, marker)
        } else {
            itemClicked(marker.item)
        }
    }

    on_CollapseChanged: {
        _scheduleRegroup()
        groupsInvalidated()
    }

    Connections {
        target: root._camera
        ignoreUnknownSignals: true
        function onDistanceChanged() {
            root.groupsInvalidated()
            if (root._collapse) {
                flatGroups.scheduleRegroup()
            }
        }
        function onViewportSizeChanged() {
            root.groupsInvalidated()
            if (root._collapse) {
                flatGroups.scheduleRegroup()
            }
        }
        function onCenterElevationChanged() {
            if (root._collapse) {
                root._scheduleRegroup()
            }
        }
    }

    // Markers group by where they stand and which is current: regrouped once per batch of changes.
    GeoMapListWatcher {
        model: root.missionController ? root.missionController.visualItems : null
        properties: ["coordinate", "isCurrentItem", "hasCurrentChildItem", "isSimpleItem", "specifiesCoordinate"]
        onChanged: {
            if (root._collapse) {
                flatGroups.scheduleRegroup()
            }
            root._scheduleRegroup()
        }
    }

    // The instance tables of all the waypoint markers' spheres, drop lines and shadows, drawn as one
    // model a form in the 3D scene.
    GeoMapDropLine.MarkerParts {
        id: markerParts
        parent: root.scene ? root.scene.content3D : null
        scene: root.scene
        markerOpacity: root.opacity
    }

    // The groups of settled top-down 2D, worked out over all the mission's items (not only those
    // that have a marker), in pixels: regrouped as the zoom or the view's size changes (a pan or a
    // turn moves all the markers alike) and as the items move or turn current. Two markers group
    // when nearer than the widest marker's diagonal, its number's pill as wide as the mission's
    // longest number makes it.
    MissionMarkerGroups {
        id: flatGroups
        objectName: "geoMapMissionFlatGroups"
        map: root._collapse ? root.scene : null
        missionItems: (root._collapse && root.missionController) ? root.missionController.visualItems : null
        takeoffAtLaunch: false
        distance: {
            const size = ScreenTools.defaultFontPixelHeight * 1.5
            return Math.hypot(Math.max(size, Math.ceil(widestNumber.width) + size * 0.4), size)
        }
        onRegrouped: root._scheduleRegroup()
    }

    TextMetrics {
        id: widestNumber
        font.pointSize: ScreenTools.defaultFontPointSize
        font.family: ScreenTools.normalFontFamily
        font.bold: true
        text: {
            const items = root.missionController ? root.missionController.visualItems : null
            const last = (items && items.count > 0) ? items.get(items.count - 1) : null
            return last ? String(Math.max(last.sequenceNumber, last.lastSequenceNumber || 0)) : "0"
        }
    }

    // Only the items in view (and a little around it) have a visual: each marker off the screen
    // would still hold its items and bindings and cost the renderer its draws. The current item
    // and patterns always have theirs. In 3D, and while the map turns to it, a marker stands at
    // its height on its drop line: it has its visual while that line is in front of the camera
    // and in view, whether it covers other markers or not.
    MapViewportFilterModel {
        id: itemsInView
        objectName: "geoMapMissionItemsInView"
        sourceModel: root.missionController ? root.missionController.visualItems : null
        map: root.scene
        margin: ScreenTools.defaultFontPixelHeight * 3
        markersRaised: root._shown3D
        heightBias: root.homeTerrainBias
        // Folded, only the markers standing for their groups.
        markerGroups: root._collapse ? flatGroups : null
    }

    Repeater {
        id: repeater
        model: itemsInView

        delegate: Loader {
            id: loader
            required property var object
            readonly property string _visualFile: object && object.geoMapVisualQML ? object.geoMapVisualQML : ""

            asynchronous: true
            active: _visualFile !== ""

            Component.onCompleted: {
                if (active) {
                    const properties = { item: object, scene: root.scene, surfaceModel: root.surfaceModel }
                    if (_visualFile === "GeoMapWaypointItem.qml") {
                        properties.parts = markerParts
                        properties.shown3D = root._shown3D
                        properties.numberLayer = numberLayer
                        properties.badgeLayer = badgeLayer
                    }
                    setSource(_visualFile, properties)
                }
            }

            onLoaded: {
                const visual = item
                const missionItem = object
                if (visual.homeTerrainBias !== undefined) {
                    visual.homeTerrainBias = Qt.binding(() => root.homeTerrainBias)
                }
                if (visual.pickable !== undefined) {
                    visual.pickable = Qt.binding(() => root.pickable)
                }
                if (visual.shown3D !== undefined) {
                    visual.shown3D = Qt.binding(() => root._shown3D)
                }
                if (visual.node3DOpacity !== undefined) {
                    visual.node3DOpacity = Qt.binding(() => root.opacity)
                }
                if (visual.collapsed !== undefined) {
                    visual.clicked.connect(() => root._markerClicked(visual))
                    visual.draggable = Qt.binding(() => root.interactive && missionItem.isCurrentItem)
                    visual.dragged.connect((coordinate) => root.itemDragged(missionItem, coordinate))
                    if (!loadedRegroup.running) {
                        loadedRegroup.start()
                    }
                } else if (visual.clicked !== undefined) {
                    visual.clicked.connect(() => root.itemClicked(missionItem))
                }
            }
        }
    }

    // The waypoint markers' numbers, and above them their group badges, over all the markers'
    // dots: each layer is drawn in one go (a number between the dots of two markers would cost a
    // draw of its own). They stand where the repeater's loaders do.
    Item {
        id: numberLayer
        objectName: "geoMapMissionNumberLayer"
    }

    Item {
        id: badgeLayer
        objectName: "geoMapMissionBadgeLayer"
    }
}
