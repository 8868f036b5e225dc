import QtQuick
import QtQuick.Dialogs

Rectangle {
    id: control

    signal colorSelected(color color)

    width: 80
    height: 20
    border.width: 1
    border.color: "black"

    ColorDialog {
        id: colorDialog
        selectedColor: control.color
        onAccepted: control.colorSelected(selectedColor)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            colorDialog.selectedColor = control.color
            colorDialog.open()
        }
    }
}
