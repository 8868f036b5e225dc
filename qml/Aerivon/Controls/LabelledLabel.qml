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

    // The caption gives way to the value: it wraps rather than run under the value in a narrow row.
    MOXLabel { id: captionLabel; Layout.fillWidth: true; Layout.minimumWidth: 0; wrapMode: Text.Wrap }
    MOXLabel {
        id: valueLabel
        Layout.preferredWidth: control.labelPreferredWidth
        Layout.maximumWidth: control.labelMaximumWidth
    }
}
