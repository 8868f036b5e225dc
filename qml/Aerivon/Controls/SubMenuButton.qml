import QtQuick
import QtQuick.Controls
import MOX

// Setup-menu button; its owner sets `checked`.
Button {
    id: control

    property bool setupComplete: true
    property color imageColor: "transparent"
    property string imageResource: "/qmlimages/subMenuButtonImage.png"
    property bool largeSize: false
    property bool showHighlight: pressed || checked
    property size sourceSize: Qt.size(ScreenTools.defaultFontPixelHeight * 2, ScreenTools.defaultFontPixelHeight * 2)
    property ButtonGroup buttonGroup: null

    // The highlight is the subtle accent, not the solid one, so the title keeps the text colour
    // (the accent's own text colour is white in both palettes and vanished on the light one).
    readonly property color _titleColor: subMenuPalette.textPrimary

    MOXPalette { id: subMenuPalette; colorGroupEnabled: control.enabled }

    text: "Button"
    checkable: false
    focusPolicy: Qt.ClickFocus
    hoverEnabled: !ScreenTools.isMobile
    implicitHeight: ScreenTools.defaultFontPixelHeight * 2.5
    font.pointSize: largeSize ? ScreenTools.largeFontPointSize : ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    onButtonGroupChanged: if (buttonGroup) buttonGroup.addButton(control)

    background: Rectangle {
        color: control.showHighlight ? subMenuPalette.accentSubtle : subMenuPalette.windowCard
        border.color: control.showHighlight || control.hovered ? subMenuPalette.accent : "transparent"
        radius: ScreenTools.defaultBorderRadius
    }

    contentItem: Row {
        spacing: ScreenTools.defaultFontPixelWidth
        MOXColoredImage {
            anchors.verticalCenter: parent.verticalCenter
            width: control.sourceSize.width
            height: control.sourceSize.height
            source: control.imageResource
            color: control.imageColor.a > 0 ? control.imageColor : (control.setupComplete ? control._titleColor : "red")
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control._titleColor
        }
    }
}
