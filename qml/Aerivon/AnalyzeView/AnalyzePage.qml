import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// Common frame of every analyze page: a description (or a header of the page's own) above the
// page body, and a pop-out icon at the top right.
Item {
    id: analyzePage

    property alias pageComponent: pageLoader.sourceComponent
    property string pageDescription
    property alias headerComponent: headerLoader.sourceComponent
    readonly property real availableWidth: width - pageLoader.x
    readonly property real availableHeight: height - mainContent.y
    property bool allowPopout: false
    property bool popped: false
    // The loaded page body.
    readonly property alias pageItem: pageLoader.item

    signal popout()

    anchors.fill: parent
    anchors.margins: ScreenTools.defaultFontPixelWidth

    readonly property bool _shortScreen: ScreenTools.isShortScreen

    MOXPalette { id: pagePalette }

    Loader {
        id: headerLoader
        objectName: "analyzePage_header"
        anchors.left: parent.left
        anchors.right: popoutIcon.visible ? popoutIcon.left : parent.right
        anchors.rightMargin: popoutIcon.visible ? ScreenTools.defaultFontPixelWidth : 0
        anchors.top: parent.top
        visible: sourceComponent !== null && !analyzePage._shortScreen
        // From the header's implicit height: a Loader given a height sizes its item to it, so
        // following item.height would hold the header at the height it first had.
        height: visible && item ? item.implicitHeight : 0
    }

    MOXLabel {
        id: descriptionLabel
        objectName: "analyzePage_description"
        anchors.left: parent.left
        anchors.right: popoutIcon.visible ? popoutIcon.left : parent.right
        anchors.rightMargin: popoutIcon.visible ? ScreenTools.defaultFontPixelWidth : 0
        anchors.top: parent.top
        visible: headerLoader.sourceComponent === null && !analyzePage._shortScreen
        height: visible ? implicitHeight : 0
        text: analyzePage.pageDescription
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
    }

    MOXColoredImage {
        id: popoutIcon
        objectName: "analyzePage_popout"
        anchors.top: parent.top
        anchors.right: parent.right
        width: ScreenTools.defaultFontPixelHeight * 2
        height: width
        sourceSize.height: height
        source: "/qmlimages/FloatingWindow.svg"
        fillMode: Image.PreserveAspectFit
        color: pagePalette.textPrimary
        visible: analyzePage.allowPopout && !analyzePage.popped && !ScreenTools.isMobile

        MouseArea {
            anchors.fill: parent
            onClicked: analyzePage.popout()
        }
    }

    Item {
        id: mainContent
        anchors.top: headerLoader.sourceComponent !== null ? headerLoader.bottom : descriptionLabel.bottom
        anchors.topMargin: ScreenTools.defaultFontPixelHeight
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        Loader {
            id: pageLoader
            objectName: "analyzePage_body"
        }
    }
}
