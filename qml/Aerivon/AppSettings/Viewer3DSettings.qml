import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The 3D viewer's settings; the viewer reads them when it is shown.
SettingsPage {
    id: page

    objectName: "settingsPage_3DView"
    translationContext: "Viewer3D.SettingsUI.json"

    readonly property var _viewer: Aerivon.settingsManager.viewer3DSettings
    readonly property var _mapProvider: typeof MOXViewer3DManager !== "undefined" ? MOXViewer3DManager.mapProvider : null

    SettingsSection {
        sectionIndex: 0
        sectionName: "General"
        condition: page.anyVisible([_viewer.enabled, _viewer.mapProvider, _viewer.keepSceneAlive])
        SettingsCheckRow { fact: _viewer.enabled }
        SettingsComboRow { fact: _viewer.mapProvider }
        SettingsCheckRow { fact: _viewer.keepSceneAlive }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Data"
        condition: page.anyVisible([_viewer.osmFilePath, _viewer.buildingLevelHeight, _viewer.altitudeBias])
        LabelledFactBrowse {
            objectName: "settingsBrowse_osmFilePath"
            Layout.fillWidth: true
            visible: _viewer.osmFilePath.userVisible && !ScreenTools.isMobile
            label: _viewer.osmFilePath.label
            fact: _viewer.osmFilePath
            selectFolder: false
            nameFilters: [qsTr("OpenStreetMap files (*.osm)"), qsTr("All Files (*)")]
        }
        SettingsFieldRow { fact: _viewer.osmFilePath; shown: ScreenTools.isMobile; fieldWidth: ScreenTools.defaultFontPixelWidth * 30 }
        // Why the 3D view shows no buildings of that file (too large, unreadable, missing).
        MOXLabel {
            objectName: "settingsLabel_osmLoadError"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            color: Aerivon.globalPalette.warningText
            text: page._mapProvider && page._mapProvider.loadError ? page._mapProvider.loadError : ""
        }
        // What the loaded file gave, and what of it was left out (bad locations, absurd heights).
        MOXLabel {
            objectName: "settingsLabel_osmLoadSummary"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: page._mapProvider && page._mapProvider.loadSummary ? page._mapProvider.loadSummary : ""
        }
        SettingsFieldRow { fact: _viewer.buildingLevelHeight }
        SettingsFieldRow { fact: _viewer.altitudeBias }
    }
}
