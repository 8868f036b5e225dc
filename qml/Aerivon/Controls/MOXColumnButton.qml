import QtQuick
import QtQuick.Controls
import MOX

// A button with its icon above the text.
MOXButton {
    id: control

    readonly property bool _accentFill: _highlighted || primary

    MOXPalette { id: columnPalette; colorGroupEnabled: control.enabled }
    TextMetrics { id: columnTextMetrics; font: control.font; text: control.text }

    implicitWidth: 1.1 * Math.max(columnTextMetrics.advanceWidth, iconSource !== "" ? columnTextMetrics.height * 1.5 : 0) + leftPadding + rightPadding
    implicitHeight: columnTextMetrics.height * (iconSource !== "" ? 2.5 : 1) + topPadding + bottomPadding

    background: Rectangle {
        radius: control.backRadius
        color: control._accentFill ? columnPalette.accent : columnPalette.windowCard
        border.color: columnPalette.textPrimary
        border.width: control.showBorder ? 1 : 0
    }

    contentItem: Column {
        spacing: 0
        MOXColoredImage {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: control.iconSource !== ""
            height: columnTextMetrics.height * 1.5
            width: height
            source: control.iconSource
            color: columnLabel.color
        }
        Text {
            id: columnLabel
            anchors.horizontalCenter: parent.horizontalCenter
            text: control.text
            font: control.font
            color: control._accentFill ? columnPalette.accentText : columnPalette.textPrimary
        }
    }
}
