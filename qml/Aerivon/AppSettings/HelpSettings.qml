import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// Links to the user guide, the discussion forums and the chat channel (addresses kept in one
// place so a product build can change them).
Rectangle {
    id: page

    objectName: "settingsPage_Help"
    color: Aerivon.globalPalette.window

    readonly property var links: [
        [qsTr("Aerivon User Guide"), "https://docs.aerivon.org"],
        [qsTr("PX4 Users Discussion Forum"), "https://discuss.px4.io/c/ground-control-station"],
        [qsTr("ArduPilot Users Discussion Forum"), "https://discuss.ardupilot.org/c/ground-control-software"],
        [qsTr("Aerivon Discord Channel"), "https://discord.gg/aerivon"]
    ]

    MOXFlickable {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelHeight
        contentHeight: grid.height
        clip: true

        GridLayout {
            id: grid
            columns: 2
            rowSpacing: ScreenTools.defaultFontPixelHeight / 2
            columnSpacing: ScreenTools.defaultFontPixelWidth * 2

            MOXLayoutRepeater {
                model: page.links.length * 2
                MOXLabel {
                    readonly property var link: page.links[Math.floor(index / 2)]
                    readonly property bool isLink: index % 2 === 1
                    objectName: isLink ? "helpLink_" + Math.floor(index / 2) : ""
                    text: isLink ? "<a href=\"" + link[1] + "\">" + link[1] + "</a>" : link[0]
                    textFormat: isLink ? Text.RichText : Text.PlainText
                    linkColor: Aerivon.globalPalette.textPrimary
                    onLinkActivated: (url) => Qt.openUrlExternally(url)
                }
            }
        }
    }
}
