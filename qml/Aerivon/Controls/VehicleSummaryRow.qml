import QtQuick
import QtQuick.Layouts
import MOX

// One "label: value" line of a component's summary card. Both texts stay on one line (elided
// when the card is narrow, the value keeping up to two thirds of the row): a wrapped text's
// height depends on the width the card gets only after it is laid out, and rows laid out with
// the earlier height ran into each other.
ColumnLayout {
    id: control

    property string labelText: "Label"
    property string valueText: "value"
    property string valueColor: ""
    property bool showDivider: true

    MOXPalette { id: summaryPalette; colorGroupEnabled: control.enabled }

    spacing: 0

    RowLayout {
        id: row
        Layout.fillWidth: true
        Layout.topMargin: ScreenTools.defaultFontPixelHeight * 0.2
        Layout.bottomMargin: ScreenTools.defaultFontPixelHeight * 0.2
        spacing: ScreenTools.defaultFontPixelHeight

        MOXLabel {
            objectName: "vehicleSummaryRow_label"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: control.labelText
            elide: Text.ElideRight
        }
        MOXLabel {
            objectName: "vehicleSummaryRow_value"
            Layout.maximumWidth: Math.max(0, (row.width - row.spacing) * 2 / 3)
            // The value keeps its whole text while it fits in its share; the label gives way first.
            Layout.minimumWidth: Math.min(implicitWidth, Layout.maximumWidth)
            text: control.valueText
            elide: Text.ElideRight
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
