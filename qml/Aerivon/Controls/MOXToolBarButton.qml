import QtQuick
import QtQuick.Controls
import MOX

// Main-toolbar button. Never checkable itself: its owner sets `checked`, so a refused view switch
// leaves it unchecked.
Button {
    id: control

    property bool logo: false

    MOXPalette { id: toolBarPalette; colorGroupEnabled: control.enabled }

    checkable: false
    focusPolicy: Qt.ClickFocus
    hoverEnabled: !ScreenTools.isMobile
    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    height: ScreenTools.defaultFontPixelHeight * 3
    implicitHeight: ScreenTools.defaultFontPixelHeight * 3
    leftPadding: ScreenTools.defaultFontPixelWidth
    rightPadding: ScreenTools.defaultFontPixelWidth

    background: Rectangle {
        color: control.checked ? toolBarPalette.accent : "transparent"
        border.width: Aerivon.corePlugin && Aerivon.corePlugin.showTouchAreas ? 3 : 0
        border.color: "red"
    }

    contentItem: Row {
        spacing: ScreenTools.defaultFontPixelWidth

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenTools.defaultFontPixelHeight * 2
            height: width

            MOXVectorImage {
                anchors.fill: parent
                visible: control.logo
                source: control.logo ? control.icon.source : ""
            }
            MOXColoredImage {
                anchors.fill: parent
                visible: !control.logo
                source: control.logo ? "" : control.icon.source
                color: toolBarLabel.color
            }
            Rectangle {
                objectName: "toolbar_moxUpdateAvailableBadge"
                visible: control.logo && (Aerivon.newStableVersion !== undefined && Aerivon.newStableVersion !== "")
                width: ScreenTools.defaultFontPixelHeight
                height: width
                radius: width / 2
                x: parent.width - width / 2
                y: -height / 2
                color: Qt.rgba(1, 1, 1, 0.75)
                MOXColoredImage {
                    anchors.fill: parent
                    anchors.margins: 1
                    source: parent.visible ? "/res/UpdateAvailable.svg" : ""
                    color: toolBarPalette.colorBlue
                }
            }
        }
        Text {
            id: toolBarLabel
            anchors.verticalCenter: parent.verticalCenter
            visible: !control.logo && text !== ""
            text: control.text
            font: control.font
            color: control.checked ? toolBarPalette.accentText : toolBarPalette.textPrimary
        }
    }
}
