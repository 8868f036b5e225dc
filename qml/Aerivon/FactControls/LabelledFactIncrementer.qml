import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// "-" and "+" step the fact by `step` while it is inside its limits (one step may pass a limit).
RowLayout {
    id: control

    property string label: fact ? fact.label : ""
    property var fact: null
    property real step: 5

    readonly property real _buttonSize: valueText.implicitHeight * 1.5

    spacing: ScreenTools.defaultFontPixelWidth * 2

    function decrement() {
        if (fact && fact.value > fact.min) {
            fact.value = fact.value - step
        }
    }
    function increment() {
        if (fact && fact.value < fact.max) {
            fact.value = fact.value + step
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
