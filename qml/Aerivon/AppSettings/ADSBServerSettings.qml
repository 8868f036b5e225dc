import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The ADS-B traffic feed.
SettingsPage {
    id: page

    objectName: "settingsPage_ADSBServer"
    translationContext: "ADSBVehicleManager.SettingsUI.json"

    readonly property var _adsb: Aerivon.settingsManager.adsbVehicleManagerSettings

    SettingsSection {
        sectionIndex: 0
        sectionName: "ADSB Server"
        condition: page.anyVisible([_adsb.adsbServerConnectEnabled, _adsb.adsbServerHostAddress, _adsb.adsbServerPort])
        SettingsCheckRow { fact: _adsb.adsbServerConnectEnabled }
        SettingsFieldRow { fact: _adsb.adsbServerHostAddress; fieldWidth: ScreenTools.defaultFontPixelWidth * 30 }
        SettingsFieldRow { fact: _adsb.adsbServerPort; fieldWidth: ScreenTools.defaultFontPixelWidth * 30 }
    }
}
