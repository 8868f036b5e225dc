import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls
import Aerivon.GeoMap

// The GeoMap engine of the fly view behind the same map control as the tile map, so that the
// widgets over the map never know which engine runs. It hosts the 2D/3D view and, on the fly
// view's "geoMapDebugUI" setting, that view's diagnostics.
Item {
    id: control
    objectName: "flyViewGeoMapAdapter"

    // --- The map control of the fly view's widgets -----------------------------------------------
    property var guidedController: null
    property var planMasterController: null
    property var pipView: null
    property bool pipMode: false
    property rect viewportRect: Qt.rect(0, 0, width, height)
    property var occluders: []
    property var measurement: null
    property real rightPanelWidth: 0
    property string mapName: "FlightDisplayView"
    readonly property var pipState: mapPipState
    readonly property alias geoMap: geoMap
    readonly property bool isSatelliteMap: geoMap.isSatelliteMap
    property alias center: geoMap.center
    property alias zoomLevel: geoMap.zoomLevel
    readonly property real minimumZoomLevel: 1
    readonly property real maximumZoomLevel: 22
    readonly property alias positionTracker: geoMap.positionTracker
    property alias pinchZoomDisabledByVirtualJoysticks: geoMap.pinchZoomDisabledByVirtualJoysticks

    // Where the engine's own controls go: the right-edge buttons below this, the bottom-left
    // overlay above that.
    property real chromeTopMargin: 0
    property real chromeBottomMargin: 0

    // The guided flow's map indicators, drawn by the hosted view.
    readonly property var gotoIndicator: geoMap.gotoIndicator
    readonly property var orbitIndicator: geoMap.orbitIndicator
    readonly property var fwdFlightGotoIndicator: geoMap.fwdFlightGotoIndicator

    // The camera mode the full view had before the map became the small picture.
    property int _fullViewCameraMode: GeoMapCamera.Mode2D
    // Holds the shared zoom off while the picture's own zoom is being set.
    property bool _pinSharedZoomOff: false

    readonly property var _flyViewSettings: Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
    readonly property bool _debugUI: _flyViewSettings ? _flyViewSettings.geoMapDebugUI.rawValue === true : false
    readonly property bool _inPicture: mapPipState.state === "pip"

    // Stops a running recentre and centres on `coordinate`; false for an invalid one.
    function centerOnCoordinate(coordinate) {
        if (!coordinate || !coordinate.isValid || !isFinite(coordinate.latitude) || !isFinite(coordinate.longitude)) {
            return false
        }
        geoMap.completeCameraAnimations()
        geoMap.center = QtPositioning.coordinate(coordinate.latitude, coordinate.longitude)
        return true
    }

    // Fits the view; the visible small picture shares the zoom it ends at.
    function setVisibleRegion(region) {
        geoMap.setVisibleRegion(region)
        if (pipMode && visible) {
            Aerivon.flightMapZoom = geoMap.zoomLevel
        }
    }

    function toCoordinate(point, clipToViewPort) {
        return geoMap.toCoordinate(point, clipToViewPort)
    }

    function fromCoordinate(coordinate, clipToViewPort) {
        return geoMap.fromCoordinate(coordinate, clipToViewPort)
    }

    // The fit functions' switch to a top-down view before fitting.
    function showTopDown() {
        geoMap.camera.mode = GeoMapCamera.Mode2D
    }

    // The small picture is a top-down view three zoom levels further out; the full view gets its
    // camera mode back.
    function _applyPipMode() {
        _pinSharedZoomOff = true
        if (pipMode) {
            _fullViewCameraMode = geoMap.camera.mode
            geoMap.camera.mode = GeoMapCamera.Mode2D
            geoMap.completeCameraAnimations()
            if (Aerivon.flightMapZoom > 3) {
                geoMap.zoomLevel = Aerivon.flightMapZoom - 3
            }
        } else {
            geoMap.camera.mode = _fullViewCameraMode
        }
        _pinSharedZoomOff = false
    }
    onPipModeChanged: _applyPipMode()
    Component.onCompleted: if (pipMode) _applyPipMode()

    PipState {
        id: mapPipState
        pipView: control.pipView
        isDark: control.isSatelliteMap
        windowTitle: qsTr("Map")
    }

    FlyViewGeoMap {
        id: geoMap
        anchors.fill: parent
        pipMode: control.pipMode
        measurement: control.measurement
        planMasterController: control.planMasterController
        guidedController: control.guidedController
        sharedZoom: !control.pipMode && !control._pinSharedZoomOff
        followViewportRect: control.viewportRect
        followOccluders: control.occluders
    }

    Loader {
        anchors.fill: parent
        active: control._debugUI && !control._inPicture && !control.pipMode
        sourceComponent: FlyViewGeoMapChrome {
            geoMap: control.geoMap
            topMargin: control.chromeTopMargin
            bottomMargin: control.chromeBottomMargin
        }
    }
}
