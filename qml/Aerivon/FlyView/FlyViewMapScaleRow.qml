import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.FlightMap

// The row along the top of the fly view right of the tool strip: the follow panel, the camera
// controls of the GeoMap engine (2D/3D switch and compass) and the map scale. The scale fades out a while after the last zoom; the row's covered width counts it only
// while it can be seen.
Row {
    id: root
    objectName: "flyViewMapScaleRow"

    property var navigation: null
    property var map: null
    // The map is the full-window view (not the small picture) and can be navigated.
    property bool mapIsFull: true
    property bool in3DMode: false

    readonly property var _flyViewOptions: Aerivon.corePlugin && Aerivon.corePlugin.options ? Aerivon.corePlugin.options.flyView : null
    readonly property bool scaleShown: !ScreenTools.isTinyScreen && (_flyViewOptions ? _flyViewOptions.showMapScale : true)
                                       && !in3DMode && mapIsFull && map !== null
    readonly property real coveredWidth: (followPanel.visible ? followPanel.width : 0)
                                         + (geoMapControls.visible ? (followPanel.visible ? spacing : 0) + geoMapControls.width : 0)
                                         + (mapScale.visible && mapScale.opacity > 0 ? (followPanel.visible ? spacing : 0) + mapScale.width : 0)
    readonly property alias followPanel: followPanel
    readonly property alias mapScale: mapScale

    spacing: ScreenTools.defaultFontPixelWidth

    FlyViewFollowPanel {
        id: followPanel
        navigation: root.navigation
        visible: root.navigation !== null && root.navigation.navigationPossible
    }

    // Loaded by file: only the GeoMap engine needs that module.
    Loader {
        id: geoMapControls
        objectName: "flyViewGeoMapControls"
        readonly property var _geoMap: root.map && root.map.geoMap ? root.map.geoMap : null
        anchors.verticalCenter: parent.verticalCenter
        visible: _geoMap !== null && root.mapIsFull && !root.in3DMode
        function _load() {
            if (_geoMap) {
                setSource("qrc:/qml/Aerivon/GeoMap/GeoMapControls.qml", { geoMap: _geoMap })
            } else {
                source = ""
            }
        }
        on_GeoMapChanged: _load()
        Component.onCompleted: _load()
    }

    MapScale {
        id: mapScale
        objectName: "flyViewMapScale"
        mapControl: root.map
        autoHide: true
        visible: root.scaleShown
    }
}
