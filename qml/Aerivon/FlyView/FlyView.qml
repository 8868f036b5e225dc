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
    // The map of the fly view (a FlightMap; see Aerivon.FlightMap).
    readonly property alias flyMap: flyMap

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _missionController: planMasterController ? planMasterController.missionController : null
    readonly property var _videoManager: Aerivon.videoManager
    readonly property bool _hasVideo: _videoManager ? _videoManager.hasVideo === true : false
    readonly property bool _videoFullScreen: _videoManager ? _videoManager.fullScreen === true : false
    // The map fills the window (or there is no video to share it with).
    readonly property bool _mainWindowIsMap: pipView.fullItem === null || pipView.fullItem === flyMap
    readonly property alias pipView: pipView
    readonly property alias video: flyVideo
    readonly property alias virtualJoystick: virtualJoystickLoader

    // Opens the main status indicator (with its message list when asked).
    function dropMainStatusIndicatorTool(showMessages) {
        toolbar.dropMainStatusIndicatorTool(showMessages)
    }

    PlanMasterController {
        id: flyPlanMasterController
        objectName: "flyView_planMasterController"
        flyView: true
        Component.onCompleted: start()
    }

    Item {
        id: mapHolder
        objectName: "flyView_mapHolder"
        anchors.fill: parent

        FlyViewMap {
            id: flyMap
            anchors.fill: parent
            guidedController: guidedActionsController
            planMasterController: flyView.planMasterController
            pipMode: !flyView._mainWindowIsMap
            viewportRect: Qt.rect(widgetLayer.x, widgetLayer.y, widgetLayer.width, widgetLayer.height)
            occluders: widgetLayer.mapOccluders
            measurement: widgetLayer.mapNavigation.measuring ? widgetLayer.mapNavigation.measurement : null
            property var pipState: mapPipState
            PipState {
                id: mapPipState
                pipView: pipView
                isDark: flyMap.isSatelliteMap === true
                windowTitle: qsTr("Map")
            }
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
            item1: flyMap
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
            map: flyMap
            planMasterController: flyView.planMasterController
            pipView: pipView
            virtualJoystick: virtualJoystickLoader
            mapIsFull: flyView._mainWindowIsMap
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
            orbitMapCircle: flyMap.orbitIndicator
            fwdFlightGotoMapCircle: flyMap.fwdFlightGotoIndicator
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
