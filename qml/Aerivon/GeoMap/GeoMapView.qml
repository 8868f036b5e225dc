import QtQuick
import QtPositioning

import Aerivon
import Aerivon.Controls
import Aerivon.FlightMap
import Aerivon.GeoMap

// The 2D/3D map with the interface of the classic flight map (writable centre and zoom level,
// coordinate conversions, region fitting), so that views written for that map host it unchanged.
// It shares its position and zoom with the other maps of the application while it is shown.
GeoMap {
    id: root

    property var center
    property real zoomLevel: 0
    property bool sharedZoom: true
    property bool showControls: false
    property bool showScale: false
    property real controlsLeftMargin: ScreenTools.defaultFontPixelWidth * 0.75
    property real controlsTopMargin: ScreenTools.defaultFontPixelWidth * 0.75
    readonly property bool isSatelliteMap: _mapTypeSetting.indexOf("Satellite") >= 0 || _mapTypeSetting.indexOf("Hybrid") >= 0
    // The classic map's readiness flag, which the map scale waits for: ready once it has a size.
    readonly property bool mapReady: _viewportSized

    readonly property string _mapTypeSetting: Aerivon.settingsManager ? String(Aerivon.settingsManager.flightMapSettings.mapType.rawValue) : ""
    property bool _echoingCamera: false
    readonly property bool _viewportSized: camera.viewportSize.width > 0 && camera.viewportSize.height > 0

    // The terrain surface under a point of the map; invalid where the point shows sky.
    function toCoordinate(point, clipToViewPort) {
        return surfaceCoordinateAt(point)
    }

    // Off-screen (-1, -1) for what cannot be projected.
    function fromCoordinate(coordinate, clipToViewPort) {
        const point = scene.screenPositionFor(coordinate)
        return point === undefined ? Qt.point(-1, -1) : point
    }

    function setVisibleRegion(region) {
        fitToRegion(region)
    }

    function _applyZoomLevel() {
        if (_viewportValid()) {
            camera.distance = camera.distanceForZoomLevel(zoomLevel)
        }
    }

    function _viewportValid() {
        return camera.viewportSize.width > 0 && camera.viewportSize.height > 0
    }

    function _echoCameraCenter() {
        _echoingCamera = true
        center = camera.center
        _echoingCamera = false
    }

    function _echoCameraZoom() {
        if (!_viewportValid()) {
            return
        }
        _echoingCamera = true
        zoomLevel = camera.zoomLevelForDistance(camera.distance)
        _echoingCamera = false
    }

    function _restoreSharedView() {
        if (Aerivon.flightMapPosition.isValid) {
            camera.center = Aerivon.flightMapPosition
        }
        if (sharedZoom) {
            zoomLevel = Aerivon.flightMapZoom
        }
    }

    onCenterChanged: {
        if (_echoingCamera || !center || !center.isValid) {
            return
        }
        camera.center = center
    }
    onZoomLevelChanged: {
        if (!_echoingCamera) {
            _applyZoomLevel()
        }
    }
    onVisibleChanged: {
        if (visible) {
            _restoreSharedView()
        }
    }
    onSharedZoomChanged: {
        if (sharedZoom) {
            zoomLevel = Aerivon.flightMapZoom
        }
    }
    Component.onCompleted: {
        _restoreSharedView()
        _echoCameraCenter()
        _echoCameraZoom()
    }

    // A hidden view never overwrites the position and zoom that another view is sharing.
    Connections {
        target: root.camera
        function onCenterChanged() {
            root._echoCameraCenter()
            if (root.visible) {
                Aerivon.flightMapPosition = root.camera.center
            }
        }
        function onDistanceChanged() {
            root._echoCameraZoom()
            if (root.visible && root.sharedZoom && root._viewportValid()) {
                Aerivon.flightMapZoom = root.zoomLevel
            }
        }
        function onVerticalFieldOfViewChanged() {
            root._echoCameraZoom()
        }
        function onViewportSizeChanged() {
            if (root.sharedZoom) {
                root._applyZoomLevel()
            } else {
                root._echoCameraZoom()
            }
        }
    }

    // Above the views' own content, so that a marker under a control does not take its clicks.
    Loader {
        x: root.controlsLeftMargin
        y: root.controlsTopMargin
        z: 1
        active: root.showControls || root.showScale
        visible: !ScreenTools.isTinyScreen
        sourceComponent: Row {
            spacing: ScreenTools.defaultFontPixelWidth * 0.75

            GeoMapControls {
                geoMap: root
                visible: root.showControls
            }

            // Ill-defined under a tilt: shown only once the view is top-down in 2D.
            MapScale {
                objectName: "geoMapScale"
                anchors.verticalCenter: parent.verticalCenter
                mapControl: root
                autoHide: true
                visible: root.showScale && root.camera.mode === GeoMapCamera.Mode2D && root.camera.isTopDown
            }
        }
    }
}
