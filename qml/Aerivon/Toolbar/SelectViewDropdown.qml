import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The views of the application, opened from the application button in the indicator drawer: a
// grid of large buttons (each checks that the view may be left), the update button while a newer
// stable version exists, and the version. A Ctrl-click on the date shows the touch areas; a
// Shift-click asks to turn the advanced user interface on or off.
ColumnLayout {
    id: control
    objectName: "selectViewDropdown"

    property var drawer: null
    readonly property var _corePlugin: Aerivon.corePlugin
    readonly property bool _advancedUI: !!_corePlugin && _corePlugin.showAdvancedUI === true
    readonly property bool _combineSettingsAndSetup: !!_corePlugin && !!_corePlugin.options && _corePlugin.options.combineSettingsAndSetup === true

    spacing: ScreenTools.defaultFontPixelHeight / 2

    function _switchTo(show) {
        if (!mainWindow.allowViewSwitch()) {
            return
        }
        mainWindow.closeIndicatorDrawer()
        show()
    }

    function _toggleAdvancedUI() {
        mainWindow.closeIndicatorDrawer()
        if (control._advancedUI) {
            Aerivon.showMessageDialog(mainWindow, qsTr("Advanced Mode"), qsTr("Turn off Advanced Mode?"), Dialog.Yes | Dialog.No,
                                      function() { control._corePlugin.showAdvancedUI = false })
        } else {
            Aerivon.showMessageDialog(mainWindow, qsTr("Advanced Mode"), control._corePlugin.showAdvancedUIMessage, Dialog.Yes | Dialog.No,
                                      function() { control._corePlugin.showAdvancedUI = true })
        }
    }

    function _toggleTouchAreas() {
        control._corePlugin.showTouchAreas = !control._corePlugin.showTouchAreas
        Aerivon.showMessageDialog(mainWindow, qsTr("Debug Touch Areas"), qsTr("Touch Area display toggled"))
    }

    GridLayout {
        columns: 2
        columnSpacing: ScreenTools.defaultFontPixelWidth
        rowSpacing: ScreenTools.defaultFontPixelWidth

        MOXLayoutRepeater {
            model: [
                { name: "toolbar_viewFly", text: qsTr("Fly"), icon: "/qmlimages/PaperPlane.svg", show: true, action: () => mainWindow.showFlyView() },
                { name: "toolbar_viewPlan", text: qsTr("Plan"), icon: "/qmlimages/Plan.svg", show: true, action: () => mainWindow.showPlanView() },
                { name: "toolbar_viewAnalyze", text: qsTr("Analyze"), icon: "/qmlimages/Analyze.svg", show: control._advancedUI,
                  action: () => mainWindow.showAnalyzeTool() },
                { name: "toolbar_viewConfigure", text: qsTr("Configure"), icon: "/qmlimages/Gears.svg", show: true, action: () => mainWindow.showVehicleConfig() },
                { name: "toolbar_viewSettings", text: qsTr("Settings"), icon: "/qmlimages/Gear.svg", show: !control._combineSettingsAndSetup,
                  action: () => mainWindow.showSettingsTool() },
                { name: "toolbar_viewClose", text: qsTr("Close"), icon: "/qmlimages/Close.svg", show: true, action: () => mainWindow.close() }
            ]

            delegate: MOXButton {
                required property var modelData
                objectName: modelData.name
                visible: modelData.show
                Layout.fillWidth: true
                Layout.preferredWidth: Math.max(implicitWidth, ScreenTools.defaultFontPixelWidth * 16)
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 4
                iconSource: modelData.icon
                text: modelData.text
                pointSize: ScreenTools.mediumFontPointSize
                onClicked: control._switchTo(modelData.action)
            }
        }
    }

    MOXButton {
        objectName: "toolbar_updateButton"
        Layout.fillWidth: true
        visible: Aerivon.newStableVersion !== ""
        primary: true
        text: qsTr("Update")
        onClicked: Qt.openUrlExternally(control._corePlugin.stableDownloadUrl)
    }

    // The version and the build date; they also take the hidden clicks (a release build has no date).
    Item {
        Layout.fillWidth: true
        implicitWidth: versionColumn.implicitWidth
        implicitHeight: versionColumn.implicitHeight

        ColumnLayout {
            id: versionColumn
            anchors.fill: parent
            spacing: 0

            MOXLabel {
                objectName: "toolbar_versionLabel"
                text: qsTr("%1 Version").arg(Aerivon.appName)
                font.pointSize: ScreenTools.smallFontPointSize
                color: Aerivon.globalPalette.textSecondary
            }
            MOXLabel {
                text: Aerivon.moxVersion
                font.pointSize: ScreenTools.smallFontPointSize
            }
            MOXLabel {
                objectName: "toolbar_buildDate"
                text: Aerivon.moxDailyBuild ? Aerivon.moxAppDate : ""
                visible: text !== ""
                font.pointSize: ScreenTools.smallFontPointSize
                color: Aerivon.globalPalette.textSecondary
            }
        }

        MouseArea {
            objectName: "toolbar_versionClickArea"
            anchors.fill: parent
            onClicked: (mouse) => {
                if (mouse.modifiers & Qt.ControlModifier) {
                    control._toggleTouchAreas()
                } else if ((mouse.modifiers & Qt.ShiftModifier) || ScreenTools.isMobile) {
                    control._toggleAdvancedUI()
                }
            }
            onPressAndHold: control._toggleTouchAreas()
        }
    }
}
