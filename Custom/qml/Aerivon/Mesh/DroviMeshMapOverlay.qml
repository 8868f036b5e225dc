import QtQuick
import MOX
import Aerivon.Controls
import "DroviMeshDrawing.js" as Drawing

// The mesh radio network over a map: the nodes that have a position (the ground radio, nodes bound
// to an aircraft with a fix) labelled "Ground N1" or "N3 / Aircraft 7", and the radio links
// between them in the topology graph's colours. It follows the map every 100 ms and at once when
// the controller's lists change; it takes no input, so the map stays usable under it.
Item {
    id: overlay
    objectName: "drovi_meshMapOverlay"

    /// The mesh controller (its `mapNodes`, `mapLinks` and `changed`).
    property var controller: null
    /// The map the overlay lies on: an item with fromCoordinate(coordinate, clipToViewPort).
    property var mapControl: null
    property int focusNode: 0

    readonly property var _mapNodes: controller ? controller.mapNodes : []
    readonly property var _mapLinks: controller ? controller.mapLinks : []
    property int _tick: 0
    /// Where each drawn node lies in overlay coordinates, by node number.
    readonly property var positions: { _tick; return _projectAll(_mapNodes) }
    /// The lines drawn, one per reported direction (see DroviMeshDrawing.js).
    readonly property var segments: Drawing.linkSegments(_mapLinks, positions, 7)

    function _project(coordinate) {
        if (!mapControl || !coordinate || !coordinate.isValid || typeof mapControl.fromCoordinate !== "function") {
            return null
        }
        const point = mapControl.fromCoordinate(coordinate, false)
        if (!point || !isFinite(point.x) || !isFinite(point.y)) {
            return null
        }
        const mapped = overlay.mapFromItem(mapControl, point.x, point.y)
        return { x: mapped.x, y: mapped.y }
    }

    function _projectAll(entries) {
        const result = {}
        for (let i = 0; entries && i < entries.length; i++) {
            const position = _project(entries[i].coordinate)
            if (position) {
                result[entries[i].nodeId] = position
            }
        }
        return result
    }

    function nodeLabel(entry) {
        if (entry.ground) {
            return qsTr("Ground N%1").arg(entry.nodeId)
        }
        return entry.vehicleId > 0 ? qsTr("N%1 / Aircraft %2").arg(entry.nodeId).arg(entry.vehicleId) : "N" + entry.nodeId
    }

    onSegmentsChanged: canvas.requestPaint()
    onFocusNodeChanged: canvas.requestPaint()

    Timer {
        interval: 100
        repeat: true
        running: overlay.visible && !!overlay.controller
        onTriggered: overlay._tick++
    }

    Connections {
        target: overlay.controller
        ignoreUnknownSignals: true
        function onChanged() { overlay._tick++ }
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            Drawing.paintSegments(ctx, overlay.segments, overlay.focusNode, 3)
        }
    }

    Repeater {
        model: overlay._mapNodes

        delegate: Item {
            id: marker
            required property var modelData
            readonly property var position: overlay.positions[modelData.nodeId]
            readonly property real _dot: ScreenTools.defaultFontPixelHeight * 0.8

            objectName: "drovi_meshMapNode_" + modelData.nodeId
            visible: !!position
            x: position ? position.x - _dot / 2 : 0
            y: position ? position.y - _dot / 2 : 0
            width: _dot
            height: _dot
            property alias text: label.text

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: marker.modelData.ground ? "#3a6ea5" : "white"
                border.width: overlay.focusNode === marker.modelData.nodeId ? 3 : 2
                border.color: "#20252b"
            }
            Rectangle {
                x: marker._dot + 2
                y: (marker._dot - height) / 2
                width: label.implicitWidth + ScreenTools.defaultFontPixelWidth
                height: label.implicitHeight
                radius: height / 4
                color: "#c020252b"

                MOXLabel {
                    id: label
                    anchors.centerIn: parent
                    color: "white"
                    font.pointSize: ScreenTools.smallFontPointSize
                    text: overlay.nodeLabel(marker.modelData)
                }
            }
        }
    }
}
