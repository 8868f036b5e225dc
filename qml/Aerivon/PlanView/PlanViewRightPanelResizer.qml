import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// The width of the plan view's right panel and the grip on its left edge that changes it.
//
// The default width is the smaller of a third of the view and 30 font widths; the panel is never
// narrower than the smaller of the default and 24 font widths, nor wider than 70 % of the view.
// The operator's width is kept in font widths in the global setting
// "PlanViewRightPanelWidthInFontWidths" (0 or absent: the default). Dragging the grip sets it,
// releasing saves it, a double-click goes back to the default.
Item {
    id: root

    /// The width of the plan view.
    required property real viewWidth

    readonly property string settingKey: "PlanViewRightPanelWidthInFontWidths"
    readonly property real _fontWidth: ScreenTools.defaultFontPixelWidth
    readonly property real defaultWidth: Math.min(viewWidth / 3, _fontWidth * 30)
    readonly property real minimumWidth: Math.min(defaultWidth, _fontWidth * 24)
    readonly property real maximumWidth: viewWidth * 0.7
    /// The operator's width in font widths; 0: the default.
    property real preferredFontWidths: _loadPreferred()
    /// The width the panel takes.
    readonly property real panelWidth: clampWidth(preferredFontWidths > 0 ? preferredFontWidths * _fontWidth : defaultWidth)

    function clampWidth(width) {
        return Math.max(minimumWidth, Math.min(maximumWidth, width))
    }
    function _loadPreferred() {
        const stored = parseFloat(Aerivon.loadGlobalSetting(settingKey, "0"))
        return isFinite(stored) && stored > 0 ? stored : 0
    }
    /// Sets the operator's width in pixels (clamped); saved by save().
    function setPreferredWidth(width) {
        preferredFontWidths = clampWidth(width) / _fontWidth
    }
    function save() {
        Aerivon.saveGlobalSetting(settingKey, preferredFontWidths > 0 ? preferredFontWidths.toFixed(2) : "0")
    }
    function resetToDefault() {
        preferredFontWidths = 0
        save()
    }

    width: Math.round(_fontWidth * 0.9)

    Rectangle {
        objectName: "planViewRightPanelResizer_grip"
        anchors.centerIn: parent
        width: Math.max(2, Math.round(root._fontWidth * 0.25))
        height: ScreenTools.defaultFontPixelHeight * 2.5
        radius: width / 2
        color: Aerivon.globalPalette.textSecondary
        opacity: dragArea.containsMouse || dragArea.pressed ? 0.9 : 0.45
    }

    MouseArea {
        id: dragArea
        objectName: "planViewRightPanelResizer_dragArea"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.SizeHorCursor

        property real _startSceneX: 0
        property real _startWidth: 0

        onPressed: function(mouse) {
            _startSceneX = mapToItem(null, mouse.x, mouse.y).x
            _startWidth = root.panelWidth
        }
        onPositionChanged: function(mouse) {
            if (pressed) {
                // The grip is on the panel's left edge: moving left widens the panel.
                root.setPreferredWidth(_startWidth + _startSceneX - mapToItem(null, mouse.x, mouse.y).x)
            }
        }
        onReleased: root.save()
        onDoubleClicked: root.resetToDefault()
    }

    ToolTip.visible: dragArea.containsMouse && !dragArea.pressed
    ToolTip.delay: 600
    ToolTip.text: qsTr("Drag to resize. Double-click to reset.")
}
