import QtQuick
import Aerivon.Controls

MOXCheckBoxSlider {
    id: control

    property var fact: null
    property var checkedValue: fact && fact.typeIsBool ? true : 1
    property var uncheckedValue: fact && fact.typeIsBool ? false : 0

    checked: fact ? fact.value !== uncheckedValue : false
    onClicked: {
        if (fact) {
            fact.value = checked ? checkedValue : uncheckedValue
        }
        checked = Qt.binding(function() { return control.fact ? control.fact.value !== control.uncheckedValue : false })
    }
}
