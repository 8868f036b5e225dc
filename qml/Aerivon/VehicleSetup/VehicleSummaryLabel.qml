import QtQuick
import Aerivon.Controls

// A label whose capital letters sit centred against a neighbouring dot or icon: the bottom
// padding makes up for the space a font keeps below its baseline.
MOXLabel {
    id: root

    TextMetrics {
        id: capitalMetrics
        font: root.font
        text: "H"
    }

    bottomPadding: Math.max(0, 2 * (root.baselineOffset + capitalMetrics.tightBoundingRect.y + capitalMetrics.tightBoundingRect.height / 2 - root.contentHeight / 2))
}
