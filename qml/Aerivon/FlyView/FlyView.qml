import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.Toolbar

// The operator's main screen: the map filling the window (vehicles, track and home), the toolbar
// across the top, the widgets over the map (tool strip, telemetry values, instruments), and the
// guided actions with their confirmation bar and value slider.
Item {
    id: flyView

    // The fly view's plan: follows the active vehicle; the guided actions read its mission and
    // the map draws its geofence and rally points.
    property var planMasterController: flyPlanMasterController
    readonly property alias guidedController: guidedActionsController
    property alias planController: flyView.planMasterController
    readonly property alias toolbar: toolbar
    readonly property alias widgetLayer: widgetLayer
    readonly property alias guidedValueSlider: guidedValueSlider
    // The map of the fly view: the tile map (a FlightMap; see Aerivon.FlightMap) or the GeoMap
    // adapter, both with the same map control.
    readonly property var flyMap: mapLoader.item

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _missionController: planMasterController ? planMasterController.missionController : null
    readonly property var _videoManager: Aerivon.videoManager
    readonly property bool _hasVideo: _videoManager ? _videoManager.hasVideo === true : false
    readonly property bool _videoFullScreen: _videoManager ? _videoManager.fullScreen === true : false
    // The map fills the window (or there is no video to share it with).
    readonly property bool _mainWindowIsMap: pipView.fullItem === null || pipView.fullItem === flyView.flyMap
    readonly property alias pipView: pipView
    readonly property alias video: flyVideo
    readonly property alias virtualJoystick: virtualJoystickLoader
    readonly property alias viewer3D: viewer3DLoader

    // The 3D viewer's state holder, where the program has the 3D viewer (its module registers it).
    readonly property var _viewer3DManager: typeof MOXViewer3DManager !== "undefined" ? MOXViewer3DManager : null
    readonly property bool _viewer3DShown: !!_viewer3DManager && _viewer3DManager.displayMode === MOXViewer3DManager.View3D

    // Opens the main status indicator (with its message list when asked).
    function dropMainStatusIndicatorTool(showMessages) {
        toolbar.dropMainStatusIndicatorTool(showMessages)
    }

    PlanMasterController {
        id: flyPlanMasterController
        objectName: "flyView_planMasterController"
        flyView: true
        // Hidden behind the plan view, the fly view's plan waits to take in a new mission until
        // it is shown again (the plan view builds the same mission meanwhile).
        shown: flyView.visible
        Component.onCompleted: start()
    }

    Item {
        id: mapHolder
        objectName: "flyView_mapHolder"
        anchors.fill: parent

        // The map engine, chosen once from the fly-view setting "useGeoMapEngine" when the loader
        // is complete (a change takes effect at the next start): the tile map, or the 2D/3D
        // GeoMap, which is loaded by its file so that the tile map never needs its module.
        Loader {
            id: mapLoader
            objectName: "flyView_mapLoader"
            anchors.fill: parent
            // The 3D view replaces the map: the map is not drawn beneath it.
            visible: !flyView._viewer3DShown
            readonly property bool useGeoMapEngine: _useGeoMapEngine
            property bool _useGeoMapEngine: false

            Component.onCompleted: {
                const settings = Aerivon.settingsManager ? Aerivon.settingsManager.flyViewSettings : null
                _useGeoMapEngine = settings ? settings.useGeoMapEngine.rawValue === true : false
                if (_useGeoMapEngine) {
                    setSource("qrc:/qml/Aerivon/FlyView/FlyViewGeoMapAdapter.qml", { pipView: pipView })
                } else {
                    sourceComponent = tileMapComponent
                }
            }
        }

        Component {
            id: tileMapComponent
            FlyViewMap { pipView: flyView.pipView }
        }

        // The 3D view over the map, loaded by its file on the first switch into the 3D display
        // mode. Leaving that mode keeps it (with its camera, terrain and buildings) unless the
        // setting "keepSceneAlive" is off.
        Loader {
            id: viewer3DLoader
            objectName: "flyView_viewer3DLoader"
            anchors.fill: parent
            z: 1
            visible: flyView._viewer3DShown
            readonly property var cameraController: item ? item.cameraController : null

            function _followDisplayMode() {
                if (flyView._viewer3DShown) {
                    if (!item && status !== Loader.Loading) {
                        source = "qrc:/qml/Aerivon/Viewer3D/Models3D/Viewer3DModel.qml"
                    }
                    return
                }
                const settings = Aerivon.settingsManager ? Aerivon.settingsManager.viewer3DSettings : null
                if (settings && settings.keepSceneAlive.rawValue === false) {
                    source = ""
                }
            }

            // The active vehicle's mission comes from the fly view's plan, as on the map.
            Binding {
                target: viewer3DLoader.item; when: viewer3DLoader.item !== null
                property: "sharedPlanMasterController"; value: flyView.planMasterController
            }
            // The view's messages below the toolbar.
            Binding {
                target: viewer3DLoader.item; when: viewer3DLoader.item !== null
                property: "messageTopMargin"; value: widgetLayer.y + ScreenTools.defaultFontPixelHeight / 2
            }

            Connections {
                target: flyView._viewer3DManager
                function onDisplayModeChanged() { viewer3DLoader._followDisplayMode() }
            }
            // A hidden scene kept alive goes as soon as it is no longer to be kept.
            Connections {
                target: flyView._viewer3DManager && Aerivon.settingsManager ? Aerivon.settingsManager.viewer3DSettings.keepSceneAlive : null
                function onRawValueChanged() { viewer3DLoader._followDisplayMode() }
            }
        }

        // What both engines get from the fly view.
        Binding { target: flyView.flyMap; when: flyView.flyMap !== null; property: "guidedController"; value: guidedActionsController }
        Binding { target: flyView.flyMap; when: flyView.flyMap !== null; property: "planMasterController"; value: flyView.planMasterController }
        Binding { target: flyView.flyMap; when: flyView.flyMap !== null; property: "pipMode"; value: !flyView._mainWindowIsMap }
        Binding {
            target: flyView.flyMap; when: flyView.flyMap !== null; property: "viewportRect"
            value: Qt.rect(widgetLayer.x, widgetLayer.y, widgetLayer.width, widgetLayer.height)
        }
        Binding { target: flyView.flyMap; when: flyView.flyMap !== null; property: "occluders"; value: widgetLayer.mapOccluders }
        Binding {
            target: flyView.flyMap; when: flyView.flyMap !== null; property: "measurement"
            value: widgetLayer.mapNavigation.measuring ? widgetLayer.mapNavigation.measurement : null
        }
        Binding { target: flyView.flyMap; when: flyView.flyMap !== null; property: "rightPanelWidth"; value: ScreenTools.defaultFontPixelHeight * 9 }
        // The GeoMap's own controls: below the top-right panel, above the picture and the joystick.
        Binding {
            target: flyView.flyMap; when: mapLoader.useGeoMapEngine && flyView.flyMap !== null; property: "chromeTopMargin"
            value: widgetLayer.y + widgetLayer.occluders.topRight.y + widgetLayer.occluders.topRight.height + ScreenTools.defaultFontPixelWidth * 0.75
        }
        Binding {
            target: flyView.flyMap; when: mapLoader.useGeoMapEngine && flyView.flyMap !== null; property: "chromeBottomMargin"
            value: mapHolder.height - widgetLayer.y
                   - Math.min(widgetLayer.occluders.pipView.y, widgetLayer.occluders.virtualJoystickLeft.y)
                   + ScreenTools.defaultFontPixelWidth / 2
        }

        // The live video shares the window with the map while the video manager has a stream.
        FlyViewVideo {
            id: flyVideo
            anchors.fill: parent
            pipView: pipView
            visible: flyView._hasVideo
        }

        PipView {
            id: pipView
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: ScreenTools.defaultFontPixelWidth * 0.75
            z: Aerivon.zOrderWidgets
            item1IsFullSettingsKey: "MainFlyWindowIsMap"
            item1: flyView.flyMap
            item2: flyView._hasVideo ? flyVideo : null
            show: !flyView._videoFullScreen
        }

        // The on-screen joystick along the bottom, above the picture-in-picture, while its setting is on.
        Loader {
            id: virtualJoystickLoader
            objectName: "flyView_virtualJoystickLoader"
            readonly property var _appSettings: Aerivon.settingsManager ? Aerivon.settingsManager.appSettings : null
            active: _appSettings ? _appSettings.virtualJoystick.rawValue === true : false
            visible: active && !flyView._videoFullScreen
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: ScreenTools.defaultFontPixelWidth * 12
            anchors.rightMargin: ScreenTools.defaultFontPixelWidth * 2 + (guidedValueSlider.visible ? guidedValueSlider.width : 0)
            anchors.bottomMargin: pipView.visible ? pipView.height + ScreenTools.defaultFontPixelHeight * 2
                                                  : ScreenTools.defaultFontPixelHeight * 8
            height: Math.min(parent.height * 0.25, ScreenTools.defaultFontPixelWidth * 16)
            z: 3
            source: "qrc:/qml/Aerivon/FlyView/VirtualJoystick.qml"
        }

        FlyViewWidgetLayer {
            id: widgetLayer
            anchors.fill: parent
            anchors.topMargin: toolbar.height + ScreenTools.defaultFontPixelHeight * 2
            anchors.rightMargin: guidedValueSlider.visible ? guidedValueSlider.width : 0
            z: 2
            visible: !flyView._videoFullScreen
            guidedController: guidedActionsController
            missionController: flyView._missionController
            map: flyView.flyMap
            planMasterController: flyView.planMasterController
            pipView: pipView
            virtualJoystick: virtualJoystickLoader
            mapIsFull: flyView._mainWindowIsMap
            in3DMode: flyView._viewer3DShown
            viewer3DCameraController: viewer3DLoader.cameraController
            customOccluders: customLayer.customOccluders
        }

        // A vendor build's own controls over the widgets (this layer is replaced by its overlay).
        FlyViewCustomLayer {
            id: customLayer
            x: widgetLayer.x
            y: widgetLayer.y
            width: widgetLayer.width
            height: widgetLayer.height
            z: 2
            visible: !flyView._videoFullScreen
            occluders: widgetLayer.occluders
            mapControl: flyView.flyMap
        }

        MOXLabel {
            objectName: "flyView_waitingHint"
            anchors.centerIn: parent
            visible: !flyView._activeVehicle
            text: qsTr("Waiting for a vehicle. Connect one over UDP, TCP or a serial link.")
            font.pointSize: ScreenTools.mediumFontPointSize
        }

        GuidedActionsController {
            id: guidedActionsController
            objectName: "guidedActionsController"
            missionController: flyView._missionController
            guidedValueSlider: guidedValueSlider
            confirmDialog: toolbar.confirmDialog
            orbitMapCircle: flyView.flyMap ? flyView.flyMap.orbitIndicator : null
            fwdFlightGotoMapCircle: flyView.flyMap ? flyView.flyMap.fwdFlightGotoIndicator : null
        }

        GuidedValueSlider {
            id: guidedValueSlider
            objectName: "guidedValueSlider"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: toolbar.height
            z: Aerivon.zOrderTopMost
        }
    }

    FlyViewToolBar {
        id: toolbar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        guidedController: guidedActionsController
        guidedValueSlider: guidedValueSlider
        visible: !flyView._videoFullScreen
        z: 3
    }
}
