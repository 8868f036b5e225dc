import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// A reruzaraz tool page in its empty state: its title and a note that the tool is not part of
// this build yet.
Item {
    id: page

    property string title: ""
    property string note: qsTranslate("DroviEmptyPage", "This tool is not available in this build yet.")

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            objectName: "drovi_emptyPageTitle"
            text: page.title
            font.bold: true
            font.pointSize: ScreenTools.mediumFontPointSize
        }
        MOXLabel {
            objectName: "drovi_emptyPageNote"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.note
            color: Aerivon.globalPalette.textSecondary
        }
        Item { Layout.fillHeight: true }
    }
}
