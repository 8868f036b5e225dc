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

    // Width of the widest word of a text, so a narrow row breaks between words and never inside one.
    function _widestWord(metrics, text) {
        let widest = 0
        const words = String(text).split(/\s+/)
        for (let i = 0; i < words.length; ++i)
            widest = Math.max(widest, metrics.advanceWidth(words[i]))
        return Math.ceil(widest)
    }

    FontMetrics { id: captionMetrics; font: captionLabel.font }
    FontMetrics { id: valueMetrics; font: valueLabel.font }

    // In a narrow row both texts wrap between words, the caption rather than run under the value.
    MOXLabel {
        id: captionLabel
        objectName: "labelledLabelCaption"
        Layout.fillWidth: true
        Layout.minimumWidth: control._widestWord(captionMetrics, text)
        wrapMode: Text.WordWrap
    }
    MOXLabel {
        id: valueLabel
        objectName: "labelledLabelValue"
        Layout.preferredWidth: control.labelPreferredWidth
        // The row does not shrink the value below its preferred width by itself: leave it what
        // the caption's widest word does not need.
        Layout.maximumWidth: Math.min(control.labelMaximumWidth,
                                      Math.max(Layout.minimumWidth, control.width - control.spacing - captionLabel.Layout.minimumWidth))
        Layout.minimumWidth: elide === Text.ElideNone
                             ? Math.min(implicitWidth, control._widestWord(valueMetrics, text)) : 0
        wrapMode: elide === Text.ElideNone ? Text.WordWrap : Text.NoWrap
        // A wrapped value keeps to the right edge like the single-line values of the rows around it.
        horizontalAlignment: Text.AlignRight
    }
}
