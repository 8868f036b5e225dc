// Reads the native objects of the module MOX the way the user interface does.
import QtQuick
import QtPositioning
import MOX
import Aerivon.Controls

Item {
    id: root
    MOXPalette { id: enabledPalette }
    MOXPalette { id: disabledPalette; colorGroupEnabled: false }
    ScreenToolsMetrics { id: screenTools }
    MapPositionTracker { id: tracker }
    TransformPositionController { id: position; coordinate: QtPositioning.coordinate(47.3977, 8.5456, 488) }

    property string appName: Aerivon.appName
    property color window: Aerivon.globalPalette.window
    property color bound: enabledPalette.window
    property color disabledText: disabledPalette.textPrimary
    property int paletteCount: enabledPalette.colors.length
    property string font: ScreenToolsController.normalFontFamily
    property bool linux: ScreenToolsController.isLinux
    property real fontHeight: screenTools.defaultFontPixelHeight
    property real toolbarHeight: screenTools.toolbarHeight
    property real sharedFontHeight: ScreenTools.defaultFontPixelHeight
    property int sharedCheckBoxIndicator: ScreenTools.checkBoxIndicatorSize
    property int sharedScale: ScreenTools.uiScalePercent
    property bool showMapScale: Aerivon.corePlugin.options.flyView.showMapScale
    property bool multiVehicle: Aerivon.corePlugin.options.multiVehicleEnabled
    property string firstPage: Aerivon.corePlugin.analyzePages[0].title
    property int firstPrompt: Aerivon.corePlugin.firstRunPromptsToShow()[0]
    property string altitude: Aerivon.altitudeFrameShortDescription(Aerivon.AltitudeFrameCalcAboveTerrain)
    property string planFile: MOXFileDialogController.fullyQualifiedFilename("/plans", "mission", ["*.plan"])
    property bool crossing: Aerivon.linesIntersect(Qt.point(0, 0), Qt.point(2, 2), Qt.point(0, 2), Qt.point(2, 0))
    property real zOrder: Aerivon.zOrderMapItems
    property bool tracking: tracker.active
    property string distanceText: Aerivon.unitsConversion.metersToAppSettingsHorizontalDistanceUnitsString(10)
    property string distanceUnits: Aerivon.unitsConversion.appSettingsHorizontalDistanceUnitsString
    property real halfTurn: Aerivon.unitsConversion.degreesToRadians(180)
    property bool linksReachable: Aerivon.linkManager !== null
    property bool vehiclesReachable: Aerivon.multiVehicleManager !== null
    property bool noActiveVehicle: Aerivon.multiVehicleManager.activeVehicle === null
    property bool videoReachable: Aerivon.videoManager !== null
    property bool settingsReachable: Aerivon.settingsManager !== null
    property bool singleFirmware: Aerivon.singleFirmwareSupport
    property bool touchAreas: Aerivon.corePlugin.showTouchAreas

    function editPosition() {
        position.initValues()
        position.latitude.rawValue = 46.5
        position.setFromGeo()
        return [position.zone.rawValue, position.coordinate.latitude, position.coordinate.altitude]
    }

    Image { id: tinted; objectName: "tinted"; source: "image://coloredsvg/qmlimages/Gear.svg?color=ff0000" }
    Image { id: stored; objectName: "stored"; source: "image://MOXImages/0/1" }
    property int tintedStatus: tinted.status
    property int storedWidth: stored.implicitWidth

    function switchTheme() { enabledPalette.globalTheme = MOXPalette.Light }
}
