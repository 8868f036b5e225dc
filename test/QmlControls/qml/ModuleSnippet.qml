// Reads the native objects of the module MOX the way the user interface does.
import QtQuick
import MOX

Item {
    id: root
    MOXPalette { id: enabledPalette }
    MOXPalette { id: disabledPalette; colorGroupEnabled: false }
    ScreenToolsMetrics { id: screenTools }
    MapPositionTracker { id: tracker }

    property string appName: Aerivon.appName
    property color window: Aerivon.globalPalette.window
    property color bound: enabledPalette.window
    property color disabledText: disabledPalette.textPrimary
    property int paletteCount: enabledPalette.colors.length
    property string font: ScreenToolsController.normalFontFamily
    property bool linux: ScreenToolsController.isLinux
    property real fontHeight: screenTools.defaultFontPixelHeight
    property real toolbarHeight: screenTools.toolbarHeight
    property bool showMapScale: Aerivon.corePlugin.options.flyView.showMapScale
    property bool multiVehicle: Aerivon.corePlugin.options.multiVehicleEnabled
    property string firstPage: Aerivon.corePlugin.analyzePages[0].title
    property int firstPrompt: Aerivon.corePlugin.firstRunPromptsToShow()[0]
    property string altitude: Aerivon.altitudeFrameShortDescription(Aerivon.AltitudeFrameCalcAboveTerrain)
    property string planFile: MOXFileDialogController.fullyQualifiedFilename("/plans", "mission", ["*.plan"])
    property bool crossing: Aerivon.linesIntersect(Qt.point(0, 0), Qt.point(2, 2), Qt.point(0, 2), Qt.point(2, 0))
    property real zOrder: Aerivon.zOrderMapItems
    property bool tracking: tracker.active

    Image { id: tinted; objectName: "tinted"; source: "image://coloredsvg/qmlimages/Gear.svg?color=ff0000" }
    Image { id: stored; objectName: "stored"; source: "image://MOXImages/0/1" }
    property int tintedStatus: tinted.status
    property int storedWidth: stored.implicitWidth

    function switchTheme() { enabledPalette.globalTheme = MOXPalette.Light }
}
