import QtQuick
import QtQuick.Controls
import MOX

// On/off switch with its label on the left.
AbstractButton {
    id: control

    MOXPalette { id: sliderPalette; colorGroupEnabled: control.enabled }
    TextMetrics { id: labelMetrics; font: control.font; text: control.text }

    readonly property bool _highlighted: enabled && pressed

    checkable: true
    focusPolicy: Qt.ClickFocus
    hoverEnabled: !ScreenTools.isMobile
    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    implicitWidth: (text !== "" ? labelMetrics.advanceWidth + ScreenTools.defaultFontPixelWidth : 0) + switchIndicator.width
    // A label wrapped onto more lines makes the row taller.
    implicitHeight: Math.max(labelMetrics.height, switchLabel.visible ? switchLabel.implicitHeight : 0, switchIndicator.height)

    contentItem: Item {
        Text {
            id: switchLabel
            objectName: "checkBoxSlider_label"
            anchors.left: parent.left
            anchors.right: switchIndicator.left
            anchors.rightMargin: ScreenTools.defaultFontPixelWidth
            anchors.verticalCenter: parent.verticalCenter
            visible: control.text !== ""
            text: control.text
            font: control.font
            color: sliderPalette.textPrimary
            wrapMode: control.width < control.implicitWidth ? Text.WordWrap : Text.NoWrap
        }
        Rectangle {
            id: switchIndicator
            objectName: "checkBoxSlider_indicator"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: ScreenTools.defaultFontPixelHeight
            width: height * 2
            radius: height / 2
            color: control.checked ? sliderPalette.accent : sliderPalette.windowInset
            border.color: control.checked ? sliderPalette.accent : sliderPalette.borderSubtle

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: sliderPalette.accent
                opacity: control._highlighted ? 1 : (control.hovered ? 0.2 : 0)
            }
            Rectangle {
                width: parent.height - 4
                height: width
                radius: width / 2
                y: 2
                x: control.checked ? parent.width - width - 2 : 2
                color: sliderPalette.textPrimary
            }
        }
    }
}
