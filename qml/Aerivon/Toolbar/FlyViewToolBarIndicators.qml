import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The indicators at the right of the toolbar: first the application's, then the link indicator
// and the active vehicle's own (the list its firmware plugin gives). An entry whose indicator
// does not exist in this build is left out. The operator control, mode and mode-menu indicators
// of this module are for vendor lists that name them.
RowLayout {
    id: control
    objectName: "flyViewToolBarIndicators"

    property var activeVehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    readonly property var _appIndicators: Aerivon.corePlugin ? Aerivon.corePlugin.toolBarIndicators : []
    readonly property var _vehicleIndicators: activeVehicle && activeVehicle.toolIndicators ? activeVehicle.toolIndicators : []
    // The indicators of this module that exist.
    readonly property var availableIndicators: ["GPSIndicator.qml", "BatteryIndicator.qml", "TelemetryRSSIIndicator.qml", "LinkIndicator.qml",
                                                 "APMSupportForwardingIndicator.qml", "VideoStreamIndicator.qml", "RCRSSIIndicator.qml",
                                                 "RemoteIDIndicator.qml", "GimbalIndicator.qml", "EscIndicator.qml", "JoystickIndicator.qml",
                                                 "MultiVehicleSelector.qml", "GCSControlIndicator.qml", "ModeIndicator.qml",
                                                 "FlightModeMenuIndicator.qml"]

    function _filtered(urls) {
        const result = []
        for (const url of urls) {
            const text = String(url)
            const name = text.substring(text.lastIndexOf("/") + 1)
            if (availableIndicators.indexOf(name) >= 0 && result.indexOf(text) < 0) {
                result.push(text)
            }
        }
        return result
    }

    readonly property var indicatorUrls: _filtered(_appIndicators.concat(activeVehicle ? ["qrc:/qml/Aerivon/Toolbar/LinkIndicator.qml"] : [], _vehicleIndicators))

    spacing: ScreenTools.defaultFontPixelWidth * 1.75

    MOXLayoutRepeater {
        model: control.indicatorUrls

        delegate: Loader {
            required property string modelData
            Layout.fillHeight: true
            source: modelData
            visible: status === Loader.Ready && item && item.showIndicator === true
        }
    }
}
