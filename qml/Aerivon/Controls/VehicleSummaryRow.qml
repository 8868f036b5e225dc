import QtQuick
import QtQuick.Layouts
import MOX

// One "label: value" line of a component's summary card. Both texts wrap when the card is
// narrow (the value keeping up to two thirds of the row); the row's height follows the wrapped
// texts, so the rows below move down with it.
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
            anchors.top: parent.top
            // The value keeps its whole text on one line while it fits in two thirds of the row;
            // the label gives way first. Whole pixels, so that a fractional text width is not
            // wrapped short.
            width: Math.min(Math.ceil(implicitWidth), Math.max(0, (row.width - row.spacing) * 2 / 3))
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
        Layout.fillWidth: true
        implicitHeight: 1
        visible: control.showDivider
        color: Qt.rgba(summaryPalette.textPrimary.r, summaryPalette.textPrimary.g, summaryPalette.textPrimary.b, 0.08)
    }
}
