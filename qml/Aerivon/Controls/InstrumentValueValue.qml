import QtQuick
import MOX

// The value half of a value-grid cell: the fact's value (with its units when the cell shows
// them), or a dash without a fact.
MOXLabel {
    id: control

    property var instrumentValueData: null
    property bool settingsUnlocked: false
    property int fontSizeIndex: 0
    readonly property real contentWidth: implicitWidth
    readonly property var _fact: instrumentValueData ? instrumentValueData.fact : null
    readonly property var _pointSizes: [ScreenTools.defaultFontPointSize, ScreenTools.smallFontPointSize, ScreenTools.mediumFontPointSize, ScreenTools.largeFontPointSize]

    MOXPalette { id: valuePalette }

    // A value the vehicle sent as NaN reads "--", as everywhere else in the fly view.
    readonly property bool _unknown: !!_fact && typeof _fact.rawValue === "number" && isNaN(_fact.rawValue)
    text: _fact ? (_unknown ? "--" : _fact.enumOrValueString) + (instrumentValueData.showUnits && _fact.units ? " " + _fact.units : "") : "\u2013"
    font.pointSize: _pointSizes[Math.max(0, Math.min(3, fontSizeIndex))]
    color: instrumentValueData && instrumentValueData.isValidColor(instrumentValueData.currentColor) ? instrumentValueData.currentColor : valuePalette.textPrimary
    opacity: instrumentValueData ? instrumentValueData.currentOpacity : 1
}
