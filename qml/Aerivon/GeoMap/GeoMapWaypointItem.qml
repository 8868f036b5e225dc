import QtQuick
import QtQuick3D
import QtPositioning
import MOX
import Aerivon
import Aerivon.Controls
import Aerivon.GeoMap
import "GeoMapAltitude.js" as GeoMapAltitude

// The marker of one simple mission item: a dot in 2D that crossfades into a sphere on a drop line
// over a ground shadow in 3D, with the sequence number always on top. The current item is green
// and full size; a marker standing for an overlap group shows a "…" badge. The mission items
// overlay creates it, groups it and relays its clicks and drags; the marker never moves its item.
// The sphere, its drop line and the shadow are instances in the map's marker parts, drawn with
// those of every other marker as one model a form, and held there only while the map shows its
// 3D view or turns to or from it.
GeoMapItem {
    id: root

    property var item: null
    property real homeTerrainBias: 0
    property real size: ScreenTools.defaultFontPixelHeight * 1.5
    property bool collapsed: false
    property bool grouped: false
    property bool draggable: false
    property bool pickable: true
    // True while the map shows its 3D view or turns to or from it (the overlay binds one value
    // for all its markers).
    property bool shown3D: !!scene && (scene.terrainScale > 0 || (!!_camera && _camera.mode === GeoMapCamera.Mode3D))
    // The instance tables of the 3D form, shared by the markers of one map (the overlay's); a
    // marker without them makes its own while it shows its 3D form.
    property Node parts: null
    // Items above all the markers of a map (the overlay's) that hold their numbers and their group
    // badges, standing where the markers' parent does. The renderer draws the texts of one layer
    // in one go after all the dots; a number held by its marker lies between the dots of two
    // markers, which costs the renderer a batch of its own for every marker. Without them the
    // marker holds its texts itself.
    property Item numberLayer: null
    property Item badgeLayer: null

    readonly property bool hasMarker: !!item && item.isSimpleItem && item.specifiesCoordinate
    readonly property real smallIndicatorSize: size * 0.75
    // How near another marker may lie before the two cover each other: the diagonal of this one
    // at its largest (full size, the number's pill as wide as it gets).
    readonly property real groupingDistance: Math.hypot(Math.max(size, Math.ceil(waypointNumber.implicitWidth) + size * 0.4), size)

    property int _terrainRev: 0
    readonly property real _pendingTerrainHeight: {
        _terrainRev
        return (item && isNaN(item.amslEntryAlt) && surfaceModel) ? surfaceModel.terrainHeightAt(item.coordinate) : NaN
    }
    readonly property real _amsl: item
                                  ? GeoMapAltitude.displayAmsl(item.amslEntryAlt, _aglAltitude, _pendingTerrainHeight, homeTerrainBias)
                                  : NaN
    readonly property real _aglAltitude: (item && item.isSimpleItem && item.altitude) ? item.altitude.rawValue : NaN
    readonly property bool _terrainRelative: !!item && item.isSimpleItem
                                             && (item.altitudeFrame === Aerivon.AltitudeFrameTerrain
                                                 || item.altitudeFrame === Aerivon.AltitudeFrameCalcAboveTerrain)
    readonly property bool _isCurrentItem: !!item && (item.isCurrentItem || item.hasCurrentChildItem)
    readonly property color _markerColor: _isCurrentItem ? "green" : moxPal.mapIndicator
    readonly property real _indicatorSize: (_isCurrentItem || grouped) ? size : smallIndicatorSize
    readonly property var _camera: scene ? scene.camera : null
    // The dot fades out as the terrain rises and the sphere fades in.
    readonly property real _opacity2D: (shown3D && scene) ? 1 - Math.max(0, Math.min(1, scene.terrainScale)) : 1
    // Where the marker's own origin lies in a text layer (the layers stand where its parent does).
    readonly property real _layerX: x + (parent ? parent.x : 0)
    readonly property real _layerY: y + (parent ? parent.y : 0)
    property Node _ownParts: null
    readonly property Node _parts: parts ? parts : _ownParts
    // Held in the parts' tables: shown in 3D, standing somewhere, not folded into a group.
    readonly property bool _placed3D: shown3D && hasMarker && !collapsed && coordinate.isValid

    signal clicked()
    signal dragged(var coordinate)

    // The coordinate under `target`: on the level plane at the marker's height, refined at the
    // height it would have there when it keeps a height above the terrain.
    function _coordinateUnderCursor(target) {
        if (!scene || !scene.camera) {
            return QtPositioning.coordinate()
        }
        const altitude = _aglAltitude
        const heightAt = (_terrainRelative && surfaceModel)
                       ? (coordinate) => surfaceModel.terrainHeightAt(coordinate) + altitude
                       : null
        return GeoMapAltitude.coordinateUnderCursor(scene.camera, target, scenePosition.z,
                                                    scene.verticalScale * scene.terrainScale, heightAt)
    }

    objectName: "geoMapWaypointMarker"
    width: size
    height: size
    anchorPoint: Qt.point(width / 2, height / 2)
    altitudeMode: GeoMapItem.Absolute
    coordinate: item ? QtPositioning.coordinate(item.coordinate.latitude, item.coordinate.longitude, _amsl + homeTerrainBias)
                     : QtPositioning.coordinate()
    visible: hasMarker && !collapsed

    MOXPalette {
        id: moxPal
        colorGroupEnabled: root.enabled
    }

    Rectangle {
        id: waypointDot
        objectName: "geoMapWaypointDot"
        anchors.centerIn: parent
        // A number wider than the disc (four digits) stretches it into a pill: never cut.
        width: Math.max(root._indicatorSize, Math.ceil(waypointNumber.implicitWidth) + root._indicatorSize * 0.4)
        height: root._indicatorSize
        radius: height / 2
        color: root._markerColor
        opacity: root._opacity2D
    }

    // Made only for the current item's marker.
    Loader {
        objectName: "geoMapWaypointRing"
        anchors.centerIn: parent
        active: root._isCurrentItem
        visible: active
        sourceComponent: Rectangle {
            width: waypointDot.width + root._indicatorSize * 0.4
            height: root._indicatorSize * 1.4
            radius: height / 2
            color: "transparent"
            border.color: Qt.rgba(1, 1, 1, 0.5)
            border.width: 1
            opacity: root._opacity2D
        }
    }

    MOXLabel {
        id: waypointNumber
        objectName: "geoMapWaypointNumber"
        parent: root.numberLayer ? root.numberLayer : root
        x: (parent === root ? 0 : root._layerX) + Math.round((root.width - width) / 2)
        y: (parent === root ? 0 : root._layerY) + Math.round((root.height - height) / 2)
        visible: root.visible
        text: root.item ? root.item.sequenceNumber : ""
        renderType: Text.NativeRendering
        color: "white"
        font.bold: true
    }

    // Made only for a marker that stands for a group.
    Loader {
        objectName: "geoMapWaypointGroupBadge"
        parent: root.badgeLayer ? root.badgeLayer : root
        x: (parent === root ? 0 : root._layerX) + Math.round((root.width - width) / 2)
        y: (parent === root ? 0 : root._layerY) + root.height - height
        active: root.grouped
        visible: active && root.visible
        sourceComponent: MOXLabel {
            text: "\u2026"
            color: "white"
            font.pointSize: ScreenTools.smallFontPointSize
        }
    }

    GeoMapMarkerMouseArea {
        anchors.fill: parent
        marker: root
        enabled: root.pickable
        draggable: root.draggable
        onMarkerClicked: root.clicked()
        onDragged: (target) => {
            const coordinate = root._coordinateUnderCursor(target)
            if (coordinate.isValid) {
                root.dragged(coordinate)
            }
        }
    }

    // Made a few at a time over the turn's first frames: thousands made at once would hold the
    // first frame of the 3D view back (the drop line waits for its shadow's length).
    Loader {
        id: dropShadow
        objectName: "geoMapWaypointShadow"
        readonly property real dropLength: item ? item.dropLength : 0
        readonly property real dropLineScale: item ? item.dropLineScale : 0

        active: root.shown3D
        asynchronous: true
        sourceComponent: GeoMapDropShadow {
            geoItem: root
            indicatorSize: root._indicatorSize
            drawn: false
        }
        onDropLengthChanged: root._place3D()
    }

    function _place3D() {
        // Parts of its own for a marker shown without an overlay, made in the scene when first needed.
        if (_placed3D && !parts && !_ownParts && scene && scene.content3D) {
            _ownParts = ownPartsComponent.createObject(scene.content3D, { scene: scene })
        }
        if (!_parts) {
            return
        }
        if (_placed3D) {
            _parts.place(root, scenePosition, _indicatorSize, _markerColor, dropShadow.dropLength)
        } else {
            _parts.remove(root)
        }
    }

    on_Placed3DChanged: _place3D()
    onScenePositionChanged: if (_placed3D) _place3D()
    on_IndicatorSizeChanged: if (_placed3D) _place3D()
    on_MarkerColorChanged: if (_placed3D) _place3D()
    Component.onCompleted: if (_placed3D) _place3D()
    Component.onDestruction: {
        if (_parts) {
            _parts.remove(root)
        }
        if (_ownParts) {
            _ownParts.destroy()
        }
    }

    Connections {
        target: root.surfaceModel
        enabled: !!root.item && isNaN(root.item.amslEntryAlt)
        ignoreUnknownSignals: true
        function onTerrainHeightsChanged() { ++root._terrainRev }
    }

    Component {
        id: ownPartsComponent

        GeoMapDropLine.MarkerParts {}
    }
}
