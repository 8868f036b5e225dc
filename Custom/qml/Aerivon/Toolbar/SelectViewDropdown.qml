import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The reruzaraz view selector: the main views and the reruzaraz tools in a two-column grid, the
// advanced tools while the advanced user interface is on, the version and the close button.
// Advanced mode is switched only through the "advancedSettings" setting.
ColumnLayout {
    id: control
    objectName: "selectViewDropdown"

    property var drawer: null
    readonly property var _corePlugin: Aerivon.corePlugin
    readonly property var _droviSettings: Aerivon.settingsManager && Aerivon.settingsManager.droviSettings !== undefined
                                          ? Aerivon.settingsManager.droviSettings : null
    readonly property bool advanced: !!_corePlugin && _corePlugin.showAdvancedUI === true
    readonly property bool meshMode: !!_droviSettings && Number(_droviSettings.networkMode.rawValue) === 1
    readonly property string _overlay: "qrc:/Custom/qml/Aerivon/"
    readonly property string _droneIcon: "/InstrumentValueIcons/drone.svg"
    readonly property string _usbIcon: "/InstrumentValueIcons/usb.svg"
    readonly property string _cameraIcon: "/InstrumentValueIcons/camera.svg"

    spacing: ScreenTools.defaultFontPixelHeight / 2

    function _switchTo(action) {
        if (!mainWindow.allowViewSwitch()) {
            return
        }
        mainWindow.closeIndicatorDrawer()
        action()
    }

    function _tool(title, source, icon) {
        return () => mainWindow.showTool(title, control._overlay + source, icon)
    }

    readonly property var _mainButtons: [
        { name: "drovi_fleetMenu", text: qsTr("Fleet missions"), icon: _droneIcon, show: true,
          action: _tool(qsTr("reruzaraz Fleet missions"), "Fleet/DroviFleetView.qml", _droneIcon) },
        { name: "drovi_networkMenu", text: qsTr("reruzaraz Connections"), icon: _usbIcon, show: true,
          action: () => mainWindow.showSettingsTool("reruzaraz") },
        { name: "toolbar_viewFly", text: qsTr("Flight"), icon: "/qmlimages/PaperPlane.svg", show: true,
          action: () => mainWindow.showFlyView() },
        { name: "toolbar_viewPlan", text: qsTr("Missions"), icon: "/qmlimages/Plan.svg", show: true,
          action: () => mainWindow.showPlanView() },
        { name: "toolbar_viewConfigure", text: qsTr("Aircraft Setup"), icon: "/qmlimages/Gears.svg", show: true,
          action: () => mainWindow.showVehicleConfig() },
        { name: "drovi_sitlMenu", text: qsTr("SITL simulation"), icon: _droneIcon, show: true,
          action: _tool(qsTr("SITL simulation"), "Simulation/DroviSitlView.qml", _droneIcon) },
        { name: "toolbar_viewSettings", text: qsTr("Settings"), icon: "/qmlimages/Gear.svg", show: true,
          action: () => mainWindow.showSettingsTool("General") },
        { name: "drovi_appLogMenu", text: qsTr("App Log Viewer"), icon: "/InstrumentValueIcons/conversation.svg", show: true,
          action: () => mainWindow.showSettingsTool("App Log Viewer") },
        { name: "drovi_meshMenu", text: qsTr("Mesh topology"), icon: _droneIcon, show: meshMode || advanced,
          action: _tool(qsTr("reruzaraz Mesh topology"), "Mesh/DroviMeshView.qml", _droneIcon) }
    ]

    readonly property var _advancedButtons: [
        { name: "drovi_attitudeMenu", text: qsTr("All attitudes"), icon: _droneIcon,
          action: _tool(qsTr("reruzaraz All attitudes"), "Fleet/DroviAttitudeView.qml", _droneIcon) },
        { name: "drovi_videoMenu", text: qsTr("Video"), icon: _cameraIcon,
          action: () => mainWindow.showSettingsTool("Video") },
        { name: "drovi_gnssSetupMenu", text: qsTr("GNSS installation"), icon: _droneIcon,
          action: _tool(qsTr("GNSS installation"), "Fleet/DroviGnssSetupView.qml", _droneIcon) },
        { name: "drovi_rtkSourcesMenu", text: qsTr("RTK correction sources"), icon: _usbIcon,
          action: _tool(qsTr("RTK correction sources"), "Fleet/DroviRtkSourcesView.qml", _usbIcon) },
        { name: "drovi_deviceSetupMenu", text: qsTr("Device interfaces"), icon: _droneIcon,
          action: _tool(qsTr("Device interfaces"), "Fleet/DroviDeviceSetupView.qml", _droneIcon) },
        { name: "drovi_droneCanMenu", text: qsTr("DroneCAN modules"), icon: _droneIcon,
          action: _tool(qsTr("DroneCAN modules"), "Fleet/DroviDroneCanView.qml", _droneIcon) },
        { name: "drovi_mqttMenu", text: qsTr("4G / MQTT telemetry"), icon: _usbIcon,
          action: _tool(qsTr("4G / MQTT telemetry"), "Mqtt/DroviMqttView.qml", _usbIcon) },
        { name: "drovi_photoLogMenu", text: qsTr("Photo positions"), icon: _cameraIcon,
          action: _tool(qsTr("Export photo positions"), "AnalyzeView/DroviPhotoLogView.qml", _cameraIcon) },
        { name: "toolbar_viewAnalyze", text: qsTr("Diagnostics"), icon: "/qmlimages/Analyze.svg",
          action: () => mainWindow.showAnalyzeTool() }
    ]

    component ViewButton: MOXButton {
        required property var modelData
        objectName: modelData.name
        visible: modelData.show !== false
        Layout.fillWidth: true
        Layout.preferredWidth: Math.max(implicitWidth, ScreenTools.defaultFontPixelWidth * 16)
        iconSource: modelData.icon
        text: modelData.text
        onClicked: control._switchTo(modelData.action)
    }

    MOXLabel {
        text: "reruzaraz"
        font.pointSize: ScreenTools.largeFontPointSize
    }

    GridLayout {
        id: mainGrid
        objectName: "drovi_mainGrid"
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth
        rowSpacing: ScreenTools.defaultFontPixelWidth

        MOXLayoutRepeater {
            model: control._mainButtons
            delegate: ViewButton {}
        }
    }

    // Where the hidden tools are, for an operator looking for one of them in this list.
    MOXLabel {
        objectName: "drovi_advancedHint"
        visible: !control.advanced
        Layout.preferredWidth: mainGrid.implicitWidth
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
        color: Aerivon.globalPalette.textSecondary
        text: qsTr("More tools (4G / MQTT telemetry, GNSS installation, DroneCAN modules, Diagnostics …) are listed while \"Advanced settings\" is on: Settings → reruzaraz → Interface.")
    }

    MOXLabel {
        objectName: "drovi_advancedHeading"
        visible: control.advanced
        text: qsTr("Advanced tools")
        font.bold: true
    }

    GridLayout {
        objectName: "drovi_advancedGrid"
        visible: control.advanced
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth
        rowSpacing: ScreenTools.defaultFontPixelWidth

        MOXLayoutRepeater {
            model: control._advancedButtons
            delegate: ViewButton {}
        }
    }

    MOXLabel {
        objectName: "toolbar_versionLabel"
        text: Aerivon.moxVersion
        font.pointSize: ScreenTools.smallFontPointSize
    }

    MOXButton {
        objectName: "toolbar_viewClose"
        Layout.fillWidth: true
        text: qsTr("Close")
        onClicked: control._switchTo(() => mainWindow.close())
    }
}
