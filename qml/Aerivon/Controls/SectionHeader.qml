import QtQuick
import QtQuick.Controls
import MOX

// Collapsible section heading, expanded (checked) by default.
CheckBox {
    id: control

    property color color: headerPalette.textPrimary
    property bool showSpacer: true
    property ButtonGroup buttonGroup: null

    MOXPalette { id: headerPalette; colorGroupEnabled: control.enabled }

    checked: true
    focusPolicy: Qt.ClickFocus
    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    onButtonGroupChanged: if (buttonGroup) buttonGroup.addButton(control)
    indicator: Item {}
    leftPadding: 0
    rightPadding: 0

    contentItem: Column {
        spacing: ScreenTools.defaultFontPixelHeight / 4
        Item { width: 1; height: ScreenTools.defaultFontPixelHeight / 2; visible: control.showSpacer }
        Item {
            width: parent.width
            height: headerText.implicitHeight
            Text {
                id: headerText
                text: control.text
                font: control.font
                color: control.color
            }
            MOXColoredImage {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenTools.defaultFontPixelHeight / 2
                height: width
                visible: !control.checked
                source: "/qmlimages/arrow-down.png"
                color: control.color
            }
        }
        Rectangle { width: parent.width; height: 1; color: control.color }
    }
}
