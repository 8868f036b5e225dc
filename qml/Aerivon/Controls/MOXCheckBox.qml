import QtQuick
import QtQuick.Controls
import MOX

CheckBox {
    id: control

    property color textColor: checkPalette.textPrimary
    property bool textBold: false
    property real textFontPointSize: ScreenTools.defaultFontPointSize
    property int wrapMode: Text.NoWrap
    property ButtonGroup buttonGroup: null

    MOXPalette { id: checkPalette; colorGroupEnabled: control.enabled }

    // The indicator is part of the box: a box without text is as wide as its indicator, so a
    // click on the square lands on the control and not beside it.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding,
                            implicitIndicatorWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    focusPolicy: Qt.ClickFocus
    hoverEnabled: !ScreenTools.isMobile
    font.pointSize: textFontPointSize
    font.bold: textBold
    font.family: ScreenTools.normalFontFamily
    spacing: text === "" ? 0 : ScreenTools.defaultFontPixelWidth
    rightPadding: text === "" ? 0 : ScreenTools.defaultFontPixelWidth / 2
    onButtonGroupChanged: if (buttonGroup) buttonGroup.addButton(control)

    indicator: Rectangle {
        implicitWidth: ScreenTools.implicitCheckBoxHeight
        implicitHeight: implicitWidth
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        color: control.enabled ? "white" : "transparent"
        border.color: control.enabled ? checkPalette.textSecondary : checkPalette.borderSubtle
        radius: ScreenTools.defaultBorderRadius / 2
        opacity: control.checkState === Qt.PartiallyChecked ? 0.5 : 1

        Rectangle {
            anchors.fill: parent
            color: checkPalette.accent
            opacity: 0.2
            radius: parent.radius
            visible: control.hovered
        }
        MOXColoredImage {
            anchors.centerIn: parent
            width: parent.width * 0.75
            height: width
            visible: control.checkState !== Qt.Unchecked
            source: "/qmlimages/checkbox-check.svg"
            color: checkPalette.accent
        }
    }

    contentItem: Text {
        leftPadding: control.text === "" ? 0 : control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font: control.font
        color: control.textColor
        wrapMode: control.wrapMode
    }
}
