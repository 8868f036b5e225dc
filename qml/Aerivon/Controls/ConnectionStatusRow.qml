import QtQuick
import QtQuick.Layouts
import MOX

RowLayout {
    id: control

    property color statusColor: "grey"
    property string statusText
    property string buttonText
    property bool buttonEnabled: true
    property string buttonObjectName

    signal clicked()

    spacing: ScreenTools.defaultFontPixelWidth

    FixStatusDot { statusColor: control.statusColor }
    MOXLabel {
        Layout.fillWidth: true
        text: control.statusText
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
    }
    MOXButton {
        objectName: control.buttonObjectName
        visible: control.buttonText !== ""
        enabled: control.buttonEnabled
        text: control.buttonText
        onClicked: control.clicked()
    }
}
