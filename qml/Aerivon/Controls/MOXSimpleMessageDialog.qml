import QtQuick
import QtQuick.Controls
import MOX

MOXPopupDialog {
    id: root

    property alias text: messageLabel.text
    property var acceptFunction: null
    property var closeFunction: null

    onAccepted: if (acceptFunction) acceptFunction()
    onClosed: if (closeFunction) closeFunction()

    MOXLabel {
        id: messageLabel
        objectName: "simpleMessageDialog_text"
        width: Math.max(root.headerMinWidth, root._windowWidth / (ScreenTools.isMobile ? 2 : 3))
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        linkColor: color
        onLinkActivated: (link) => Qt.openUrlExternally(link)
    }
}
