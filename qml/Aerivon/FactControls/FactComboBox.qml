import QtQuick
import MOX
import Aerivon.Controls

MOXComboBox {
    id: control

    property var fact: Fact { }
    property bool indexModel: fact ? fact.enumStrings.length === 0 : true

    function _currentIndexForFact() {
        if (!fact) {
            return 0
        }
        return indexModel ? Number(fact.value) : fact.enumIndex
    }

    // A model change resets the index to 0, and a new fact with equal strings does not change the
    // model: re-establish the binding on the next turn of the event loop.
    function _rebind() {
        currentIndex = Qt.binding(function() { return control._currentIndexForFact() })
    }

    model: fact ? fact.enumStrings : []
    currentIndex: _currentIndexForFact()

    onModelChanged: Qt.callLater(_rebind)
    onFactChanged: Qt.callLater(_rebind)
    onActivated: (index) => {
        if (!fact) {
            return
        }
        fact.value = indexModel ? index : fact.enumValues[index]
        _rebind()
    }
}
