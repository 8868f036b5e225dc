import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The views and tools the operator can switch to, opened from the logo button.
ColumnLayout {
    id: panel

    property var drawer: null

    spacing: ScreenTools.defaultFontPixelHeight / 4
    width: ScreenTools.defaultFontPixelWidth * 36

    function _choose(action) {
        if (drawer) {
            drawer.close()
        }
        action()
    }

    MOXLabel {
        text: Aerivon.appName + " " + Aerivon.moxVersion
        font.pointSize: ScreenTools.smallFontPointSize
        color: Aerivon.globalPalette.textSecondary
    }

    MOXLayoutRepeater {
        model: [
            { name: "selectTool_fly", text: qsTr("Fly View"), icon: "/qmlimages/PaperPlane.svg", action: function() { mainWindow.showFlyView() } },
            { name: "selectTool_plan", text: qsTr("Plan View"), icon: "/qmlimages/Plan.svg", action: function() { mainWindow.showPlanView() } },
            { name: "selectTool_analyze", text: qsTr("Analyze Tools"), icon: "/qmlimages/Analyze.svg", action: function() { mainWindow.showAnalyzeTool() } },
            { name: "selectTool_vehicle", text: qsTr("Vehicle Configuration"), icon: "/qmlimages/Gears.svg", action: function() { mainWindow.showVehicleConfig() } },
            { name: "selectTool_settings", text: qsTr("Application Settings"), icon: "/qmlimages/Gear.svg", action: function() { mainWindow.showSettingsTool() } },
            { name: "selectTool_close", text: qsTr("Close %1").arg(Aerivon.appName), icon: "/qmlimages/Close.svg", action: function() { mainWindow.close() } }
        ]

        MOXButton {
            objectName: modelData.name
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            iconSource: modelData.icon
            text: modelData.text
            onClicked: panel._choose(modelData.action)
        }
    }
}
