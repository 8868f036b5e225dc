import QtQuick
import MOX
import Aerivon.Controls

// A combo box over a chosen subset of a parameter's values (label/value pairs).
MOXComboBox {
    id: control

    property var fact: null
    property var choices: []

    function _indexForFact() {
        if (!fact) {
            return -1
        }
        for (let i = 0; i < choices.length; i++) {
            if (Number(choices[i].value) === Number(fact.rawValue)) {
                return i
            }
        }
        return -1
    }
    function _rebind() {
        currentIndex = Qt.binding(function() { return control._indexForFact() })
    }

    sizeToContents: true
    model: choices.map(function(choice) { return choice.label })
    currentIndex: _indexForFact()
    onModelChanged: Qt.callLater(_rebind)
    onActivated: (index) => {
        if (fact && index >= 0 && index < choices.length) {
            fact.rawValue = choices[index].value
        }
        _rebind()
    }
}
