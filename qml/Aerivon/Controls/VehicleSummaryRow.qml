import QtQuick
import QtQuick.Layouts
import MOX

ColumnLayout {
    id: control

    property string labelText: "Label"
    property string valueText: "value"
    property string valueColor: ""
    property bool showDivider: true

    MOXPalette { id: summaryPalette; colorGroupEnabled: control.enabled }

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: ScreenTools.defaultFontPixelHeight * 0.2
        Layout.bottomMargin: ScreenTools.defaultFontPixelHeight * 0.2
        spacing: ScreenTools.defaultFontPixelHeight

        MOXLabel { Layout.fillWidth: true; text: control.labelText; wrapMode: Text.WordWrap }
        MOXLabel {
            Layout.fillWidth: true
            text: control.valueText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignRight
            color: control.valueColor !== "" ? control.valueColor : summaryPalette.textPrimary
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        visible: control.showDivider
        color: Qt.rgba(summaryPalette.textPrimary.r, summaryPalette.textPrimary.g, summaryPalette.textPrimary.b, 0.08)
    }
}
