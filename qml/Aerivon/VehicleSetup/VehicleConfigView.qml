import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The vehicle configuration tool: a button column on the left (the vehicle's setup components,
// the live monitors and tuning of a connected vehicle, "Parameters" and "Files") and the chosen
// page on the right.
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

    // Pages of a connected vehicle (a fixed list, so that its buttons stay while the vehicle
    // changes); _pageShown tells which ones the vehicle offers.
    readonly property var vehiclePages: [
        { name: "sensors", title: qsTr("Sensors"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleSensorsPage.qml" },
        { name: "radio", title: qsTr("Radio"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleRadioPage.qml" },
        { name: "outputs", title: qsTr("Outputs"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleOutputsPage.qml" },
        { name: "tuning", title: qsTr("Tuning"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleTuningPage.qml" },
        { name: "flow", title: qsTr("Optical Flow"), source: "qrc:/qml/Aerivon/VehicleSetup/VehicleFlowPage.qml" },
        { name: "joystick", title: qsTr("Joystick"), source: "qrc:/qml/Aerivon/VehicleSetup/JoystickComponent.qml" }
    ]

    function _pageShown(name) {
        // Joysticks are chosen and set up with or without a vehicle.
        if (name === "joystick") {
            return true
        }
        if (!_vehicle) {
            return false
        }
        switch (name) {
        case "tuning": return _vehicle.multiRotor || _vehicle.vtol
        case "flow": return _vehicle.flowImageIndex > 0
        default: return true
        }
    }

    function showVehicleComponentPanel(component) {
        if (!_switchAllowed() || !component) {
            return
        }
        currentPanel = component.name
        vehicleComponent = component
        panelLoader.source = component.setupSource
    }

    // A page of the vehicle follows the active vehicle: made again for a new one, left for the
    // parameters when none is left.
    on_VehicleChanged: {
        const vehiclePage = currentPanel === "files" || vehiclePages.some(page => page.name === currentPanel && page.name !== "joystick")
        if (!vehiclePage) {
            return
        }
        if (!_vehicle) {
            showParametersPanel()
            return
        }
        const source = panelLoader.source
        panelLoader.source = ""
        panelLoader.source = source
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
            Repeater {
                model: root.vehiclePages
                ConfigButton {
                    required property var modelData
                    objectName: "vehicleConfig_" + modelData.name + "Button"
                    Layout.fillWidth: true
                    visible: root._pageShown(modelData.name)
                    text: modelData.title
                    checked: root.currentPanel === modelData.name
                    onClicked: root.showPanel(modelData.name, modelData.source)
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
