import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// "-" and "+" step the fact by `step`, never past its limits: a value outside them could be sent
// to a vehicle as a parameter.
RowLayout {
    id: control

    property string label: fact ? fact.label : ""
    property var fact: null
    property real step: 5

    readonly property real _buttonSize: valueText.implicitHeight * 1.5

    spacing: ScreenTools.defaultFontPixelWidth * 2

    function decrement() {
        if (fact && fact.value > fact.min) {
            fact.value = Math.max(fact.value - step, fact.min)
        }
    }
    function increment() {
        if (fact && fact.value < fact.max) {
            fact.value = Math.min(fact.value + step, fact.max)
        }
    }

    MOXLabel { Layout.fillWidth: true; text: control.label }
    MOXButton {
        objectName: "incrementer_minus"
        Layout.preferredWidth: control._buttonSize
        Layout.preferredHeight: control._buttonSize
        leftPadding: 0
        rightPadding: 0
        text: "-"
        onClicked: control.decrement()
    }
    MOXLabel {
        id: valueText
        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 6
        horizontalAlignment: Text.AlignHCenter
        text: control.fact ? control.fact.valueString : ""
    }
    MOXButton {
        objectName: "incrementer_plus"
        Layout.preferredWidth: control._buttonSize
        Layout.preferredHeight: control._buttonSize
        leftPadding: 0
        rightPadding: 0
        text: "+"
        onClicked: control.increment()
    }
}
