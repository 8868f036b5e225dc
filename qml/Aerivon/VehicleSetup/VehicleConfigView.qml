import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The vehicle configuration tool: a button column on the left (the vehicle's setup components,
// "Parameters" and "Files") and the chosen page on the right.
Rectangle {
    id: root

    objectName: "vehicleConfig_root"
    color: Aerivon.globalPalette.window

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _components: _vehicle && _vehicle.autopilotPlugin ? _vehicle.autopilotPlugin.vehicleComponents : null
    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property string parametersSource: "qrc:/qml/Aerivon/Controls/ParameterEditor.qml"
    readonly property string filesSource: "qrc:/qml/Aerivon/VehicleSetup/VehicleFilesPage.qml"
    property string currentPanel: ""
    property var vehicleComponent: null

    function _switchAllowed() {
        return typeof mainWindow === "undefined" || !mainWindow || !mainWindow.allowViewSwitch || mainWindow.allowViewSwitch()
    }

    function showPanel(specialName, qmlSource) {
        if (!_switchAllowed()) {
            return
        }
        vehicleComponent = null
        currentPanel = specialName
        panelLoader.source = qmlSource
    }

    function showSummaryPanel() {
        showPanel("", "")
    }

    function showParametersPanel() {
        showPanel("parameters", parametersSource)
    }

    function showFilesPanel() {
        showPanel("files", filesSource)
    }

    function showVehicleComponentPanel(component) {
        if (!_switchAllowed() || !component) {
            return
        }
        currentPanel = component.name
        vehicleComponent = component
        panelLoader.source = component.setupSource
    }

    MouseArea {
        anchors.fill: parent
        preventStealing: true
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    MOXFlickable {
        id: buttonColumn
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: root._margin
        width: ScreenTools.defaultFontPixelWidth * 22
        contentHeight: buttons.height

        ColumnLayout {
            id: buttons
            width: parent.width
            spacing: ScreenTools.defaultFontPixelHeight / 4

            MOXLabel {
                Layout.fillWidth: true
                visible: !root._vehicle
                wrapMode: Text.WordWrap
                text: qsTr("No vehicle connected: the offline parameter set is shown.")
            }
            Repeater {
                model: root._components
                ConfigButton {
                    Layout.fillWidth: true
                    text: modelData.name !== undefined ? modelData.name : (object ? object.name : "")
                    checked: root.currentPanel === text
                    onClicked: root.showVehicleComponentPanel(modelData.name !== undefined ? modelData : object)
                }
            }
            ConfigButton {
                objectName: "vehicleConfig_parametersButton"
                Layout.fillWidth: true
                text: qsTr("Parameters")
                checked: root.currentPanel === "parameters"
                onClicked: root.showParametersPanel()
            }
            ConfigButton {
                objectName: "vehicleConfig_filesButton"
                Layout.fillWidth: true
                visible: root._vehicle !== null
                text: qsTr("Files")
                checked: root.currentPanel === "files"
                onClicked: root.showFilesPanel()
            }
        }
    }

    Loader {
        id: panelLoader
        objectName: "vehicleConfig_panelLoader"
        anchors.left: buttonColumn.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: root._margin
        property var vehicleComponent: root.vehicleComponent
    }

    Component.onCompleted: showParametersPanel()
}
