import QtQuick
import MOX
import Aerivon.Controls
import Aerivon.Toolbar

// The operator's main screen: the map filling the window (vehicles, track and home), the toolbar
// across the top, the widgets over the map (tool strip, telemetry values, instruments), and the
// guided actions with their confirmation bar and value slider.
Item {
    id: flyView

    property var planMasterController: null
    readonly property alias guidedController: guidedActionsController
    property alias planController: flyView.planMasterController
    readonly property alias toolbar: toolbar
    readonly property alias widgetLayer: widgetLayer
    readonly property alias guidedValueSlider: guidedValueSlider
    // The map of the fly view (a FlightMap; see Aerivon.FlightMap).
    readonly property alias flyMap: flyMap

    readonly property var _activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _missionController: planMasterController ? planMasterController.missionController : null

    // Opens the main status indicator (with its message list when asked).
    function dropMainStatusIndicatorTool(showMessages) {
        toolbar.dropMainStatusIndicatorTool(showMessages)
    }

    Item {
        id: mapHolder
        objectName: "flyView_mapHolder"
        anchors.fill: parent

        FlyViewMap {
            id: flyMap
            anchors.fill: parent
            guidedController: guidedActionsController
        }

        FlyViewWidgetLayer {
            id: widgetLayer
            anchors.fill: parent
            anchors.topMargin: toolbar.height + ScreenTools.defaultFontPixelHeight * 2
            anchors.rightMargin: guidedValueSlider.visible ? guidedValueSlider.width : 0
            z: 2
            guidedController: guidedActionsController
            missionController: flyView._missionController
            planMasterController: flyView.planMasterController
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
        z: 3
    }
}
