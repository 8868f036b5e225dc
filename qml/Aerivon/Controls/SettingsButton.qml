import QtQuick
import QtQuick.Controls
import MOX

// Side-list navigation button, exclusive among its siblings.
Button {
    id: control

    property color textColor: settingsPalette.textPrimary
    property bool expandable: false
    property bool expanded: false

    signal toggleExpand()

    MOXPalette { id: settingsPalette; colorGroupEnabled: control.enabled }

    checkable: true
    autoExclusive: true
    focusPolicy: Qt.ClickFocus
    hoverEnabled: !ScreenTools.isMobile
    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    leftPadding: ScreenTools.defaultFontPixelWidth
    rightPadding: ScreenTools.defaultFontPixelWidth
    topPadding: ScreenTools.defaultFontPixelHeight * 0.3
    bottomPadding: topPadding

    background: Rectangle {
        radius: ScreenTools.defaultBorderRadius
        color: control.checked || control.pressed ? settingsPalette.accentSubtle
                                                  : (control.hovered ? settingsPalette.windowCard : "transparent")
        border.width: control.checked || control.pressed ? 1 : 0
        border.color: settingsPalette.accent
    }

    contentItem: Item {
        implicitHeight: Math.max(settingsLabel.implicitHeight, ScreenTools.defaultFontPixelHeight)
        implicitWidth: settingsIcon.width + settingsLabel.implicitWidth + chevron.width + ScreenTools.defaultFontPixelWidth * 2

        MOXColoredImage {
            id: settingsIcon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon.source != ""
            width: visible ? ScreenTools.defaultFontPixelHeight : 0
            height: width
            source: control.icon.source
            color: control.textColor
        }
        Text {
            id: settingsLabel
            anchors.left: settingsIcon.right
            anchors.leftMargin: settingsIcon.visible ? ScreenTools.defaultFontPixelWidth : 0
            anchors.right: chevron.left
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.textColor
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        MOXColoredImage {
            id: chevron
            objectName: "settingsButton_chevron"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: control.expandable
            width: visible ? ScreenTools.defaultFontPixelHeight * 0.75 : 0
            height: width
            rotation: control.expanded ? 90 : 0
            source: "/InstrumentValueIcons/cheveron-right.svg"
            color: control.textColor

            MouseArea {
                anchors.fill: parent
                anchors.margins: -ScreenTools.defaultFontPixelWidth
                enabled: control.expandable
                onClicked: control.toggleExpand()
            }
        }
    }
}
