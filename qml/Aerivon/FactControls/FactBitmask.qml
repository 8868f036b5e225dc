import QtQuick
import MOX
import Aerivon.Controls

// One check box per bit of the fact's bitmask; with firstEntryIsAll the first entry stands for
// every bit and disables the others while checked.
Flow {
    id: control

    property var fact: null
    property bool firstEntryIsAll: false

    spacing: ScreenTools.defaultFontPixelWidth

    function _bitChecked(bits) {
        return fact ? (Number(fact.value) & bits) !== 0 : false
    }

    function _otherBits() {
        let bits = 0
        for (let i = 1; i < fact.bitmaskValues.length; i++) {
            bits |= Number(fact.bitmaskValues[i])
        }
        return bits
    }

    function _setOthersEnabled(enabled) {
        for (let i = 1; i < bitRepeater.count; i++) {
            const box = bitRepeater.itemAt(i)
            if (box) {
                box.enabled = enabled
                if (!enabled) {
                    box.checked = false
                }
            }
        }
    }

    function _toggle(index, checked) {
        const bits = Number(fact.bitmaskValues[index])
        let value = Number(fact.value)
        if (firstEntryIsAll && index === 0) {
            if (checked) {
                value = (value & ~_otherBits()) | bits
                fact.value = value
                _setOthersEnabled(false)
            } else {
                fact.value = value & ~bits
                _setOthersEnabled(true)
            }
            return
        }
        fact.value = checked ? (value | bits) : (value & ~bits)
    }

    Repeater {
        id: bitRepeater
        model: control.fact ? control.fact.bitmaskStrings : []

        MOXCheckBox {
            objectName: "factBitmask_box" + index
            text: modelData
            checked: control._bitChecked(Number(control.fact.bitmaskValues[index]))
            onClicked: control._toggle(index, checked)
        }
    }

    Component.onCompleted: {
        if (firstEntryIsAll && fact && bitRepeater.count > 0 && _bitChecked(Number(fact.bitmaskValues[0]))) {
            _setOthersEnabled(false)
        }
    }
}
