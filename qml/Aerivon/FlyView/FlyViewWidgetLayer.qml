import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The widgets over the fly view's map: the guided-action tool strip at the top left, the
// telemetry values and the instrument panel at the bottom right.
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

    RowLayout {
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
