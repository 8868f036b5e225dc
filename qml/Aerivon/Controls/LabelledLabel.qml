import QtQuick
import QtQuick.Layouts
import MOX

RowLayout {
    id: control

    property alias label: captionLabel.text
    property alias labelText: valueLabel.text
    property alias labelTextFormat: valueLabel.textFormat
    property alias labelTextElide: valueLabel.elide
    property real labelPreferredWidth: -1
    property real labelMaximumWidth: Number.POSITIVE_INFINITY

    spacing: ScreenTools.defaultFontPixelWidth * 2

    MOXLabel { id: captionLabel; Layout.fillWidth: true }
    MOXLabel {
        id: valueLabel
        Layout.preferredWidth: control.labelPreferredWidth
        Layout.maximumWidth: control.labelMaximumWidth
    }
}
