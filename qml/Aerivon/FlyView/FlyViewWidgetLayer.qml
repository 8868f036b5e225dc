import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The widgets over the fly view's map: the guided-action tool strip at the top left, the
// multi-vehicle panel or the terrain progress and the camera control at the top right, the telemetry values and the
// instrument panel at the bottom right, and the vehicle warnings in the middle.
Item {
    id: control
    objectName: "flyViewWidgetLayer"

    property var guidedController: null
    property var missionController: null
    property var map: null
    property var planMasterController: null
    readonly property real _margin: ScreenTools.defaultFontPixelWidth * 0.75
    readonly property var _flyViewOptions: Aerivon.corePlugin && Aerivon.corePlugin.options ? Aerivon.corePlugin.options.flyView : null
    readonly property bool _showInstrumentPanel: _flyViewOptions ? _flyViewOptions.showInstrumentPanel : true

    // Map navigation (see FlyViewMapNavigation): the picture-in-picture view and the virtual
    // joystick are measured as occluders; the map is navigable only while it fills the window.
    property var pipView: null
    property var virtualJoystick: null
    property bool mapIsFull: true
    // The fly view shows the 3D view: the 2D map's scale and navigation step aside for the 3D
    // view's own scale bar, which reads this camera controller.
    property bool in3DMode: false
    property var viewer3DCameraController: null
    readonly property bool mapNavigationVisible: !ScreenTools.isTinyScreen && visible && !in3DMode && map !== null && mapIsFull
    readonly property alias mapNavigation: mapNavigation
    readonly property alias occluders: occluders
    // Rectangles the custom layer's controls cover (layer coordinates).
    property var customOccluders: []
    // The covering rectangles in map coordinates (the map fills the layer's parent).
    readonly property var mapOccluders: { occluders.all; return occluders.translated(Qt.point(x, y), customOccluders) }

    function fitAllAircraft() { return mapNavigation.fitAllAircraft() }
    function fitCompleteRoute() { return mapNavigation.fitCompleteRoute() }
    function fitCoordinates(coordinates) { return mapNavigation.fitCoordinates(coordinates) }
    function inspectMapAt(coordinate) { return mapNavigation.inspectMapAt(coordinate) }
    function locateRouteStart() { return mapNavigation.locateRouteStart() }
    function locateHomePosition() { return mapNavigation.locateHomePosition() }
    function locateActiveAircraft() { return mapNavigation.locateActiveAircraft() }
    function toggleMeasurement() { return mapNavigation.toggleMeasurement() }
    function zoomMapBy(delta) { return mapNavigation.zoomMapBy(delta) }
    function openMapOverview() { return mapNavigation.openMapOverview() }
    function openMapSourcePicker() { return mapNavigation.openMapSourcePicker() }
    function openCoordinateConverter() { return mapNavigation.openCoordinateConverter() }

    FlyViewToolStrip {
        id: toolStrip
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: control._margin
        // Leaves room for the map tools that hang below the strip.
        maxHeight: parent.height - 2 * control._margin - (mapTools.visible ? mapTools.height + control._margin : 0)
        guidedController: control.guidedController
        map: control.map
        planMasterController: control.planMasterController
        mapFitArea: mapNavigation.visibleMapArea
        // Above the other widgets: the panels the strip opens beside itself lie over the map's
        // follow and locate buttons, not under them.
        z: Aerivon.zOrderWidgets + 1
    }

    FlyViewMapNavigation {
        id: mapNavigation
        widgetLayer: control
        map: control.map
        guidedController: control.guidedController
        planMasterController: control.planMasterController
        navigationPossible: control.mapNavigationVisible
    }

    FlyViewMapTools {
        id: mapTools
        anchors.left: parent.left
        anchors.top: toolStrip.bottom
        anchors.leftMargin: control._margin
        anchors.topMargin: control._margin
        navigation: mapNavigation
        visible: control.mapNavigationVisible
        z: Aerivon.zOrderWidgets
    }

    // In the 3D view, where the map tools step aside: the way to the 3D view's settings. Their
    // page is listed only while "Advanced settings" is on; until then the strip says so and the
    // button opens the page that holds that switch.
    readonly property bool _advancedSettings: Aerivon.corePlugin ? Aerivon.corePlugin.showAdvancedUI === true : false
    ToolStrip {
        id: viewer3DTools
        objectName: "flyViewer3DToolStrip"
        anchors.left: parent.left
        anchors.top: toolStrip.bottom
        anchors.leftMargin: control._margin
        anchors.topMargin: control._margin
        visible: control.in3DMode && !ScreenTools.isTinyScreen
        z: Aerivon.zOrderWidgets
        model: [viewer3DSettingsAction]

        ToolStripAction {
            id: viewer3DSettingsAction
            objectName: "flyViewer3DSettingsButton"
            text: qsTr("Settings")
            iconSource: "/qmlimages/Gears.svg"
            onTriggered: mainWindow.showSettingsTool(control._advancedSettings ? "3D View" : "reruzaraz")
        }
    }
    Rectangle {
        objectName: "flyViewer3DSettingsHint"
        anchors.left: viewer3DTools.right
        anchors.top: viewer3DTools.top
        anchors.leftMargin: control._margin
        visible: viewer3DTools.visible && !control._advancedSettings
        width: Math.min(viewer3DHintLabel.implicitWidth, ScreenTools.defaultFontPixelWidth * 40) + ScreenTools.defaultFontPixelWidth
        height: viewer3DHintLabel.implicitHeight + ScreenTools.defaultFontPixelWidth
        color: viewer3DHintPalette.windowCard
        radius: ScreenTools.defaultFontPixelWidth / 2
        z: Aerivon.zOrderWidgets
        MOXPalette { id: viewer3DHintPalette }
        MOXLabel {
            id: viewer3DHintLabel
            anchors.fill: parent
            anchors.margins: ScreenTools.defaultFontPixelWidth / 2
            wrapMode: Text.WordWrap
            text: qsTr("The 3D View settings page (Settings → 3D View) is listed while \"Advanced settings\" is on (Settings → reruzaraz).")
        }
    }

    FlyViewMapScaleRow {
        id: mapScaleRow
        anchors.left: toolStrip.right
        anchors.top: parent.top
        anchors.margins: control._margin
        navigation: mapNavigation
        map: control.map
        mapIsFull: control.mapIsFull
        in3DMode: control.in3DMode
        z: Aerivon.zOrderWidgets
    }

    // Loaded by file: only the 3D viewer's module has it.
    Loader {
        id: viewer3DScaleBar
        anchors.left: toolStrip.right
        anchors.top: parent.top
        anchors.margins: control._margin
        z: Aerivon.zOrderWidgets
        readonly property bool _wanted: !ScreenTools.isTinyScreen && (control._flyViewOptions ? control._flyViewOptions.showMapScale : true)
                                        && control.in3DMode && control.viewer3DCameraController !== null
        active: _wanted
        visible: _wanted
        source: "qrc:/qml/Aerivon/Viewer3D/Viewer3DQml/Models3D/Viewer3DScaleBar.qml"
        onLoaded: {
            item.objectName = "viewer3DScaleBar"
            item.autoHide = true
        }
        Binding {
            target: viewer3DScaleBar.item
            when: viewer3DScaleBar.item !== null
            property: "controller"
            value: control.viewer3DCameraController
        }
    }

    // Built only while measuring: hidden, the panel follows nothing.
    Loader {
        id: measurementPanel
        anchors.left: mapScaleRow.left
        anchors.top: mapScaleRow.bottom
        anchors.topMargin: control._margin
        width: Math.max(mapScaleRow.followPanel.width, ScreenTools.defaultFontPixelWidth * 30)
        readonly property var measurement: mapNavigation.measurement
        active: measurement !== null && measurement.active
        visible: active
        z: Aerivon.zOrderWidgets
        sourceComponent: FlyViewMeasurementPanel {
            measurement: measurementPanel.measurement
        }
    }

    FlyViewOccluders {
        id: occluders
        layerSize: Qt.size(control.width, control.height)
        pipViewShown: control.pipView !== null && control.pipView.visible
        pipViewArea: control.pipView ? Qt.rect(control.pipView.occupiedRect.x - control.x, control.pipView.occupiedRect.y - control.y,
                                               control.pipView.occupiedRect.width, control.pipView.occupiedRect.height)
                                     : Qt.rect(0, 0, 0, 0)
        toolStripShown: toolStrip.visible
        toolStripArea: Qt.rect(toolStrip.x, toolStrip.y, toolStrip.width, toolStrip.height)
        mapToolsShown: mapTools.visible
        mapToolsArea: Qt.rect(mapTools.x, mapTools.y, mapTools.width, mapTools.height)
        topRightShown: topRightPanel.visible || terrainProgress.visible
        topRightArea: topRightPanel.visible ? Qt.rect(topRightPanel.x, topRightPanel.y, topRightPanel.width, topRightPanel.height)
                                            : Qt.rect(terrainProgress.x, terrainProgress.y, terrainProgress.width, terrainProgress.height)
        bottomRightShown: bottomRightRow.visible
        bottomRightArea: Qt.rect(bottomRightRow.x, bottomRightRow.y, bottomRightRow.width, bottomRightRow.height)
        mapScaleRowArea: Qt.rect(mapScaleRow.x, mapScaleRow.y, mapScaleRow.coveredWidth, mapScaleRow.height)
        measurementPanelShown: measurementPanel.visible
        measurementPanelArea: Qt.rect(measurementPanel.x, measurementPanel.y, measurementPanel.width, measurementPanel.height)
        virtualJoystickShown: control.virtualJoystick !== null && control.virtualJoystick.visible && control.virtualJoystick.status === Loader.Ready
        virtualJoystickArea: control.virtualJoystick ? Qt.rect(control.virtualJoystick.x - control.x, control.virtualJoystick.y - control.y,
                                                               control.virtualJoystick.width, control.virtualJoystick.height)
                                                     : Qt.rect(0, 0, 0, 0)
    }

    // A panel that a toolbar drawer opens over is hidden (not moved) while the drawer is open:
    // half covered, its texts would peek out beside the drawer.
    readonly property var _drawer: mainWindow ? mainWindow.indicatorDrawer : null
    function _coveredByDrawer(item) {
        return !!_drawer && _drawer.opened && item.visible && _drawer.covers(item.mapToItem(null, 0, 0, item.width, item.height))
    }

    FlyViewTopRightPanel {
        id: topRightPanel
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: control._margin
        maximumHeight: parent.height - bottomRightRow.height - 4 * control._margin
        // Clear of the tool strip and the map scale at the top left.
        maximumWidth: parent.width - mapScaleRow.x - mapScaleRow.coveredWidth - 3 * control._margin
        guidedController: control.guidedController
        z: Aerivon.zOrderWidgets
        opacity: control._coveredByDrawer(topRightPanel) ? 0 : 1
    }

    TerrainProgress {
        id: terrainProgress
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: control._margin
        visible: !topRightPanel.visible && _shown
        z: Aerivon.zOrderWidgets
    }

    // The active vehicle's camera while the multi-vehicle panel is not shown.
    PhotoVideoControl {
        objectName: "flyView_photoVideoControl"
        anchors.right: parent.right
        anchors.top: terrainProgress.visible ? terrainProgress.bottom : parent.top
        anchors.margins: control._margin
        visible: !topRightPanel.visible && showControl
        z: Aerivon.zOrderWidgets
    }

    FlyViewMissionCompleteDialog {
        planMasterController: control.planMasterController
        guidedController: control.guidedController
    }

    VehicleWarnings {
        anchors.centerIn: parent
        z: Aerivon.zOrderTopMost
    }

    RowLayout {
        id: bottomRightRow
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: control._margin
        spacing: 0
        opacity: control._coveredByDrawer(bottomRightRow) ? 0 : 1

        TelemetryValuesBar {
            Layout.alignment: Qt.AlignBottom
            // The bar's background runs on under the instrument.
            Layout.rightMargin: instrumentPanel.visible ? -instrumentPanel.extraValuesWidth : 0
            extraWidth: instrumentPanel.visible ? instrumentPanel.extraValuesWidth : 0
            z: -1
        }

        FlyViewInstrumentPanel {
            id: instrumentPanel
            Layout.alignment: Qt.AlignBottom
            visible: control._showInstrumentPanel
            missionController: control.missionController
        }
    }
}
