import QtQuick
import QtQuick.Layouts
import MOX

// The page a toolbar indicator opens in the indicator drawer: its main part and, while the drawer
// is expanded, the expanded part (the indicator's settings) beside it. Either part can wait for
// the active vehicle's parameters. Both parts get `pageProperties`, an object they share.
RowLayout {
    id: control

    property bool showExpand: false
    property bool fillWindow: false
    property bool waitForParameters: false
    property bool expandedComponentWaitForParameters: false
    property Component contentComponent: null
    property Component expandedComponent: null
    property var pageProperties: ({})
    // Set by the indicator drawer.
    property bool expanded: false
    property var drawer: null

    readonly property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _parameterManager: activeVehicle ? activeVehicle.parameterManager : null
    // The manager's flag, or the active vehicle's own state before the manager has caught up.
    readonly property bool parametersReady: (Aerivon.multiVehicleManager && Aerivon.multiVehicleManager.parameterReadyVehicleAvailable === true)
                                            || (_parameterManager !== null && _parameterManager.parametersReady === true)
    readonly property bool _showExpand: showExpand && expandedComponent !== null
    readonly property string _waitingText: _parameterManager && _parameterManager.parameterDownloadSkipped === true
                                           ? qsTr("Parameters not available") : qsTr("Waiting for parameters...")

    spacing: ScreenTools.defaultFontPixelWidth * 1.5

    Loader {
        id: contentLoader
        objectName: "indicatorContentLoader"
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: control.fillWindow
        Layout.preferredWidth: item ? item.implicitWidth : 0
        Layout.preferredHeight: item ? item.implicitHeight : 0
        readonly property bool _ready: !control.waitForParameters || control.parametersReady
        sourceComponent: _ready ? control.contentComponent : waitingComponent
        onLoaded: if ("pageProperties" in item) item.pageProperties = Qt.binding(() => control.pageProperties)
    }

    Rectangle {
        visible: control.expanded && control.expandedComponent !== null
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        color: Aerivon.globalPalette.borderSubtle
    }

    Loader {
        id: expandedLoader
        objectName: "indicatorExpandedLoader"
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: item ? item.implicitWidth : 0
        Layout.preferredHeight: item ? item.implicitHeight : 0
        visible: active
        active: control.expanded && control.expandedComponent !== null
        readonly property bool _ready: !control.expandedComponentWaitForParameters || control.parametersReady
        sourceComponent: _ready ? control.expandedComponent : waitingComponent
        onLoaded: if ("pageProperties" in item) item.pageProperties = Qt.binding(() => control.pageProperties)
    }

    Component {
        id: waitingComponent
        MOXLabel {
            objectName: "indicatorWaitingLabel"
            text: control._waitingText
        }
    }
}
