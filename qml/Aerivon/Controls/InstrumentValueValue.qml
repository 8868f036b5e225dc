import QtQuick
import MOX

// The value half of a value-grid cell: the fact's value (with its units when the cell shows
// them), or a dash without a fact. The text is written four times a second while the value
// streams (a vehicle's values change ten times a second: a digit that changes so often is not
// read any better, and every new text is laid out and drawn again), and at once for a new fact.
MOXPacedLabel {
    id: control

    property var instrumentValueData: null
    property bool settingsUnlocked: false
    property int fontSizeIndex: 0
    readonly property real contentWidth: implicitWidth
    readonly property var _fact: instrumentValueData ? instrumentValueData.fact : null
    readonly property var _pointSizes: [ScreenTools.defaultFontPointSize, ScreenTools.smallFontPointSize, ScreenTools.mediumFontPointSize, ScreenTools.largeFontPointSize]

    MOXPalette { id: valuePalette }

    // The label follows the fact's changes and makes the text only when it writes it.
    fact: _fact

    // A value the vehicle sent as NaN reads "--", as everywhere else in the fly view.
    function textNow() {
        if (!_fact) {
            return "\u2013"
        }
        const unknown = typeof _fact.rawValue === "number" && isNaN(_fact.rawValue)
        return (unknown ? "--" : _fact.enumOrValueString) + (instrumentValueData.showUnits && _fact.units ? " " + _fact.units : "")
    }

    on_FactChanged: showNow(textNow())
    onInstrumentValueDataChanged: showNow(textNow())
    Connections {
        target: control.instrumentValueData
        function onShowUnitsChanged() { control.showNow(control.textNow()) }
    }

    font.pointSize: _pointSizes[Math.max(0, Math.min(3, fontSizeIndex))]
    color: instrumentValueData && instrumentValueData.isValidColor(instrumentValueData.currentColor) ? instrumentValueData.currentColor : valuePalette.textPrimary
    opacity: instrumentValueData ? instrumentValueData.currentOpacity : 1
}
