import QtQuick
import QtQuick.Controls
import MOX

// Vertical strip of tool buttons floating over a map; each button either triggers its action or
// opens the action's drop panel beside the strip.
Rectangle {
    id: control

    property var model: []
    property real maxHeight: Number.POSITIVE_INFINITY
    property real fontSize: ScreenTools.smallFontPointSize

    signal dropped(int index)

    MOXPalette { id: stripPalette }

    width: ScreenTools.defaultFontPixelWidth * 7
    height: Math.min(maxHeight, buttonColumn.height + 2 * ScreenTools.defaultFontPixelWidth * 0.4)
    radius: ScreenTools.defaultFontPixelWidth / 2
    color: stripPalette.windowTransparent

    // Toggles button `buttonIndex` when it is checkable, then clicks it.
    function simulateClick(buttonIndex) {
        const button = buttonRepeater.itemAt(buttonIndex)
        if (!button) {
            return
        }
        if (button.checkable) {
            button.checked = !button.checked
        }
        button.clicked()
    }

    DeadMouseArea { anchors.fill: parent }

    MOXFlickable {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth * 0.4
        contentHeight: buttonColumn.height
        flickableDirection: Flickable.VerticalFlick

        Column {
            id: buttonColumn
            width: parent.width
            spacing: ScreenTools.defaultFontPixelWidth * 0.25

            Repeater {
                id: buttonRepeater
                model: control.model

                ToolStripHoverButton {
                    width: buttonColumn.width
                    height: width
                    radius: ScreenTools.defaultFontPixelWidth / 2
                    fontPointSize: control.fontSize
                    toolStripAction: modelData
                    dropPanel: toolStripDropPanel

                    onDropped: (index) => control.dropped(index)
                    onCheckedChanged: {
                        // Exclusivity is kept by hand: a newly checked button unchecks the others.
                        if (checked) {
                            for (let i = 0; i < buttonRepeater.count; i++) {
                                const other = buttonRepeater.itemAt(i)
                                if (other && other !== this && other.checked) {
                                    other.checked = false
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ToolStripDropPanel {
        id: toolStripDropPanel
        toolStrip: control
    }
}
