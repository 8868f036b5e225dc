import QtQuick
import QtQuick.Controls
import MOX

RadioButton {
    id: control

    property color textColor: radioPalette.textPrimary
    property int wrapMode: Text.NoWrap

    MOXPalette { id: radioPalette; colorGroupEnabled: control.enabled }

    focusPolicy: Qt.ClickFocus
    hoverEnabled: !ScreenTools.isMobile
    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily

    indicator: Rectangle {
        readonly property int _size: ScreenTools.radioButtonIndicatorSize
        implicitWidth: _size
        implicitHeight: _size
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: width / 2
        color: control.enabled ? "white" : "transparent"
        border.color: control.enabled ? radioPalette.textSecondary : radioPalette.borderSubtle

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: radioPalette.accent
            opacity: 0.2
            visible: control.hovered
        }
        Rectangle {
            readonly property int _dot: 2 * Math.floor(parent._size / 4) + 1
            anchors.centerIn: parent
            width: _dot
            height: _dot
            radius: _dot / 2
            color: radioPalette.accent
            visible: control.checked
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + ScreenTools.defaultFontPixelWidth / 4
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font: control.font
        color: control.textColor
        wrapMode: control.wrapMode
    }
}
