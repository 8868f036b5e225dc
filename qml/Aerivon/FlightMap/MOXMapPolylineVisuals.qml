import QtQuick
import QtQuick.Controls
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Draws a map polyline (MOXMapPolyline) and, while it is interactive, edits it: a drag handle on
// every vertex (a click opens the vertex menu), a split marker half way along every segment,
// segment lengths while a vertex is dragged, and an editing toolbar over the map's free area
// (Basic, Trace / Done Tracing, Load KML/SHP...). Tracing appends a vertex at every left click on
// the map. The handles, the toolbar and the trace area exist only while they are needed.
//
// Declare it inside the map (directly or in a MapItemGroup). The map's free area is its
// `centerViewport` when it has one, else the whole map.
MapItemGroup {
    id: root

    property var mapControl
    property var mapPolyline
    property bool interactive: mapPolyline ? mapPolyline.interactive : false
    property int lineWidth: 3
    property color lineColor: Aerivon.globalPalette.mapMissionTrajectory
    readonly property bool dragging: mapPolyline ? mapPolyline.vertexDrag : false

    property var _savedVertices: []
    property var _toolbar: null
    property var _traceArea: null
    property int _menuVertex: -1

    readonly property bool _editing: interactive && mapPolyline !== null && mapPolyline !== undefined && mapControl !== null && mapControl !== undefined
    readonly property var _drawnPath: mapPolyline ? (dragging ? mapPolyline.dragPath : mapPolyline.path) : []
    readonly property var _units: Aerivon.unitsConversion
    readonly property real _handleSize: ScreenTools.defaultFontPixelHeight * 1.5

    function _freeArea() {
        if (!mapControl) {
            return Qt.rect(0, 0, 0, 0)
        }
        const viewport = mapControl.centerViewport
        if (viewport !== undefined && viewport !== null && viewport.width > 0 && viewport.height > 0) {
            return viewport
        }
        return Qt.rect(0, 0, mapControl.width, mapControl.height)
    }

    // A two-point line through the middle of the free area, from a quarter below its top to a
    // quarter above its bottom.
    function defaultPolylineVertices() {
        const area = _freeArea()
        const x = area.x + area.width / 2
        return [mapControl.toCoordinate(Qt.point(x, area.y + area.height / 4), false),
                mapControl.toCoordinate(Qt.point(x, area.y + area.height * 3 / 4), false)]
    }

    function resetPolyline() {
        mapPolyline.beginReset()
        mapPolyline.clear()
        mapPolyline.appendVertices(defaultPolylineVertices())
        mapPolyline.endReset()
    }

    function beginTrace() {
        _savedVertices = []
        for (let i = 0; i < mapPolyline.count; i++) {
            _savedVertices.push(mapPolyline.vertexCoordinate(i))
        }
        mapPolyline.traceMode = true
        mapPolyline.clear()
    }

    function endTrace() {
        if (mapPolyline.count < 2) {
            mapPolyline.beginReset()
            mapPolyline.clear()
            mapPolyline.appendVertices(_savedVertices)
            mapPolyline.endReset()
        }
        mapPolyline.traceMode = false
    }

    function _loadFile(file) {
        if (!mapPolyline.loadKMLOrSHPFile(file)) {
            return
        }
        // As the polygon tools: the visible part of the plan view's map where it has one.
        if (typeof mapControl.fitViewportToItemsAndShape === "function") {
            mapControl.fitViewportToItemsAndShape(mapPolyline.path)
        } else if (mapControl.fitViewportToMapItems) {
            mapControl.fitViewportToMapItems()
        }
    }

    function _segmentLengthText(path, i) {
        const from = path[i]
        const to = path[i + 1]
        if (!from || !to) {
            return ""
        }
        return _units ? _units.metersToAppSettingsHorizontalDistanceUnitsString(from.distanceTo(to), 1) : from.distanceTo(to).toFixed(1) + " m"
    }

    function _midpoint(path, i) {
        const from = path[i]
        const to = path[i + 1]
        if (!from || !to) {
            return QtPositioning.coordinate()
        }
        return from.atDistanceAndAzimuth(from.distanceTo(to) / 2, from.azimuthTo(to))
    }

    function _updateToolbar() {
        if (_editing && !_toolbar) {
            _toolbar = toolbarComponent.createObject(mapControl)
        } else if (!_editing && _toolbar) {
            _toolbar.destroy()
            _toolbar = null
        }
    }

    function _updateTraceArea() {
        const tracing = _editing && mapPolyline.traceMode
        if (tracing && !_traceArea) {
            _traceArea = traceAreaComponent.createObject(mapControl)
        } else if (!tracing && _traceArea) {
            _traceArea.destroy()
            _traceArea = null
        }
    }

    on_EditingChanged: {
        if (!_editing && mapPolyline && mapPolyline.traceMode) {
            endTrace()
        }
        _updateToolbar()
        _updateTraceArea()
    }
    Component.onCompleted: {
        _updateToolbar()
        _updateTraceArea()
    }
    Component.onDestruction: {
        if (mapPolyline && mapPolyline.traceMode) {
            mapPolyline.traceMode = false
        }
        if (_toolbar) {
            _toolbar.destroy()
        }
        if (_traceArea) {
            _traceArea.destroy()
        }
    }

    Connections {
        target: root.mapPolyline
        ignoreUnknownSignals: true
        function onTraceModeChanged() { root._updateTraceArea() }
    }

    MapPolyline {
        objectName: "mapPolylineVisuals_line"
        path: root._drawnPath
        line.width: root.dragging ? 3 : root.lineWidth
        line.color: root.dragging ? "orange" : root.lineColor
    }

    // Segment lengths while a vertex is dragged.
    MapItemView {
        model: root._editing && root.dragging ? Math.max(0, root._drawnPath.length - 1) : 0
        delegate: MapQuickItem {
            required property int index
            objectName: "mapPolylineVisuals_edgeLength"
            coordinate: root._midpoint(root._drawnPath, index)
            anchorPoint: Qt.point(edgeLabel.width / 2, edgeLabel.height / 2)
            z: Aerivon.zOrderMapItems + 2
            sourceItem: MOXLabel {
                id: edgeLabel
                text: root._segmentLengthText(root._drawnPath, index)
                color: "white"
                style: Text.Outline
                styleColor: "black"
            }
        }
    }

    // Split markers between consecutive vertices.
    MapItemView {
        model: (root._editing && !root.dragging && !root.mapPolyline.traceMode) ? Math.max(0, root.mapPolyline.count - 1) : 0
        delegate: MapQuickItem {
            id: splitItem
            required property int index
            objectName: "mapPolylineVisuals_split"
            coordinate: root._midpoint(root.mapPolyline.path, index)
            anchorPoint: Qt.point(splitMarker.width / 2, splitMarker.height / 2)
            z: Aerivon.zOrderMapItems + 2
            signal clicked()
            onClicked: root.mapPolyline.splitSegment(index)
            sourceItem: SplitIndicator {
                id: splitMarker
                onClicked: splitItem.clicked()
            }
        }
    }

    // Vertex drag handles.
    MapItemView {
        model: root._editing ? root.mapPolyline.pathModel : null
        delegate: MapQuickItem {
            id: vertexHandle
            required property var object
            required property int index
            objectName: "mapPolylineVisuals_vertex"
            coordinate: object ? object.coordinate : QtPositioning.coordinate()
            anchorPoint: Qt.point(vertexDisc.width / 2, vertexDisc.height / 2)
            z: Aerivon.zOrderMapItems + 3
            sourceItem: Rectangle {
                id: vertexDisc
                width: root._handleSize
                height: width
                radius: width / 2
                color: Qt.rgba(1, 1, 1, 0.8)
                border.color: Qt.rgba(0, 0, 0, 0.25)
                border.width: 1

                MissionItemIndicatorDrag {
                    mapControl: root.mapControl
                    itemIndicator: vertexHandle
                    property bool _created: false
                    Component.onCompleted: _created = true
                    onItemCoordinateChanged: {
                        if (_created && dragging) {
                            root.mapPolyline.adjustVertex(vertexHandle.index, itemCoordinate)
                        }
                    }
                    onDragStart: root.mapPolyline.vertexDrag = true
                    onDragStop: root.mapPolyline.vertexDrag = false
                    onClicked: root._openMenu(vertexHandle.index)
                }
            }
        }
    }

    function _openMenu(vertex) {
        _menuVertex = vertex
        menu.popup()
    }

    MOXMenu {
        id: menu
        objectName: "mapPolylineVisuals_menu"
        MOXMenuItem {
            objectName: "mapPolylineVisuals_removeVertex"
            text: qsTr("Remove vertex")
            visible: root.mapPolyline && root.mapPolyline.count > 2
            height: visible ? implicitHeight : 0
            onTriggered: root.mapPolyline.removeVertex(root._menuVertex)
        }
        MOXMenuSeparator {
            visible: root.mapPolyline && root.mapPolyline.count > 2
            height: visible ? implicitHeight : 0
        }
        MOXMenuItem {
            objectName: "mapPolylineVisuals_editPosition"
            text: qsTr("Edit position...")
            onTriggered: root.openVertexPositionDialog(root._menuVertex)
        }
    }

    function openVertexPositionDialog(vertex) {
        const dialog = vertexPositionDialogComponent.createObject(mapControl, { coordinate: mapPolyline.vertexCoordinate(vertex), vertex: vertex })
        dialog.open()
        return dialog
    }

    Component {
        id: vertexPositionDialogComponent
        EditPositionDialog {
            property int vertex: -1
            title: qsTr("Edit Vertex Position")
            onCoordinateChanged: {
                if (coordinate.isValid && root.mapPolyline && visible && vertex >= 0 && vertex < root.mapPolyline.count) {
                    root.mapPolyline.adjustVertex(vertex, coordinate)
                }
            }
        }
    }

    KMLOrSHPFileDialog {
        id: fileDialog
        title: qsTr("Select Polyline File")
        onAcceptedForLoad: function(file) { root._loadFile(file) }
    }

    Component {
        id: toolbarComponent
        Rectangle {
            objectName: "mapPolylineVisuals_toolbar"
            readonly property rect _area: root._freeArea()
            // Lies over the top of the map's free part: a view that fits shapes into what its
            // panels leave visible leaves this out too.
            readonly property bool coversMapTop: true
            x: _area.x + (_area.width - width) / 2
            y: _area.y + ScreenTools.defaultFontPixelHeight / 2
            z: Aerivon.zOrderWidgets
            width: toolbarColumn.width + ScreenTools.defaultFontPixelWidth * 2
            height: toolbarColumn.height + ScreenTools.defaultFontPixelHeight / 2
            radius: ScreenTools.defaultFontPixelHeight / 4
            color: Qt.rgba(0, 0, 0, 0.6)
            visible: root.visible

            Column {
                id: toolbarColumn
                anchors.centerIn: parent
                spacing: ScreenTools.defaultFontPixelHeight / 4
                MOXLabel {
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: "white"
                    text: root.mapPolyline && root.mapPolyline.traceMode ? qsTr("Click in the map to add vertices. Click 'Done Tracing' when finished.")
                                                                        : qsTr("Polyline Tools")
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: ScreenTools.defaultFontPixelWidth
                    readonly property bool _tracing: root.mapPolyline && root.mapPolyline.traceMode
                    MOXButton {
                        objectName: "mapPolylineVisuals_basic"
                        text: qsTr("Basic")
                        visible: !parent._tracing
                        onClicked: root.resetPolyline()
                    }
                    MOXButton {
                        objectName: "mapPolylineVisuals_trace"
                        text: parent._tracing ? qsTr("Done Tracing") : qsTr("Trace")
                        onClicked: parent._tracing ? root.endTrace() : root.beginTrace()
                    }
                    MOXButton {
                        objectName: "mapPolylineVisuals_load"
                        text: qsTr("Load KML/SHP...")
                        visible: !parent._tracing
                        onClicked: fileDialog.openForLoad()
                    }
                }
            }
        }
    }

    Component {
        id: traceAreaComponent
        MouseArea {
            objectName: "mapPolylineVisuals_traceArea"
            anchors.fill: parent
            z: Aerivon.zOrderMapItems - 1
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.CrossCursor
            onClicked: function(mouse) {
                const coordinate = root.mapControl.toCoordinate(Qt.point(mouse.x, mouse.y), false)
                if (coordinate.isValid) {
                    root.mapPolyline.appendVertex(coordinate)
                }
            }
        }
    }
}
