import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.AppSettings

// "Map source": the map provider and map type of the settings pages, without the elevation
// provider; a change shows on the map at once.
MOXPopupDialog {
    id: root
    objectName: "drovi_mapSourceDialog"

    title: qsTr("Map source")
    buttons: Dialog.Close

    MapProviderSettings {
        width: ScreenTools.defaultFontPixelWidth * 40
        showElevationProvider: false
    }
}
