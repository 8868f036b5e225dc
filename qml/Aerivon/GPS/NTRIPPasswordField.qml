pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The NTRIP password, masked until the operator asks to see it; every new view starts masked.
RowLayout {
    id: control

    readonly property var _password: Aerivon.settingsManager.ntripSettings.ntripPassword
    property bool _shown: false

    // Where the label, the field and the button do not fit on one line the label goes above the field.
    readonly property bool _labelAbove: width > 0 && width < passwordLabelMetrics.advanceWidth + ScreenTools.defaultFontPixelWidth * 40

    TextMetrics {
        id: passwordLabelMetrics
        font.pointSize: ScreenTools.defaultFontPointSize
        font.family: ScreenTools.normalFontFamily
        text: control._password.shortDescription
    }

    Layout.fillWidth: true
    spacing: ScreenTools.defaultFontPixelWidth / 2
    visible: _password.userVisible

    LabelledFactTextField {
        objectName: "ntripPasswordField"
        Layout.fillWidth: true
        vertical: control._labelAbove
        fact: control._password
        label: control._password.shortDescription
        textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30
        textField.echoMode: control._shown ? TextInput.Normal : TextInput.Password
        // Keeps the password out of input-method dictionaries and predictions.
        textField.inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    }
    MOXButton {
        objectName: "ntripPasswordShowButton"
        Layout.alignment: Qt.AlignBottom
        text: control._shown ? qsTr("Hide") : qsTr("Show")
        onClicked: control._shown = !control._shown
    }
}
