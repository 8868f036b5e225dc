import QtQuick
import Aerivon.Controls

MOXCheckBox {
    id: control

    property var fact: null
    property var checkedValue: 1
    property var uncheckedValue: 0

    function _factChecked() {
        if (!fact) {
            return false
        }
        return fact.typeIsBool ? fact.value === true : Number(fact.value) !== 0
    }

    checked: _factChecked()
    onClicked: {
        if (fact) {
            fact.value = checked ? checkedValue : uncheckedValue
        }
        checked = Qt.binding(_factChecked)
    }
}
