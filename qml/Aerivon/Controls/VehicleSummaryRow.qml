import QtQuick
import QtQuick.Layouts
import MOX

// One "label: value" line of a component's summary card. Both texts stay on one line (elided
// when the card is narrow, the label kept whole while the value has half the row): a wrapped text's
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

    // Placed by hand, not by a row layout: the value's share follows the row's width, and a
    // layout ignores size hints that change while it is placing its items (values were squeezed
    // below their own width and elided although they fitted their share).
    Item {
        id: row
        readonly property real spacing: ScreenTools.defaultFontPixelHeight
        Layout.fillWidth: true
        Layout.topMargin: ScreenTools.defaultFontPixelHeight * 0.2
        Layout.bottomMargin: ScreenTools.defaultFontPixelHeight * 0.2
        implicitWidth: rowLabel.implicitWidth + spacing + rowValue.implicitWidth
        implicitHeight: Math.max(rowLabel.implicitHeight, rowValue.implicitHeight)

        MOXLabel {
            id: rowValue
            objectName: "vehicleSummaryRow_value"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            // The label keeps its whole text while the value still gets half the row; beyond
            // that both share the row equally. Whole pixels, so that a fractional text width is
            // not cut short.
            width: Math.min(Math.ceil(implicitWidth),
                            Math.max(0, (row.width - row.spacing) / 2, row.width - row.spacing - Math.ceil(rowLabel.implicitWidth)))
            text: control.valueText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
            color: control.valueColor !== "" ? control.valueColor : summaryPalette.textPrimary
        }
        MOXLabel {
            id: rowLabel
            objectName: "vehicleSummaryRow_label"
            anchors.left: parent.left
            anchors.right: rowValue.left
            anchors.rightMargin: row.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: control.labelText
            elide: Text.ElideRight
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        visible: control.showDivider
        color: Qt.rgba(summaryPalette.textPrimary.r, summaryPalette.textPrimary.g, summaryPalette.textPrimary.b, 0.08)
    }
}
