import QtQuick
import QtQuick.Layouts
import MOX

// One "label: value" line of a component's summary card. Both texts wrap at words when the card
// is narrow (the label kept whole while the value still has half the row); the row is as tall as
// the taller of the two, so the rows below move down when a text wraps.
// Laid out as a column by hand (the texts' row, then the divider) for the reason below.
Item {
    id: control

    property string labelText: "Label"
    property string valueText: "value"
    property string valueColor: ""
    property bool showDivider: true

    MOXPalette { id: summaryPalette; colorGroupEnabled: control.enabled }

    // The texts and the divider are placed from the top by their own heights, not by the height
    // a layout hands the row: a layout may keep a height it gave while the texts were still
    // wrapped for a narrower first width.
    readonly property real _margin: ScreenTools.defaultFontPixelHeight * 0.2
    Layout.fillWidth: true
    implicitWidth: row.implicitWidth
    implicitHeight: _margin * 2 + row.implicitHeight + (showDivider ? divider.height : 0)

    // Placed by hand, not by a row layout: the value's share follows the row's width, and a
    // layout ignores size hints that change while it is placing its items (values were squeezed
    // below their own width although they fitted their share).
    Item {
        id: row
        readonly property real spacing: ScreenTools.defaultFontPixelHeight
        y: control._margin
        width: control.width
        height: implicitHeight
        implicitWidth: labelWidth.wholeWidth + spacing + valueWidth.wholeWidth
        implicitHeight: Math.max(rowLabel.implicitHeight, rowValue.implicitHeight)

        // The texts' widths on one line (a wrapping text's own implicit width follows the width
        // it is given).
        // (Measured with the font's own advances, which can fall short of the text's laid-out
        // width by a fraction of a pixel: a pixel more, so that "Ready" is not broken into "Read"
        // and "y".)
        TextMetrics { id: labelWidth; font: rowLabel.font; text: control.labelText; readonly property real wholeWidth: Math.ceil(advanceWidth) + 1 }
        TextMetrics { id: valueWidth; font: rowValue.font; text: control.valueText; readonly property real wholeWidth: Math.ceil(advanceWidth) + 1 }

        MOXLabel {
            id: rowValue
            objectName: "vehicleSummaryRow_value"
            anchors.right: parent.right
            anchors.top: parent.top
            // The label keeps its whole text while the value still gets half the row; beyond
            // that both share the row equally. Whole pixels, so that a fractional text width is
            // not wrapped short.
            width: Math.min(valueWidth.wholeWidth, Math.max(0, (row.width - row.spacing) / 2, row.width - row.spacing - labelWidth.wholeWidth))
            text: control.valueText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            horizontalAlignment: Text.AlignRight
            color: control.valueColor !== "" ? control.valueColor : summaryPalette.textPrimary
        }
        MOXLabel {
            id: rowLabel
            objectName: "vehicleSummaryRow_label"
            anchors.left: parent.left
            anchors.right: rowValue.left
            anchors.rightMargin: row.spacing
            anchors.top: parent.top
            text: control.labelText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
    Rectangle {
        id: divider
        y: row.y + row.height + control._margin
        width: control.width
        height: 1
        visible: control.showDivider
        color: Qt.rgba(summaryPalette.textPrimary.r, summaryPalette.textPrimary.g, summaryPalette.textPrimary.b, 0.08)
    }
}
