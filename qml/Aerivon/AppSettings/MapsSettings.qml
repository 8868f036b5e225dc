import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Map and elevation providers, offline tile sets, provider tokens and the tile cache limits.
SettingsPage {
    id: page

    objectName: "settingsPage_Maps"
    translationContext: "Maps.SettingsUI.json"

    readonly property var _app: Aerivon.settingsManager.appSettings
    readonly property var _maps: Aerivon.settingsManager.mapsSettings
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 30

    SettingsSection {
        sectionIndex: 0
        sectionName: "Map Provider"
        plain: true
        // The elevation service's address belongs with the elevation provider, inside its frame.
        MapProviderSettings {
            Layout.fillWidth: true
            SettingsFieldRow {
                fact: Aerivon.settingsManager.flightMapSettings.elevationServiceUrl
                vertical: true
            }
        }
    }

    SettingsSection {
        sectionIndex: 1
        sectionName: "Offline Maps"
        plain: true
        OfflineMapSettings { Layout.fillWidth: true }
    }

    SettingsSection {
        sectionIndex: 2
        sectionName: "Tokens"
        condition: page.anyVisible([_app.tiandituToken, _app.mapboxToken, _app.esriToken, _app.vworldToken, _app.openaipToken, _app.linzToken])
        SettingsFieldRow { fact: _app.tiandituToken; fieldWidth: page._fieldWidth }
        SettingsFieldRow { fact: _app.mapboxToken; fieldWidth: page._fieldWidth }
        SettingsFieldRow { fact: _app.esriToken; fieldWidth: page._fieldWidth }
        SettingsFieldRow { fact: _app.vworldToken; fieldWidth: page._fieldWidth }
        SettingsFieldRow { fact: _app.openaipToken; fieldWidth: page._fieldWidth }
        SettingsFieldRow { fact: _app.linzToken; fieldWidth: page._fieldWidth }
    }

    SettingsSection {
        sectionIndex: 3
        sectionName: "Mapbox Login"
        condition: page.anyVisible([_app.mapboxAccount, _app.mapboxStyle])
        SettingsFieldRow { fact: _app.mapboxAccount; fieldWidth: page._fieldWidth }
        SettingsFieldRow { fact: _app.mapboxStyle; fieldWidth: page._fieldWidth }
    }

    SettingsSection {
        sectionIndex: 4
        sectionName: "Custom Map URL"
        condition: page.anyVisible([_app.customURL])
        SettingsFieldRow { fact: _app.customURL; fieldWidth: page._fieldWidth }
    }

    SettingsSection {
        sectionIndex: 5
        sectionName: "Tile Cache"
        condition: page.anyVisible([_maps.maxCacheDiskSize, _maps.maxCacheMemorySize])
        SettingsFieldRow { fact: _maps.maxCacheDiskSize; fieldWidth: page._fieldWidth }
        SettingsFieldRow { fact: _maps.maxCacheMemorySize; fieldWidth: page._fieldWidth }
    }
}
