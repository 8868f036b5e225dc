pragma Singleton

import QtQuick
import MOX

// The standard sizes and fonts of every view (default font metrics, touch size, toolbar height,
// implicit control sizes, platform flags).
ScreenToolsMetrics {
    readonly property real defaultFontLineHeight: defaultFontPixelHeight
    readonly property bool isMac: ScreenToolsController.isMacOS

    // Rounds a size to whole pixels the way every view does.
    function toPixels(value) { return Math.round(value) }
}
