import QtQuick
import MOX

// A value slider bound to a fact. While the user drags, the fact is written at most once per
// half second (after the last movement), so a vehicle parameter is not flooded with updates.
ValueSlider {
    id: control

    required property var fact
    readonly property var _fact: fact ? fact : emptyFact
    property bool _factSliderCompleted: false

    value: _fact.value
    from: _fact.min
    to: _fact.max
    unitsString: _fact.units
    decimalPlaces: _fact.decimalPlaces
    majorTickStepSize: 1

    Fact { id: emptyFact }

    Timer {
        id: writeTimer
        objectName: "factSliderWriteTimer"
        interval: 500
        onTriggered: control._fact.value = control.value
    }

    onValueChanged: {
        if (_factSliderCompleted && value !== _fact.value) {
            writeTimer.restart()
        }
    }

    Connections {
        target: control._fact
        function onCookedValuesChanged() {
            control.value = Qt.binding(() => control._fact.value)
            Qt.callLater(() => control._placeRuler(false))
        }
    }

    Component.onCompleted: {
        if (_fact.minIsDefaultForType && _fact.min === from) {
            console.error("FactSlider: Fact is minIsDefaultForType", _fact.name)
        }
        if (_fact.maxIsDefaultForType && _fact.max === to) {
            console.error("FactSlider: Fact is maxIsDefaultForType", _fact.name)
        }
        _factSliderCompleted = true
    }
    Component.onDestruction: {
        if (writeTimer.running) {
            writeTimer.stop()
            _fact.value = value
        }
    }
}
