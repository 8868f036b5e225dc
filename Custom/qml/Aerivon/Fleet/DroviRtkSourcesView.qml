import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The RTK correction sources of the ground station, the page behind the fleet GNSS panel's
// "Correction sources".
Item {
    id: page
    objectName: "drovi_rtkSourcesView"

    ScrollView {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: ScreenTools.defaultFontPixelHeight / 2

            MOXLabel {
                objectName: "drovi_rtkSourcesTitle"
                text: qsTr("RTK correction sources")
                font.bold: true
                font.pointSize: ScreenTools.mediumFontPointSize
            }
            DroviRtkSourcesPanel {
                Layout.fillWidth: true
                onSettingsRequested: (settingsPage) => mainWindow.showSettingsTool(settingsPage)
            }
        }
    }
}
