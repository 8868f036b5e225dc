import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.AppSettings
import Aerivon.Controls
import Aerivon.FlightMap
import Aerivon.Toolbar

// The plan view: the flight map with the mission, geofence and rally points drawn on it, a tool
// strip on the left, the editing layer's panel on the right (mission items, geofence, rally
// points) and the mission's figures at the bottom.
//
// Editing layers (PlanEditLayers): on the plan layer (the tabbed panel's Plan tab) a map click
// sets the planned home position. On the mission layer a map click with "Waypoint" on adds a waypoint after the
// current item (each click one more), with "ROI" on a region of interest; items are selected by
// clicking their marker and moved by dragging the current one. On the fence layer the chosen
// shape is edited on the map. On the rally layer a map click adds a rally point.
//
// Each mission item draws itself on the map and edits itself in the panel through the files its
// item type names (MissionItemMapVisual, MissionItemEditorLoader), so new kinds of items join
// without changes here.
Item {
    id: planView

    readonly property int layerPlan: PlanEditLayers.plan
    readonly property int layerMission: PlanEditLayers.mission
    readonly property int layerFence: PlanEditLayers.fence
    readonly property int layerRally: PlanEditLayers.rally

    property var _planMasterController: planMasterController
    readonly property var _missionController: planMasterController.missionController
    readonly property var _geoFenceController: planMasterController.geoFenceController
    readonly property var _rallyPointController: planMasterController.rallyPointController
    // The map of the plan view: a FlightMap in plan-view mode, or the 2D/3D GeoMap
    // (PlanViewGeoMap) when the plan-view setting "useGeoMapEngine" was on at creation.
    readonly property var editorMap: mapLoader.item
    readonly property bool useGeoMapEngine: mapLoader.useGeoMapEngine
    property int editLayer: layerMission
    property bool addWaypointOnClick: false
    property bool addROIOnClick: false
    /// The measuring tool (the tool strip's "Measure"): while active, map clicks pick its points.
    property alias measurement: measurement
    /// The terrain profile and mission figures at the bottom.
    property alias statusArea: missionStats
    /// The tabbed panel, or else the plan tree (PlanView setting "useNewPlanPanel"); the GeoMap
    /// engine always has the tabbed panel.
    readonly property bool useTabbedPanel: Aerivon.settingsManager.planViewSettings.useNewPlanPanel.rawValue === true
                                           || mapLoader.useGeoMapEngine

    /// The right panel in use: the tabbed panel or the plan tree.
    readonly property var activePanel: useTabbedPanel ? rightPanel : treePanelLoader.item

    /// A map coordinate rounded to 8 decimal places.
    function roundedCoordinate(coordinate) {
        return QtPositioning.coordinate(Number(coordinate.latitude.toFixed(8)), Number(coordinate.longitude.toFixed(8)))
    }
    function mapCenter() {
        return roundedCoordinate(editorMap.center)
    }
    function _viewSwitchAllowed() {
        return typeof mainWindow === "undefined" || !mainWindow || mainWindow.allowViewSwitch()
    }
    /// A toolbar button was clicked: map clicks stop adding items and measuring ends.
    function toolbarButtonClicked() {
        addWaypointOnClick = false
        addROIOnClick = false
        measurement.stop()
    }
    /// Centres the map on a coordinate; false for an invalid one.
    function centerMapAt(coordinate) {
        if (!coordinate || !coordinate.isValid) {
            return false
        }
        addWaypointOnClick = false
        addROIOnClick = false
        measurement.stop()
        editorMap.center = coordinate
        return true
    }
    function zoomMapBy(delta) {
        editorMap.zoomLevel = editorMap.zoomLevel + delta
    }
    /// The first mission coordinate after the mission start (invalid when there is none).
    function firstRouteCoordinate() {
        var items = _missionController.visualItems
        for (var i = 1; i < items.count; i++) {
            var item = items.get(i)
            if (item.specifiesCoordinate && !item.isStandaloneCoordinate && item.coordinate.isValid) {
                return item.coordinate
            }
        }
        return QtPositioning.coordinate()
    }
    /// Asks for an editing layer; the plan layer only while the tabbed panel shows its Plan tab.
    function requestEditLayer(layer) {
        editLayer = PlanEditLayers.acceptedLayer(layer, useTabbedPanel && rightPanel.currentTab === "plan")
    }
    /// The coordinate conversion dialog, opened with the map centre.
    function openCoordinateConverter() {
        addWaypointOnClick = false
        addROIOnClick = false
        measurement.stop()
        return coordinateConverterFactory.open({ initialCoordinate: mapCenter() })
    }
    /// The waypoint by bearing and distance dialog for the current item.
    function openBearingWaypoint() {
        return bearingWaypointFactory.open()
    }
    /// The top-left and bottom-right coordinates of the map area between the tool strip and the
    /// right panel.
    function mapViewportCorners() {
        var left = toolStrip.x + toolStrip.width + ScreenTools.defaultFontPixelWidth
        var right = rightPanel.x - ScreenTools.defaultFontPixelWidth
        var top = planToolBar.height + ScreenTools.defaultFontPixelHeight
        var bottom = missionStats.visible ? missionStats.y - ScreenTools.defaultFontPixelHeight : editorMap.height - ScreenTools.defaultFontPixelHeight
        return [editorMap.toCoordinate(Qt.point(left, top), false), editorMap.toCoordinate(Qt.point(right, bottom), false)]
    }
    /// Handles a click on the map at a point of the map item.
    function mapClickedAt(position) {
        layerSwitcher.collapse()
        if (!_viewSwitchAllowed()) {
            return
        }
        var coordinate = editorMap.toCoordinate(position, false)
        if (!coordinate.isValid) {
            return
        }
        coordinate = roundedCoordinate(coordinate)
        if (measurement.active) {
            measurement.pick(coordinate)
            return
        }
        var insertIndex = _missionController.currentPlanViewVIIndex + 1
        if (editLayer === layerPlan) {
            _missionController.setHomePosition(coordinate)
        } else if (editLayer === layerMission) {
            if (!useTabbedPanel && _planMasterController.showCreateFromTemplate) {
                // The tree offers templates: the click places home first.
                _missionController.setHomePosition(coordinate)
            } else if (addROIOnClick) {
                addROIOnClick = false
                _missionController.insertROIMissionItem(coordinate, insertIndex, true)
            } else if (addWaypointOnClick) {
                _missionController.insertSimpleMissionItem(coordinate, insertIndex, true)
                planMasterController.userSelectedManualCreation = true
            } else if (!_missionController.homePositionSet) {
                _missionController.setHomePosition(coordinate)
            }
        } else if (editLayer === layerRally) {
            if (_rallyPointController.supported) {
                _rallyPointController.addPoint(coordinate)
            }
        }
    }
    /// The "Map source" dialog: the map provider and type of the flight map settings.
    function openMapSourcePicker() {
        if (!visible || editLayer !== layerMission || !editorMap || !_viewSwitchAllowed()) {
            return null
        }
        if (!_mapSourceDialog) {
            _mapSourceDialog = mapSourceFactory.open()
        }
        return _mapSourceDialog
    }
    /// Opens a plan file, or (".kml") asks before a KML route replaces the mission.
    function loadPlanOrKml(file) {
        if (!visible || _planMasterController.syncInProgress || !file) {
            return null
        }
        const shown = function() { planView._showOpenedPlan() }
        if (String(file).toLowerCase().endsWith(".kml")) {
            if (_kmlImportDialog) {
                _kmlImportDialog.close()
            }
            _kmlImportDialog = kmlImportFactory.open({ file: file, importedFunction: shown })
            return _kmlImportDialog
        }
        // A large file is read and taken in after the call returns: the map follows the items
        // once they are in, not the plan they replace. Only a load that changed the plan ends
        // the wait (a file dropped because another replaced it reports too).
        _showWhenFileLoaded = true
        _planMasterController.loadFromFile(file)
        return null
    }
    property bool _showWhenFileLoaded: false
    function _showOpenedPlan() {
        _fitViewportToNewItems()
        _missionController.setCurrentPlanViewSeqNum(0, true)
    }
    Connections {
        target: planView._planMasterController
        function onFileLoadFinished(ok) {
            if (ok && planView._showWhenFileLoaded) {
                planView._showWhenFileLoaded = false
                planView._showOpenedPlan()
            }
        }
    }
    function _closeTransientDialogs() {
        if (_mapSourceDialog) {
            _mapSourceDialog.close()
        }
        if (_kmlImportDialog) {
            _kmlImportDialog.close()
        }
    }
    /// A mission item was picked on the map: it becomes current and its editor shows.
    function missionItemClicked(sequenceNumber) {
        _missionController.setCurrentPlanViewSeqNum(sequenceNumber, false)
        if (useTabbedPanel) {
            rightPanel.showItemInspector()
        } else {
            editLayer = layerMission
        }
    }
    /// The part of the map the toolbar, the tool strip, the right panel, the status area and a
    /// shape editor's tools over the map's top leave visible, in map pixels.
    function visibleMapArea() {
        let left = 0
        let right = editorMap.width
        let top = planToolBar.y + planToolBar.height
        let bottom = editorMap.height
        const margin = ScreenTools.defaultFontPixelWidth
        for (let i = 0; i < editorMap.children.length; i++) {
            const overlay = editorMap.children[i]
            if (overlay.coversMapTop === true && overlay.visible && overlay.height > 0) {
                top = Math.max(top, overlay.y + overlay.height + margin)
            }
        }
        if (rightPanel.visible && rightPanel.width > 0) {
            right = Math.min(right, rightPanel.x - margin)
        }
        if (toolStrip.visible && toolStrip.width > 0) {
            if (toolStrip.x > editorMap.width / 2) {
                right = Math.min(right, toolStrip.x - margin)
            } else {
                left = Math.max(left, toolStrip.x + toolStrip.width + margin)
            }
        }
        if (missionStats.visible && missionStats.height > 0) {
            bottom = Math.min(bottom, missionStats.y - margin)
        }
        if (right - left < editorMap.width / 4 || bottom - top < editorMap.height / 4) {
            return Qt.rect(0, 0, editorMap.width, editorMap.height)
        }
        return Qt.rect(left, top, right - left, bottom - top)
    }

    /// The area a pattern editor's "Basic" fills: the visible map area inset to 75 % (12.5 % from
    /// each side), its centre and half sizes in metres, each half at most 1500 m.
    function defaultShapeArea() {
        if (!editorMap || typeof editorMap.toCoordinate !== "function") {
            return null
        }
        const area = visibleMapArea()
        const inset = Qt.rect(area.x + area.width * 0.125, area.y + area.height * 0.125, area.width * 0.75, area.height * 0.75)
        const center = editorMap.toCoordinate(Qt.point(inset.x + inset.width / 2, inset.y + inset.height / 2), false)
        const topLeft = editorMap.toCoordinate(Qt.point(inset.x, inset.y), false)
        const topRight = editorMap.toCoordinate(Qt.point(inset.x + inset.width, inset.y), false)
        const bottomLeft = editorMap.toCoordinate(Qt.point(inset.x, inset.y + inset.height), false)
        if (!center.isValid || !topLeft.isValid || !topRight.isValid || !bottomLeft.isValid) {
            return null
        }
        return { center: center, halfWidth: Math.min(1500, topLeft.distanceTo(topRight) / 2),
                 halfHeight: Math.min(1500, topLeft.distanceTo(bottomLeft) / 2) }
    }

    /// Fits the map to items that just replaced the plan's, once the panels have followed the new
    /// plan (the panel picks its tab later, which brings the tool strip and the status area, so
    /// that a fit made at once put items under them). The fit waits for a pass of the event loop
    /// of its own: with thousands of items it is long work, which came on top of the work that
    /// took them in.
    /// Items that arrive while the view is hidden (a download at connection, in the fly view) are
    /// fitted again when it shows: its panels are laid out only then.
    function _fitViewportToNewItems() {
        _refitPending = true
        fitAfterPanels.restart()
        if (!visible) {
            _fitWhenShown = true
        }
    }
    property bool _refitPending: false
    property bool _fitWhenShown: false
    function _refitAfterPanels() {
        if (_refitPending) {
            _refitPending = false
            fitViewportToItems()
        }
    }
    Timer {
        id: fitAfterPanels
        interval: 1
        onTriggered: planView._refitAfterPanels()
    }

    /// Fits the map to the plan's items, inside the part of the map left visible.
    function fitViewportToItems() {
        fitViewportToPath(_missionController.itemCoordinatePath())
    }
    /// Fits the map to the plan's items and the vertices of a shape just loaded into one of them
    /// (a polygon or polyline from a KML or SHP file).
    function fitViewportToItemsAndShape(shapePath) {
        const path = _missionController.itemCoordinatePath()
        for (let i = 0; shapePath && i < shapePath.length; i++) {
            path.addCoordinate(shapePath[i])
        }
        fitViewportToPath(path)
    }
    /// Fits the map to a path's bounding box, inside the part of the map left visible.
    function fitViewportToPath(path) {
        if (path.size() === 1) {
            editorMap.center = path.coordinateAt(0)
            return
        }
        if (path.size() < 2) {
            return
        }
        editorMap.fitViewportToGeoShape(path, 60)
        if (typeof editorMap.fromCoordinate !== "function" || typeof editorMap.toCoordinate !== "function"
                || editorMap.zoomLevel === undefined) {
            return
        }
        const box = path.boundingGeoRectangle()
        const area = visibleMapArea()
        if (!box.isValid || area.width <= 0 || area.height <= 0) {
            return
        }
        // The whole-map fit leaves 60 pixels around the items: shrink it into the area, then
        // move the items' centre to the area's centre.
        const corner1 = editorMap.fromCoordinate(box.topLeft, false)
        const corner2 = editorMap.fromCoordinate(box.bottomRight, false)
        const spanX = Math.abs(corner2.x - corner1.x) + 120
        const spanY = Math.abs(corner2.y - corner1.y) + 120
        const scale = Math.max(spanX / area.width, spanY / area.height)
        if (isFinite(scale) && scale > 1) {
            editorMap.zoomLevel = Math.max(editorMap.minimumZoomLevel, editorMap.zoomLevel - Math.log(scale) / Math.LN2)
        }
        const shown = editorMap.fromCoordinate(box.center, false)
        if (!isFinite(shown.x) || !isFinite(shown.y)) {
            return
        }
        const target = Qt.point(area.x + area.width / 2, area.y + area.height / 2)
        const newCentre = editorMap.toCoordinate(Qt.point(editorMap.width / 2 + shown.x - target.x,
                                                          editorMap.height / 2 + shown.y - target.y), false)
        if (newCentre.isValid) {
            editorMap.center = newCentre
        }
    }

    onAddWaypointOnClickChanged: if (addWaypointOnClick) measurement.stop()
    onAddROIOnClickChanged: if (addROIOnClick) measurement.stop()
    onVisibleChanged: {
        if (!visible) {
            measurement.stop()
            _closeTransientDialogs()
        } else if (_fitWhenShown) {
            _fitWhenShown = false
            _fitViewportToNewItems()
        }
    }
    onUseTabbedPanelChanged: requestEditLayer(editLayer)
    onEditLayerChanged: {
        if (editLayer !== layerMission && _mapSourceDialog) {
            _mapSourceDialog.close()
        }
        addWaypointOnClick = false
        addROIOnClick = false
        measurement.stop()
        if (editLayer !== layerFence) {
            _geoFenceController.clearAllInteractive()
        }
    }

    DroviMapMeasurement {
        id: measurement
    }

    PlanMasterController {
        id: planMasterController
        // Hidden behind the fly view, the plan waits to take in the vehicle's mission until it
        // is shown (the fly view builds the same mission meanwhile, for its map).
        shown: planView.visible
        Component.onCompleted: {
            start()
            missionController.setCurrentPlanViewSeqNum(0, true)
        }
    }

    MOXPopupDialogFactory {
        id: coordinateConverterFactory
        dialogComponent: Component {
            DroviCoordinateConverter {
                objectName: "planView_coordinateConverter"
                onCenterRequested: function(coordinate) { planView.centerMapAt(coordinate) }
            }
        }
    }
    MOXPopupDialogFactory {
        id: bearingWaypointFactory
        dialogComponent: Component {
            DroviBearingWaypoint {
                objectName: "planView_bearingWaypoint"
                missionController: planView._missionController
            }
        }
    }

    property var _mapSourceDialog: null
    MOXPopupDialogFactory {
        id: mapSourceFactory
        dialogComponent: Component {
            MOXPopupDialog {
                objectName: "planView_mapSource"
                title: qsTr("Map source")
                buttons: Dialog.Close
                onClosed: planView._mapSourceDialog = null
                MapProviderSettings {
                    width: ScreenTools.defaultFontPixelWidth * 50
                    showElevationProvider: false
                }
            }
        }
    }

    property var _kmlImportDialog: null
    MOXPopupDialogFactory {
        id: kmlImportFactory
        dialogComponent: Component {
            KmlRouteImportDialog {
                objectName: "planView_kmlImport"
                planMasterController: planView._planMasterController
                onClosed: planView._kmlImportDialog = null
            }
        }
    }

    // At most one vehicle-change question at a time.
    property var _vehicleChangePrompt: null
    MOXPopupDialogFactory {
        id: vehicleChangePromptFactory
        dialogComponent: Component { VehicleChangePrompt { planMasterController: planView._planMasterController } }
    }
    Connections {
        target: planMasterController
        function onPromptForPlanUsageOnVehicleChange() {
            if (!planView._vehicleChangePrompt) {
                planView._vehicleChangePrompt = vehicleChangePromptFactory.open()
            }
        }
    }

    // A large plan taken in leaves the script engine the delegates and bindings of the plan
    // replaced to collect, and its views build the new one's next. The collection comes in a pass
    // of its own, before they do: left to the engine, it fell inside one of their passes.
    readonly property int _collectAfterItems: 1000
    property int _itemsBeforeReset: 0
    Connections {
        target: planView._missionController.visualItems
        function onModelAboutToBeReset() { planView._itemsBeforeReset = planView._missionController.visualItems.count }
    }
    LaterPassCall {
        id: collectLater
        onTriggered: gc()
    }

    Connections {
        target: planView._missionController
        function onVisualItemsReset() {
            if (Math.max(planView._itemsBeforeReset, planView._missionController.visualItems.count) > planView._collectAfterItems) {
                collectLater.request()
            }
        }
        function onNewItemsFromVehicle() {
            if (planView._missionController.visualItems.count > 1) {
                planView._fitViewportToNewItems()
            }
            // Taking the vehicle's items selected the mission start already: selecting it
            // again would only make every view of the selection work again.
            planView._missionController.setCurrentPlanViewSeqNum(0, false)
        }
    }

    // The part of the map nothing covers: right of the tool strip, below the toolbar, left of
    // the plan panel, above the status area (shape editing toolbars and default shapes use it).
    readonly property rect _mapCenterViewport: {
        const left = toolStrip.x + toolStrip.width
        const top = planToolBar.y + planToolBar.height
        const right = rightPanel.visible ? rightPanel.x : width
        const bottom = (missionStats.visible && missionStats.height > 0) ? missionStats.y : height
        return Qt.rect(left, top, Math.max(0, right - left), Math.max(0, bottom - top))
    }

    // The map engine, chosen once from the plan-view setting "useGeoMapEngine" when the loader is
    // complete (a change takes effect at the next start): the tile map, or the 2D/3D GeoMap,
    // which is loaded by its file so that the tile map never needs its module.
    Loader {
        id: mapLoader
        objectName: "planView_mapLoader"
        anchors.fill: parent
        readonly property bool useGeoMapEngine: _useGeoMapEngine
        property bool _useGeoMapEngine: false

        Component.onCompleted: {
            const settings = Aerivon.settingsManager ? Aerivon.settingsManager.planViewSettings : null
            _useGeoMapEngine = settings ? settings.useGeoMapEngine.rawValue === true : false
            if (_useGeoMapEngine) {
                setSource("qrc:/qml/Aerivon/PlanView/PlanViewGeoMap.qml", { planMasterController: planMasterController })
            } else {
                sourceComponent = tileMapComponent
            }
        }
        // The map is a child of the view itself, below everything over it, as it was before the
        // engine became a choice: whoever finds the view as the map's parent still does.
        onLoaded: {
            item.parent = planView
            item.z = -1
            item.anchors.fill = planView
        }
    }

    // What the GeoMap gets from the plan view.
    Binding { target: planView.editorMap; when: planView.useGeoMapEngine && planView.editorMap !== null; property: "measurement"; value: measurement }
    Binding { target: planView.editorMap; when: planView.useGeoMapEngine && planView.editorMap !== null; property: "missionInteractive"; value: planView.editLayer === planView.layerMission && !measurement.active }
    Binding { target: planView.editorMap; when: planView.useGeoMapEngine && planView.editorMap !== null; property: "fenceLayer"; value: planView.editLayer === planView.layerFence }
    Binding { target: planView.editorMap; when: planView.useGeoMapEngine && planView.editorMap !== null; property: "rallyLayer"; value: planView.editLayer === planView.layerRally }
    Binding { target: planView.editorMap; when: planView.useGeoMapEngine && planView.editorMap !== null; property: "breachReturnSelected"; value: planView.useTabbedPanel && rightPanel.breachReturnSelected }
    Binding { target: planView.editorMap; when: planView.useGeoMapEngine && planView.editorMap !== null; property: "centerViewport"; value: planView._mapCenterViewport }
    // The engine's 2D/3D controls and scale: beside the tool strip, below the measuring panel.
    Binding { target: planView.editorMap; when: planView.useGeoMapEngine && planView.editorMap !== null; property: "controlsLeftMargin"; value: planScale.x }
    Binding {
        target: planView.editorMap; when: planView.useGeoMapEngine && planView.editorMap !== null; property: "controlsTopMargin"
        value: planScale.y
    }
    Connections {
        target: planView.useGeoMapEngine ? planView.editorMap : null
        ignoreUnknownSignals: true
        function onMapClicked(position) { planView.mapClickedAt(position) }
        function onMissionItemClicked(sequenceNumber) { planView.missionItemClicked(sequenceNumber) }
    }

    Component {
        id: tileMapComponent
        FlightMap {
            id: tileMap
            objectName: "planView_map"
            mapName: "MissionEditor"
            planView: true
            // The plan view (this map's own "planView" flag hides its id in here).
            readonly property var view: mapLoader.parent
            readonly property rect centerViewport: tileMap.view._mapCenterViewport
            Component.onCompleted: {
                center = Aerivon.flightMapPosition
                zoomLevel = Aerivon.flightMapZoom
            }
            onCenterChanged: function() { Aerivon.flightMapPosition = center }
            onZoomLevelChanged: function() { Aerivon.flightMapZoom = zoomLevel }
            // A shape loaded from a file: the map shows it and the plan's items in the part of
            // the map the panels leave visible.
            function fitViewportToItemsAndShape(shapePath) { tileMap.view.fitViewportToItemsAndShape(shapePath) }
            allowGCSLocationCenter: true
            allowVehicleLocationCenter: true
            onMapClicked: function(position) { tileMap.view.mapClickedAt(position) }

            MeasurementMapVisuals {
                objectName: "planView_measurement"
                measurement: tileMap.view.measurement
            }

            FlightPathVisuals {
                objectName: "planView_flightPath"
                missionController: tileMap.view._missionController
                interactive: tileMap.view.editLayer === tileMap.view.layerMission && !tileMap.view.measurement.active
                opacity: interactive ? 1 : 0.5
                onSplitClicked: function(coordinate) {
                    tileMap.view._missionController.insertSimpleMissionItem(tileMap.view.roundedCoordinate(coordinate),
                                                                        tileMap.view._missionController.currentPlanViewVIIndex, true)
                }
            }

            GeoFenceMapVisuals {
                objectName: "planView_geoFence"
                geoFenceController: tileMap.view._geoFenceController
                homePosition: tileMap.view._missionController.plannedHomePosition
                interactive: tileMap.view.editLayer === tileMap.view.layerFence
                opacity: interactive ? 1 : 0.5
            }

            RallyPointMapVisuals {
                objectName: "planView_rallyPoints"
                rallyPointController: tileMap.view._rallyPointController
                interactive: tileMap.view.editLayer === tileMap.view.layerRally
                opacity: interactive ? 1 : 0.5
            }

            // The size of the plan's widest marker: a disc stretched to its item's number
            // (DraggableMapMarker), the plan's last number the longest.
            TextMetrics {
                id: widestMarkerLabel
                readonly property real markerHeight: ScreenTools.defaultFontPixelHeight * 1.5
                readonly property var _items: tileMap.view._missionController.visualItems
                readonly property var _lastItem: _items && _items.count > 0 ? _items.get(_items.count - 1) : null
                readonly property size markerSize: Qt.size(Math.max(markerHeight, Math.ceil(width) + 2 * 3 + markerHeight * 0.1), markerHeight)
                font.bold: true
                font.pixelSize: Math.max(8, markerHeight * 0.5)
                text: "0".repeat(String(_lastItem ? Math.max(_lastItem.lastSequenceNumber, 0) : 0).length)
            }

            MapItemView {
                id: missionItemVisuals
                objectName: "planView_missionItemVisuals"
                // Shown once all are built, as the other map layers of a large mission. Only the
                // markers in view (and a little around it) get a visual, far out only those that
                // cover no other, so that every number shown can be read. A plan of more markers
                // than `markerVisualsAtMost` keeps its markers at least a cell apart, a cell wide
                // enough that a map full of them makes no more visuals than that (each costs its
                // items and bindings, and a share of every frame). Patterns always draw theirs.
                readonly property int markerVisualsAtMost: 300
                readonly property real _markerCell: ScreenTools.defaultFontPixelHeight * 1.5
                // The smallest cell of which a grid over the area, however it lies (partial cells
                // at its edges included), has at most `markerVisualsAtMost` cells: the cell c
                // of (w / c + 1) * (h / c + 1) = markerVisualsAtMost. Markers no nearer to each
                // other than a cell across or down are no more than that.
                function _cellForAtMost(w, h) {
                    const area = w * h
                    const k = markerVisualsAtMost - 1
                    const x = (Math.sqrt((w + h) * (w + h) + 4 * area * k) - (w + h)) / (2 * area)
                    return x > 0 ? 1 / x : _markerCell
                }
                model: IncrementalListModel {
                    sourceModel: MapViewportFilterModel {
                        sourceModel: tileMap.view._missionController.visualItems
                        map: tileMap
                        margin: ScreenTools.defaultFontPixelHeight * 3
                        markerSize: {
                            const label = widestMarkerLabel.markerSize
                            const cell = (tileMap.view._missionController.visualItems.count <= missionItemVisuals.markerVisualsAtMost) ? 0
                                       : missionItemVisuals._cellForAtMost(tileMap.width + 2 * margin, tileMap.height + 2 * margin)
                            return Qt.size(Math.max(label.width, cell), Math.max(label.height, cell))
                        }
                    }
                }
                delegate: MissionItemMapVisual {
                    visible: missionItemVisuals.model.complete
                    required property var object
                    missionItem: object
                    map: tileMap
                    vehicle: tileMap.view._planMasterController.controllerVehicle
                    interactive: tileMap.view.editLayer === tileMap.view.layerMission && !tileMap.view.measurement.active
                    opacity: interactive ? 1 : 0.5
                    onClicked: function(sequenceNumber) { tileMap.view.missionItemClicked(sequenceNumber) }
                }
            }
        }
    }

    PlanViewToolBar {
        id: planToolBar
        objectName: "planView_toolBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        planMasterController: planMasterController
        onToolbarButtonClicked: planView.toolbarButtonClicked()

        PlanToolBarIndicators {
            id: planToolBarIndicators
            objectName: "planView_toolBarIndicators"
            Layout.fillHeight: true
            planMasterController: planMasterController
            planView: planView
            onToolbarButtonClicked: planToolBar.toolbarButtonClicked()
        }
    }

    PlanToolStrip {
        id: toolStrip
        objectName: "planView_toolStrip"
        planView: planView
        anchors.top: planToolBar.bottom
        anchors.topMargin: ScreenTools.defaultFontPixelHeight / 2
        anchors.left: parent.left
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
    }

    MeasurementPanel {
        id: measurementPanel
        objectName: "planView_measurementPanel"
        measurement: measurement
        anchors.top: planToolBar.bottom
        anchors.topMargin: ScreenTools.defaultFontPixelHeight / 2
        anchors.left: toolStrip.right
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
    }

    // The map's scale, beside the tool strip (below the measuring panel while it shows).
    MapScale {
        id: planScale
        objectName: "planView_mapScale"
        // The GeoMap shows its own beside its 2D/3D controls, only while the view is top-down.
        visible: !planView.useGeoMapEngine
        mapControl: editorMap
        anchors.top: measurementPanel.visible ? measurementPanel.bottom : planToolBar.bottom
        anchors.topMargin: ScreenTools.defaultFontPixelHeight / 2
        anchors.left: toolStrip.visible ? toolStrip.right : parent.left
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
    }

    // Zoom in and out by half a level, above the status area.
    Column {
        id: zoomButtons
        objectName: "planView_zoomButtons"

        readonly property real _step: 0.5
        // A step that would not move the zoom (at a limit) is not offered.
        function _offered(target) {
            return Math.abs(target - editorMap.zoomLevel) > 0.000001
        }

        spacing: ScreenTools.defaultFontPixelHeight / 4
        anchors.bottom: missionStats.visible ? missionStats.top : parent.bottom
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 2
        // Right of the tool strip when the strip reaches down to them.
        anchors.left: (toolStrip.visible && toolStrip.y + toolStrip.height > y - ScreenTools.defaultFontPixelHeight / 2) ? toolStrip.right : parent.left
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth

        MOXButton {
            objectName: "planView_zoomIn"
            width: ScreenTools.defaultFontPixelHeight * 2
            text: "+"
            enabled: !!editorMap && zoomButtons._offered(Math.min(editorMap.maximumZoomLevel, editorMap.zoomLevel + zoomButtons._step))
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Zoom in by 0.5 levels")
            onClicked: planView.zoomMapBy(zoomButtons._step)
        }
        MOXButton {
            objectName: "planView_zoomOut"
            width: ScreenTools.defaultFontPixelHeight * 2
            text: "\u2212"
            enabled: !!editorMap && zoomButtons._offered(Math.max(editorMap.minimumZoomLevel, editorMap.zoomLevel - zoomButtons._step))
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Zoom out by 0.5 levels")
            onClicked: planView.zoomMapBy(-zoomButtons._step)
        }
    }

    // The plan tree, made only while it is the chosen panel.
    Loader {
        id: treePanelLoader
        readonly property var hostView: planView
        active: !planView.useTabbedPanel
        visible: active
        anchors.fill: rightPanel
        sourceComponent: Component {
            PlanTreeView {
                objectName: "planView_treePanel"
                planView: treePanelLoader.hostView
            }
        }
    }

    // The grip on the right panel's left edge that sets its width.
    PlanViewRightPanelResizer {
        id: rightPanelResizer
        objectName: "planView_rightPanelResizer"
        viewWidth: planView.width
        anchors.top: rightPanel.top
        anchors.bottom: rightPanel.bottom
        anchors.right: rightPanel.left
    }

    PlanPanel {
        id: rightPanel
        objectName: "planView_panel"
        visible: planView.useTabbedPanel
        planView: planView
        anchors.top: parent.top
        anchors.topMargin: ScreenTools.toolbarHeight + ScreenTools.defaultFontPixelHeight / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 2
        anchors.right: parent.right
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
        width: rightPanelResizer.panelWidth
        onEditingLayerChangeRequested: function(layer) { planView.requestEditLayer(layer) }
    }

    // The layer switcher, with the plan tree only (the tabbed panel has its tabs).
    PlanLayerSwitcher {
        id: layerSwitcher
        objectName: "planView_layerSwitcher"
        visible: !planView.useTabbedPanel && !planView._planMasterController.showCreateFromTemplate
        activeLayer: planView.editLayer
        anchors.top: rightPanel.top
        anchors.right: rightPanel.left
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
        onLayerChosen: function(nodeType) {
            if (planView.activePanel) {
                planView.activePanel.selectLayer(nodeType)
            }
        }
    }

    PlanStatusArea {
        id: missionStats
        objectName: "planView_statusArea"
        missionController: planView._missionController
        wanted: planView.editLayer === planView.layerMission
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 2
        // Right of the tool strip when the strip reaches down to it.
        anchors.left: (toolStrip.visible && toolStrip.y + toolStrip.height > parent.height - height - ScreenTools.defaultFontPixelHeight)
                      ? toolStrip.right : parent.left
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
        anchors.right: rightPanel.left
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
    }
}
