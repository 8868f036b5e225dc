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

    FlyViewToolStrip {
        id: toolStrip
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: control._margin
        maxHeight: parent.height - 2 * control._margin
        guidedController: control.guidedController
        map: control.map
        planMasterController: control.planMasterController
        z: Aerivon.zOrderWidgets
    }

    FlyViewTopRightPanel {
        id: topRightPanel
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: control._margin
        maximumHeight: parent.height - bottomRightRow.height - 4 * control._margin
        guidedController: control.guidedController
        z: Aerivon.zOrderWidgets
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
