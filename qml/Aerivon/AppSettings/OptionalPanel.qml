import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Loads a panel of another part of the station by resource URL when that part is in the build;
// otherwise shows a short note in its place. `properties` are handed to the panel.
ColumnLayout {
    id: panel

    property string source: ""
    property var properties: ({})
    property string missingText: qsTr("Not available in this build.")
    readonly property bool available: source !== "" && MOXFileDialogController.fileExists(":" + source.replace(/^qrc:/, ""))
    readonly property alias item: loader.item

    Layout.fillWidth: true

    Loader {
        id: loader
        Layout.fillWidth: true
        active: panel.available
        Component.onCompleted: if (panel.available) setSource(panel.source, panel.properties)
    }
    MOXLabel {
        visible: !panel.available && panel.missingText !== ""
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pointSize: ScreenTools.smallFontPointSize
        text: panel.missingText
    }
}
