import QtQuick
import QtQuick.Layouts
import MOX

RowLayout {
    id: control

    property alias label: buttonCaption.text
    property alias buttonText: labelledButton.text
    property real buttonPreferredWidth: -1

    signal clicked()

    spacing: ScreenTools.defaultFontPixelWidth * 2

    MOXLabel { id: buttonCaption; Layout.fillWidth: true }
    MOXButton {
        id: labelledButton
        objectName: control.objectName !== "" ? control.objectName + "_button" : ""
        Layout.preferredWidth: control.buttonPreferredWidth
        onClicked: control.clicked()
    }
}
