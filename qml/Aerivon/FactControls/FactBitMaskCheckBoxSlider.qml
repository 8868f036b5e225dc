import QtQuick
import Aerivon.Controls

MOXCheckBoxSlider {
    id: control

    property var fact: null
    property int bitMask: 0

    function _refresh() {
        checked = fact ? (Number(fact.rawValue) & bitMask) !== 0 : false
    }

    onFactChanged: _refresh()
    onBitMaskChanged: _refresh()
    Component.onCompleted: _refresh()

    Connections {
        target: control.fact
        function onRawValueChanged() { control._refresh() }
    }

    onClicked: {
        if (fact) {
            fact.rawValue = checked ? (Number(fact.rawValue) | bitMask) : (Number(fact.rawValue) & ~bitMask)
        }
        _refresh()
    }
}
