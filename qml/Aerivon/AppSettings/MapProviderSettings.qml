import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The cascading choice of map provider, map type and elevation provider. A stored choice the map
// engine no longer offers is shown as its raw text.
MOXGroupBox {
    id: control

    objectName: "mapProviderSettings"
    property bool showElevationProvider: true
    property var mapEngineManager: Aerivon.mapEngineManager

    readonly property var _flightMap: Aerivon.settingsManager.flightMapSettings
    readonly property var _providers: mapEngineManager && mapEngineManager.mapProviderList ? mapEngineManager.mapProviderList : []
    readonly property var _types: mapEngineManager ? mapEngineManager.mapTypeList(_flightMap.mapProvider.rawValue) : []
    readonly property var _elevationProviders: mapEngineManager && mapEngineManager.elevationProviderList ? mapEngineManager.elevationProviderList : []

    function chooseProvider(provider) {
        const types = mapEngineManager ? mapEngineManager.mapTypeList(provider) : []
        if (!types || types.length === 0) {
            return false
        }
        _flightMap.mapProvider.rawValue = provider
        _flightMap.mapType.rawValue = types[0]
        return true
    }

    LabelledComboBox {
        objectName: "drovi_mapProviderSelector"
        Layout.fillWidth: true
        label: qsTr("Provider")
        model: control._providers
        currentIndex: control._providers.indexOf(control._flightMap.mapProvider.rawValue)
        alternateText: currentIndex < 0 ? String(control._flightMap.mapProvider.rawValue) : ""
        onActivated: (index) => control.chooseProvider(control._providers[index])
    }
    LabelledComboBox {
        objectName: "drovi_mapTypeSelector"
        Layout.fillWidth: true
        label: qsTr("Type")
        model: control._types
        currentIndex: control._types.indexOf(control._flightMap.mapType.rawValue)
        alternateText: currentIndex < 0 ? String(control._flightMap.mapType.rawValue) : ""
        onActivated: (index) => control._flightMap.mapType.rawValue = control._types[index]
    }
    LabelledComboBox {
        objectName: "drovi_mapElevationProviderSelector"
        Layout.fillWidth: true
        visible: control.showElevationProvider
        label: qsTr("Elevation Provider")
        model: control._elevationProviders
        currentIndex: control._elevationProviders.indexOf(control._flightMap.elevationMapProvider.rawValue)
        alternateText: currentIndex < 0 ? String(control._flightMap.elevationMapProvider.rawValue) : ""
        onActivated: (index) => control._flightMap.elevationMapProvider.rawValue = control._elevationProviders[index]
    }
}
