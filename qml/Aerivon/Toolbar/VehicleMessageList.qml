import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls
import "VehicleText.js" as VehicleText

// The vehicle's text messages as read-only rich text, newest first. A link in a message is a
// vehicle's word: parameter links stay inside the station, web links open only after the
// operator has seen the address and agreed, and everything else is refused.
TextArea {
    id: control

    property var messageStore: null

    width: ScreenTools.defaultFontPixelWidth * 50
    readOnly: true
    textFormat: TextEdit.RichText
    // Words where they fit; a word wider than the list (a path, a name joined by underscores)
    // breaks where the line ends instead of running past the edge.
    wrapMode: TextEdit.Wrap
    placeholderText: qsTr("No Messages")
    color: listPalette.textPrimary
    background: null

    MOXPalette { id: listPalette }

    function _styled(formatted) {
        const size = Math.round(ScreenTools.defaultFontPointSize) - 1
        const style = (colour) => "color: " + colour + "; font: " + size + "pt monospace;"
        // Links in a colour that reads on the window in either palette.
        const link = listPalette.window.hslLightness < 0.5 ? listPalette.accent : listPalette.colorBlue
        return formatted.split("<#L>").join("color: " + link + ";")
                        .split("<#E>").join(style(listPalette.errorText))
                        .split("<#I>").join(style(listPalette.warningText))
                        .split("<#N>").join(style(listPalette.textPrimary))
    }

    function _reload() {
        text = messageStore ? _styled(messageStore.formattedMessages) : ""
    }

    // Returns what was done with the link: "param", "confirm" or "refused".
    function openLink(link) {
        return linkOpener.openLink(link)
    }

    VehicleLinkOpener {
        id: linkOpener
        vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
    }

    onLinkActivated: (link) => openLink(link)
    Component.onCompleted: _reload()

    Connections {
        target: control.messageStore
        function onFormattedMessagesChanged() { control._reload() }
    }
}
