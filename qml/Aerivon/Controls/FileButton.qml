import QtQuick
import MOX

// One file row of the touch pickers.
Rectangle {
    id: control

    property string text
    property bool highlight: false

    signal clicked()
    signal hamburgerClicked()

    MOXPalette { id: filePalette; colorGroupEnabled: control.enabled }

    implicitWidth: ScreenTools.implicitButtonWidth
    implicitHeight: ScreenTools.implicitButtonHeight
    color: highlight ? filePalette.accent : filePalette.windowCard
    border.color: highlight ? filePalette.accentText : filePalette.textPrimary
    radius: ScreenTools.defaultBorderRadius

    MOXLabel {
        anchors.centerIn: parent
        width: parent.width - hamburger.width * 2 - ScreenTools.defaultFontPixelWidth * 2
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: control.text
        color: control.highlight ? filePalette.accentText : filePalette.textPrimary
    }
    MouseArea {
        anchors.fill: parent
        onClicked: control.clicked()
    }
    MOXColoredImage {
        id: hamburger
        anchors.right: parent.right
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height * 0.75
        width: height
        source: "qrc:/qmlimages/Hamburger.svg"
        color: control.highlight ? filePalette.accentText : filePalette.textPrimary
    }
    MouseArea {
        anchors.fill: hamburger
        anchors.leftMargin: -ScreenTools.defaultFontPixelWidth
        onClicked: control.hamburgerClicked()
    }
}
