import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// Draws a map polygon (MOXMapPolygon) and, while it is interactive, edits it: a drag handle on
// every vertex (a click opens the vertex menu), a split marker half way along every edge, a
// centre handle that moves the whole polygon, edge lengths while a vertex is dragged, and an
// editing toolbar over the map's free area (Basic, Circular, Trace / Done Tracing, Load
// KML/SHP...). Tracing appends a vertex at every left click on the map. The handles, the toolbar
// and the trace area exist only while they are needed.
//
// Declare it inside the map (directly or in a MapItemGroup). The map's free area is its
// `centerViewport` when it has one, else the whole map.
MapItemGroup {
    id: root

    property var mapControl
    property var mapPolygon
    property bool interactive: mapPolygon ? mapPolygon.interactive : false
    property color interiorColor: "transparent"
    property color altColor: "transparent"
    property real interiorOpacity: 1
    property int borderWidth: 0
    property color borderColor: "black"

    property bool _circleMode: false
    property real _circleRadius: 0
    property var _savedVertices: []
    property bool _savedCircleMode: false
    property bool _isVertexBeingDragged: false
    property bool _centerBeingDragged: false
    property var _toolbar: null
    property var _traceArea: null
    // The vertex the menu was opened for (-1: the centre).
    property int _menuVertex: -1

    readonly property bool _editing: interactive && mapPolygon !== null && mapPolygon !== undefined && mapControl !== null && mapControl !== undefined
    readonly property bool _dragging: mapPolygon ? (mapPolygon.vertexDrag || mapPolygon.centerDrag) : false
    readonly property var _drawnPath: mapPolygon ? (_dragging ? mapPolygon.dragPath : mapPolygon.path) : []
    readonly property var _units: Aerivon.unitsConversion
    readonly property real _handleSize: ScreenTools.defaultFontPixelHeight * 1.5

    // ---- shape helpers ----

    // The free part of the map (where nothing covers it).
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

    // The default polygon's centre, half width and half height (metres): the free area inset to
    // 75 %, at most 3000 m by 3000 m.
    function _defaultPolygonGeometry() {
        const area = _freeArea()
        const inset = Qt.rect(area.x + area.width * 0.125, area.y + area.height * 0.125, area.width * 0.75, area.height * 0.75)
        const center = mapControl.toCoordinate(Qt.point(inset.x + inset.width / 2, inset.y + inset.height / 2), false)
        const topLeft = mapControl.toCoordinate(Qt.point(inset.x, inset.y), false)
        const topRight = mapControl.toCoordinate(Qt.point(inset.x + inset.width, inset.y), false)
        const bottomLeft = mapControl.toCoordinate(Qt.point(inset.x, inset.y + inset.height), false)
        const halfWidth = Math.min(1500, topLeft.distanceTo(topRight) / 2)
        const halfHeight = Math.min(1500, topLeft.distanceTo(bottomLeft) / 2)
        return { center: center, halfWidth: halfWidth, halfHeight: halfHeight }
    }

    function defaultPolygonVertices() {
        const geometry = _defaultPolygonGeometry()
        const north = geometry.center.atDistanceAndAzimuth(geometry.halfHeight, 0)
        const south = geometry.center.atDistanceAndAzimuth(geometry.halfHeight, 180)
        return [north.atDistanceAndAzimuth(geometry.halfWidth, 270), north.atDistanceAndAzimuth(geometry.halfWidth, 90),
                south.atDistanceAndAzimuth(geometry.halfWidth, 90), south.atDistanceAndAzimuth(geometry.halfWidth, 270)]
    }

    function resetPolygon() {
        _circleMode = false
        mapPolygon.beginReset()
        mapPolygon.clear()
        mapPolygon.appendVertices(defaultPolygonVertices())
        mapPolygon.endReset()
    }

    // 16 vertices every 22.5 degrees from north, then circle mode.
    function _createCircularPolygon(center, radius) {
        const vertices = []
        for (let i = 0; i < 16; i++) {
            vertices.push(center.atDistanceAndAzimuth(radius, i * 22.5))
        }
        mapPolygon.beginReset()
        mapPolygon.clear()
        mapPolygon.appendVertices(vertices)
        mapPolygon.endReset()
        _circleMode = true
        _circleRadius = radius
    }

    function resetCircle() {
        const geometry = _defaultPolygonGeometry()
        _createCircularPolygon(geometry.center, Math.min(geometry.halfWidth, geometry.halfHeight))
    }

    function beginTrace() {
        _savedVertices = []
        for (let i = 0; i < mapPolygon.count; i++) {
            _savedVertices.push(mapPolygon.vertexCoordinate(i))
        }
        _savedCircleMode = _circleMode
        _circleMode = false
        mapPolygon.traceMode = true
        mapPolygon.clear()
    }

    function endTrace() {
        if (mapPolygon.count < 3) {
            mapPolygon.beginReset()
            mapPolygon.clear()
            mapPolygon.appendVertices(_savedVertices)
            mapPolygon.endReset()
            _circleMode = _savedCircleMode
        }
        mapPolygon.traceMode = false
    }

    function _loadFile(file) {
        _circleMode = false
        if (!mapPolygon.loadKMLOrSHPFile(file)) {
            return
        }
        // A map that knows which part of it is left visible fits the polygon and the mission
        // there; any other fits all its items.
        if (typeof mapControl.fitViewportToItemsAndShape === "function") {
            mapControl.fitViewportToItemsAndShape(mapPolygon.path)
        } else if (mapControl.fitViewportToMapItems) {
            mapControl.fitViewportToMapItems()
        }
    }

    // Length of the edge from vertex i to the next one, in the display unit with one decimal.
    function _edgeLengthText(path, i) {
        const from = path[i]
        const to = path[(i + 1) % path.length]
        if (!from || !to) {
            return ""
        }
        return _units ? _units.metersToAppSettingsHorizontalDistanceUnitsString(from.distanceTo(to), 1) : from.distanceTo(to).toFixed(1) + " m"
    }

    function _midpoint(path, i) {
        const from = path[i]
        const to = path[(i + 1) % path.length]
        if (!from || !to) {
            return QtPositioning.coordinate()
        }
        return from.atDistanceAndAzimuth(from.distanceTo(to) / 2, from.azimuthTo(to))
    }

    // ---- made on demand (toolbar and trace area live on the map itself, not on its items) ----

    function _updateToolbar() {
        if (_editing && !_toolbar) {
            _toolbar = toolbarComponent.createObject(mapControl)
        } else if (!_editing && _toolbar) {
            _toolbar.destroy()
            _toolbar = null
        }
    }

    function _updateTraceArea() {
        const tracing = _editing && mapPolygon.traceMode
        if (tracing && !_traceArea) {
            _traceArea = traceAreaComponent.createObject(mapControl)
        } else if (!tracing && _traceArea) {
            _traceArea.destroy()
            _traceArea = null
        }
    }

    on_EditingChanged: {
        if (!_editing && mapPolygon && mapPolygon.traceMode) {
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
        if (mapPolygon && mapPolygon.traceMode) {
            mapPolygon.traceMode = false
        }
        if (_toolbar) {
            _toolbar.destroy()
        }
        if (_traceArea) {
            _traceArea.destroy()
        }
    }

    Connections {
        target: root.mapPolygon
        ignoreUnknownSignals: true
        function onTraceModeChanged() { root._updateTraceArea() }
    }

    // ---- the polygon ----

    MapPolygon {
        objectName: "mapPolygonVisuals_polygon"
        path: root._drawnPath
        color: root.mapPolygon && root.mapPolygon.showAltColor ? root.altColor : root.interiorColor
        opacity: root.interiorOpacity
        border.width: root._dragging ? 3 : root.borderWidth
        border.color: root._dragging ? "orange" : root.borderColor
    }

    // Edge lengths while a vertex is dragged.
    MapItemView {
        model: root._editing && root._isVertexBeingDragged ? root._drawnPath.length : 0
        delegate: MapQuickItem {
            required property int index
            objectName: "mapPolygonVisuals_edgeLength"
            coordinate: root._midpoint(root._drawnPath, index)
            anchorPoint: Qt.point(edgeLabel.width / 2, edgeLabel.height / 2)
            z: Aerivon.zOrderMapItems + 2
            sourceItem: MOXLabel {
                id: edgeLabel
                text: root._edgeLengthText(root._drawnPath, index)
                color: "white"
                style: Text.Outline
                styleColor: "black"
            }
        }
    }

    // Split markers, one per edge.
    MapItemView {
        model: (root._editing && !root._circleMode && !root._dragging && !root.mapPolygon.traceMode) ? root.mapPolygon.count : 0
        delegate: MapQuickItem {
            id: splitItem
            required property int index
            objectName: "mapPolygonVisuals_split"
            coordinate: root._midpoint(root.mapPolygon.path, index)
            anchorPoint: Qt.point(splitMarker.width / 2, splitMarker.height / 2)
            z: Aerivon.zOrderMapItems + 2
            signal clicked()
            onClicked: root.mapPolygon.splitPolygonSegment(index)
            sourceItem: SplitIndicator {
                id: splitMarker
                onClicked: splitItem.clicked()
            }
        }
    }

    // Vertex drag handles.
    MapItemView {
        model: root._editing ? root.mapPolygon.pathModel : null
        delegate: MapQuickItem {
            id: vertexHandle
            required property var object
            required property int index
            objectName: "mapPolygonVisuals_vertex"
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
                    id: vertexDrag
                    mapControl: root.mapControl
                    itemIndicator: vertexHandle
                    property bool _created: false
                    Component.onCompleted: _created = true
                    onItemCoordinateChanged: {
                        if (_created && dragging) {
                            root.mapPolygon.adjustVertex(vertexHandle.index, itemCoordinate)
                        }
                    }
                    onDragStart: {
                        root._isVertexBeingDragged = true
                        root.mapPolygon.vertexDrag = true
                    }
                    onDragStop: {
                        root._isVertexBeingDragged = false
                        root.mapPolygon.vertexDrag = false
                        root.mapPolygon.verifyClockwiseWinding()
                    }
                    onClicked: root._openMenu(vertexHandle.index)
                }
            }
        }
    }

    // The centre handle: dragging moves the whole polygon.
    MapQuickItem {
        id: centerHandle
        objectName: "mapPolygonVisuals_center"
        visible: root._editing && root.mapPolygon.count > 2 && !root.mapPolygon.traceMode
        coordinate: root.mapPolygon ? (root.mapPolygon.centerDrag ? root.mapPolygon.dragCenter : root.mapPolygon.center) : QtPositioning.coordinate()
        anchorPoint: Qt.point(centerDisc.width / 2, centerDisc.height / 2)
        z: Aerivon.zOrderMapItems + 1
        sourceItem: Rectangle {
            id: centerDisc
            width: root._handleSize
            height: width
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.8)
            Image {
                anchors.fill: parent
                anchors.margins: 2
                source: "/qmlimages/MapCenter.svg"
                sourceSize.width: width
                sourceSize.height: height
                fillMode: Image.PreserveAspectFit
            }
            MissionItemIndicatorDrag {
                mapControl: root.mapControl
                itemIndicator: centerHandle
                property bool _created: false
                Component.onCompleted: _created = true
                onItemCoordinateChanged: {
                    if (_created && dragging) {
                        root.mapPolygon.center = itemCoordinate
                    }
                }
                onDragStart: {
                    root._centerBeingDragged = true
                    root.mapPolygon.centerDrag = true
                    root.mapPolygon.vertexDrag = true
                }
                onDragStop: {
                    root._centerBeingDragged = false
                    root.mapPolygon.centerDrag = false
                    root.mapPolygon.vertexDrag = false
                }
                onClicked: root._openMenu(-1)
            }
        }
    }

    // Circle mode: the radius handle east of the centre. A drag rebuilds the circle (once per
    // event, only for a change of more than 0.1 m).
    MapQuickItem {
        id: radiusHandle
        objectName: "mapPolygonVisuals_radius"
        property bool dragging: false
        property bool _rebuildPending: false
        property var _pendingRadius: 0
        visible: root._editing && root._circleMode
        coordinate: QtPositioning.coordinate()
        anchorPoint: Qt.point(radiusDisc.width / 2, radiusDisc.height / 2)
        z: Aerivon.zOrderMapItems + 3

        function reposition() {
            if (!dragging && root.mapPolygon && root.mapPolygon.center.isValid) {
                coordinate = root.mapPolygon.center.atDistanceAndAzimuth(root._circleRadius, 90)
            }
        }
        function requestRadius(radius) {
            _pendingRadius = radius
            if (!_rebuildPending) {
                _rebuildPending = true
                Qt.callLater(applyRadius)
            }
        }
        function applyRadius() {
            _rebuildPending = false
            if (Math.abs(_pendingRadius - root._circleRadius) > 0.1) {
                root._createCircularPolygon(root.mapPolygon.center, _pendingRadius)
            }
        }

        Connections {
            target: root.mapPolygon
            function onCenterChanged() { radiusHandle.reposition() }
        }
        Connections {
            target: root
            function on_CircleModeChanged() { radiusHandle.reposition() }
            function on_CircleRadiusChanged() { radiusHandle.reposition() }
        }

        sourceItem: Rectangle {
            id: radiusDisc
            width: root._handleSize
            height: width
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.8)
            border.color: Qt.rgba(0, 0, 0, 0.25)
            MissionItemIndicatorDrag {
                mapControl: root.mapControl
                itemIndicator: radiusHandle
                property bool _created: false
                Component.onCompleted: _created = true
                onItemCoordinateChanged: {
                    if (_created && dragging) {
                        radiusHandle.coordinate = itemCoordinate
                        radiusHandle.requestRadius(root.mapPolygon.center.distanceTo(itemCoordinate))
                    }
                }
                onDragStart: radiusHandle.dragging = true
                onDragStop: {
                    radiusHandle.dragging = false
                    radiusHandle.reposition()
                }
            }
        }
    }

    // ---- menu and dialogs ----

    function _openMenu(vertex) {
        _menuVertex = vertex
        menu.popup()
    }

    MOXMenu {
        id: menu
        objectName: "mapPolygonVisuals_menu"

        MOXMenuItem {
            objectName: "mapPolygonVisuals_removeVertex"
            text: qsTr("Remove vertex")
            visible: root._menuVertex >= 0 && !root._circleMode && root.mapPolygon && root.mapPolygon.count > 3
            height: visible ? implicitHeight : 0
            onTriggered: root.mapPolygon.removeVertex(root._menuVertex)
        }
        MOXMenuSeparator {
            visible: root._menuVertex >= 0 && !root._circleMode && root.mapPolygon && root.mapPolygon.count > 3
            height: visible ? implicitHeight : 0
        }
        MOXMenuItem {
            objectName: "mapPolygonVisuals_setRadius"
            text: qsTr("Set radius...")
            visible: root._menuVertex < 0 && root._circleMode
            height: visible ? implicitHeight : 0
            onTriggered: root.openRadiusDialog()
        }
        MOXMenuItem {
            objectName: "mapPolygonVisuals_editPosition"
            text: qsTr("Edit position...")
            visible: root._menuVertex < 0 ? root._circleMode : !root._circleMode
            height: visible ? implicitHeight : 0
            onTriggered: root._menuVertex < 0 ? root.openCenterPositionDialog() : root.openVertexPositionDialog(root._menuVertex)
        }
    }

    function openRadiusDialog() {
        return radiusDialogComponent.createObject(mapControl, { radiusText: _units ? Number(_units.metersToAppSettingsHorizontalDistanceUnits(_circleRadius)).toFixed(1) : _circleRadius.toFixed(1) })
    }
    function openCenterPositionDialog() {
        const dialog = centerPositionDialogComponent.createObject(mapControl, { coordinate: mapPolygon.center })
        dialog.open()
        return dialog
    }
    function openVertexPositionDialog(vertex) {
        const dialog = vertexPositionDialogComponent.createObject(mapControl, { coordinate: mapPolygon.vertexCoordinate(vertex), vertex: vertex })
        dialog.open()
        return dialog
    }
    // Applies a radius typed in the display unit: false (the dialog stays open) for anything
    // that is not a positive number.
    function applyRadiusText(text) {
        const value = Number(text)
        if (text === "" || !isFinite(value) || value <= 0) {
            return false
        }
        const meters = _units ? Number(_units.appSettingsHorizontalDistanceUnitsToMeters(value)) : value
        _createCircularPolygon(mapPolygon.center, meters)
        return true
    }

    Component {
        id: radiusDialogComponent
        MOXPopupDialog {
            id: radiusDialog
            objectName: "mapPolygonVisuals_radiusDialog"
            property alias radiusText: radiusField.text
            title: qsTr("Set Radius")
            buttons: Dialog.Save | Dialog.Cancel
            Component.onCompleted: open()
            // Anything but a positive number keeps the dialog open.
            onAccepted: {
                if (!root.applyRadiusText(radiusField.text)) {
                    preventClose = true
                }
            }
            ColumnLayout {
                spacing: ScreenTools.defaultFontPixelHeight / 2
                MOXLabel { text: qsTr("Enter circle radius.") }
                MOXTextField {
                    id: radiusField
                    objectName: "mapPolygonVisuals_radiusField"
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 16
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                }
            }
        }
    }
    Component {
        id: centerPositionDialogComponent
        EditPositionDialog {
            title: qsTr("Edit Center Position")
            onCoordinateChanged: {
                if (coordinate.isValid && root.mapPolygon && visible) {
                    root.mapPolygon.centerDrag = true
                    root.mapPolygon.center = coordinate
                    root.mapPolygon.centerDrag = false
                }
            }
        }
    }
    Component {
        id: vertexPositionDialogComponent
        EditPositionDialog {
            property int vertex: -1
            title: qsTr("Edit Vertex Position")
            onCoordinateChanged: {
                if (coordinate.isValid && root.mapPolygon && visible && vertex >= 0 && vertex < root.mapPolygon.count) {
                    root.mapPolygon.adjustVertex(vertex, coordinate)
                    root.mapPolygon.verifyClockwiseWinding()
                }
            }
        }
    }

    KMLOrSHPFileDialog {
        id: fileDialog
        title: qsTr("Select Polygon File")
        onAcceptedForLoad: function(file) { root._loadFile(file) }
    }

    // ---- toolbar and trace area ----

    Component {
        id: toolbarComponent
        Rectangle {
            objectName: "mapPolygonVisuals_toolbar"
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
                    text: root.mapPolygon && root.mapPolygon.traceMode ? qsTr("Click in the map to add vertices. Click 'Done Tracing' when finished.")
                                                                      : qsTr("Polygon Tools")
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: ScreenTools.defaultFontPixelWidth
                    readonly property bool _tracing: root.mapPolygon && root.mapPolygon.traceMode
                    MOXButton {
                        objectName: "mapPolygonVisuals_basic"
                        text: qsTr("Basic")
                        visible: !parent._tracing
                        onClicked: root.resetPolygon()
                    }
                    MOXButton {
                        objectName: "mapPolygonVisuals_circular"
                        text: qsTr("Circular")
                        visible: !parent._tracing
                        onClicked: root.resetCircle()
                    }
                    MOXButton {
                        objectName: "mapPolygonVisuals_trace"
                        text: parent._tracing ? qsTr("Done Tracing") : qsTr("Trace")
                        onClicked: parent._tracing ? root.endTrace() : root.beginTrace()
                    }
                    MOXButton {
                        objectName: "mapPolygonVisuals_load"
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
            objectName: "mapPolygonVisuals_traceArea"
            anchors.fill: parent
            z: Aerivon.zOrderMapItems - 1
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.CrossCursor
            onClicked: function(mouse) {
                const coordinate = root.mapControl.toCoordinate(Qt.point(mouse.x, mouse.y), false)
                if (coordinate.isValid) {
                    root.mapPolygon.appendVertex(coordinate)
                }
            }
        }
    }
}
